// The real node: Debian's litecoind on regtest, reached through batch files
// that call the real litecoin-cli. Skipped where litecoind is not installed.
#include "helpers.h"

#include "platform/fake/fake_desktop.h"
#include "platform/posix/posix_command_runner.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/posix_process_counter.h"
#include "platform/posix/posix_text_files.h"
#include "platform/posix/realtime_driver.h"
#include "windows/extras_monitor.h"
#include "windows/main_window.h"
#include "windows/settings_window.h"

#include <cctype>
#include <csignal>
#include <cstdio>

namespace vqd::it {
namespace {

using namespace std::chrono;

constexpr const char* kDaemon = "/usr/lib/litecoin/litecoind";
constexpr const char* kCli = "/usr/bin/litecoin-cli";

// A regtest node's configuration on loopback, on ports of its own so that
// other copies of these tests on the machine do not meet it. `listening`
// lets another node join it.
std::string node_conf(const fs::path& data, const fs::path& pid_file, int port, bool listening) {
    // Each node takes two ports: the RPC port is `port` and the peer port is `port + 1`. A
    // listening node binds loopback so a peer can reach it. A node that is not listening gets
    // connect=0, so it makes no outgoing connections of its own and stays at height 0 until one is
    // added by hand.
    return "regtest=1\nserver=1\ndatadir=" + data.string() + "\npid=" + pid_file.string() +
           "\nrpcuser=panel\nrpcpassword=panelpass\nlisten=" + (listening ? "1" : "0") +
           "\ndnsseed=0\ndiscover=0\nupnp=0\nfallbackfee=0.0001\n[regtest]\nrpcbind=127.0.0.1\n"
           "rpcallowip=127.0.0.1\nrpcport=" + std::to_string(port) + "\nport=" + std::to_string(port + 1) +
           (listening ? "\nbind=127.0.0.1\n" : "\nconnect=0\n");
}

// Starts one regtest node per test and stops it afterwards. The test body drives it through `cli`
// and through batch lines written by `batch_line`.
class LitecoindRegtest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here also skips TearDown's work, because `daemon_pid` finds no pid file and
        // returns -1.
        if (!fs::exists(kDaemon) || !fs::exists(kCli)) GTEST_SKIP() << "litecoind is not installed";
        fs::create_directories(data);
        fs::create_directories(work);
        put(conf, node_conf(data, pid_file, port, false));
        // With -daemon the launched process returns once the node has gone to the background, so a
        // zero exit only means it started.
        ASSERT_EQ(wait_exit(spawn({kDaemon, "-conf=" + conf, "-daemon"})), 0);
        // Checking for "0\n" proves both that RPC answers and that the chain is fresh. Up to 20
        // seconds are allowed for the node to open its RPC port.
        ASSERT_TRUE(eventually([&] { return cli("getblockcount") == "0\n"; }, seconds(20)));
    }

    void TearDown() override {
        const pid_t pid = daemon_pid();
        // Signal 0 only checks that the process exists. A node that a test already stopped is left
        // alone.
        if (pid > 0 && ::kill(pid, 0) == 0) {
            ::kill(pid, SIGTERM);
            // The result is ignored: a node slow to exit does not fail the test.
            eventually([&] { return ::kill(pid, 0) != 0; }, seconds(10));
        }
    }

    std::string cli(const std::string& args) const {
        // Errors are discarded, so a failing or unreachable node yields an empty string.
        return output_of(std::string(kCli) + " -conf=" + conf + " " + args + " 2>/dev/null");
    }
    pid_t daemon_pid() const {
        const std::string text = slurp(pid_file);
        // Gives -1 for a missing or partly written pid file. Otherwise `stol` reads the leading
        // digits and ignores the trailing newline.
        return text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])) ? -1 : static_cast<pid_t>(std::stol(text));
    }
    std::string batch_line(const std::string& command, const std::string& log = {}) const {
        std::string line = "call \"" + std::string(kCli) + "\" -conf=" + conf + " " + command;
        // With a log, only standard output is redirected. The log then holds just the answer, and
        // error text never reaches it.
        return log.empty() ? line : line + " > " + log;
    }

    // The test's process id spreads ports apart in steps of four, room for two nodes of two ports
    // each. For example, pid 12345 gives 12345 % 5000 = 2345, 2345 × 4 = 9380, so port = 29380.
    // That makes RPC 29380, peer 29381, and for the node ahead 29382 and 29383.
    const int port = 20000 + static_cast<int>(::getpid() % 5000) * 4;
    TempDir dir;
    fs::path data = dir.path() / "data";
    fs::path work = dir.path() / "work";
    fs::path pid_file = dir.path() / "node.pid";
    // The configuration file sits in `work`, while the node's data lives in `data`.
    std::string conf = (work / "litecoin.conf").string();
    PosixTextFiles files;
    PosixCommandRunner runner;
};

TEST_F(LitecoindRegtest, CountAndStopThroughBatchFiles) {
    cli("createwallet panel");
    const std::string address = cli("getnewaddress");
    ASSERT_FALSE(address.empty());
    // `getnewaddress` output ends in a newline, which is cut off before the address is passed on.
    // After three blocks, getblockcount answers 3.
    cli("generatetoaddress 3 " + address.substr(0, address.size() - 1));

    // The space in this directory name means the runner must cope with a batch path that contains
    // a space.
    const fs::path batches = dir.path() / "batch dir";
    fs::create_directories(batches);
    const std::string log = (work / "DAZ-ER-GBC.LOG").string();
    files.write_line(batches / "DAZ-ER-GBC.BAT", batch_line("getblockcount", log));
    files.write_line(batches / "DAZ-ER-STOP.BAT", batch_line("stop"));

    const auto t0 = steady_clock::now();
    runner.run((batches / "DAZ-ER-GBC.BAT").string(), WindowStyle::Hidden);
    // The answer reaches the log asynchronously after the hidden run, so the test polls for up to
    // 4 seconds.
    ASSERT_TRUE(eventually([&] { return slurp(log) == "3\n"; }, seconds(4)));
    std::printf("[ figures  ] litecoin-cli getblockcount through a batch file: answer in the log after %lld ms\n",
                static_cast<long long>(duration_cast<milliseconds>(steady_clock::now() - t0).count()));
    // The name is given in capitals while the binary is litecoind, so this count is expected to
    // match regardless of case.
    EXPECT_GE(PosixProcessCounter().count("LITECOIND"), 1);

    const pid_t daemon = daemon_pid();
    ASSERT_GT(daemon, 0);
    runner.run((batches / "DAZ-ER-STOP.BAT").string(), WindowStyle::Hidden);
    // Signal 0 failing means the process is gone, so the stop batch really ended the node.
    EXPECT_TRUE(eventually([&] { return ::kill(daemon, 0) != 0; }, seconds(10)));

    // With the node down the client only complains on its error stream.
    runner.run((batches / "DAZ-ER-GBC.BAT").string(), WindowStyle::Hidden);
    // Running the same batch again truncates the log through the redirect. The client's complaint
    // goes only to its error stream, so the log ends empty.
    EXPECT_TRUE(eventually([&] { return slurp(log).empty(); }, seconds(4)));
    // This reads the same empty log back through the platform's own text-file reader.
    EXPECT_EQ(files.read_whole(log), "");
}

// A node that is behind shows Syncing, then Synced once it has caught up
// with a node that mined a few hundred blocks, and the end of its initial
// download is told once; stopped, it is not reachable, in the client's words.
TEST_F(LitecoindRegtest, ANodeBehindSyncsAndTheEndOfItsDownloadIsToldOnce) {
    // The node ahead: it mines, and lets the panel's node join it.
    const fs::path ahead = dir.path() / "ahead";
    fs::create_directories(ahead / "data");
    const std::string ahead_conf = (ahead / "node.conf").string();
    // The node ahead takes `port + 2` for RPC and `port + 3` for peers, so the two nodes never
    // share a port.
    put(ahead_conf, node_conf(ahead / "data", ahead / "node.pid", port + 2, true));
    ASSERT_EQ(wait_exit(spawn({kDaemon, "-conf=" + ahead_conf, "-daemon"})), 0);
    const auto ahead_cli = [&](const std::string& args) {
        return output_of(std::string(kCli) + " -conf=" + ahead_conf + " " + args + " 2>/dev/null");
    };
    // The destructor stops the node ahead even when an ASSERT below returns early, because
    // TearDown only stops the panel's own node.
    struct StopAhead {
        std::function<std::string(const std::string&)> cli;
        ~StopAhead() { cli("stop"); }
    } stop_ahead{ahead_cli};
    ASSERT_TRUE(eventually([&] { return ahead_cli("getblockcount") == "0\n"; }, seconds(20)));
    ahead_cli("createwallet miner");
    const std::string address = ahead_cli("getnewaddress");
    ASSERT_FALSE(address.empty());
    // Mining 300 blocks gives the node behind a gap to download once it is joined to this one.
    ahead_cli("generatetoaddress 300 " + address.substr(0, address.size() - 1));

    // The panel on the node behind, as Settings and the Extras window would leave it.
    ConfigHome home(dir.path() / "config");
    PosixPlatform platform("/opt/panel/VQ-DAZ-ER-sync");
    Settings settings(platform.store, platform.executable);
    settings.save_text("CLI_LOCATION_TEXTBOX", "/usr/bin");
    settings.save_text("CLI_NAME_TEXTBOX", "litecoin-cli");
    settings.save_text("CONF_LOCATION_TEXTBOX", conf);
    const std::string gbc_bat = (work / "DAZ-ER-GBC.BAT").string(), gbc_log = (work / "DAZ-ER-GBC.LOG").string();
    settings.save_text("CLI_GBC_FULL_BAT_LOCATION_TEXTBOX", gbc_bat);
    settings.save_text("CLI_GBC_FULL_LOG_LOCATION_TEXTBOX", gbc_log);
    // Switches on the node-status extra and turns the tray icon off.
    settings.save(Settings::Batch().extra(kNodeStatusKey, "1").extra(kTrayIconOffKey, "1"));
    files.write_line(gbc_bat, batch_line("getblockcount", gbc_log));
    // The node-status batch line is built from the same settings, so it calls the configured
    // client with the configured conf file.
    files.write_line((work / "DAZ-ER-NODE.BAT").string(),
                     compose_node_status_line(settings, "/", (work / "DAZ-ER-NODE.LOG").string()));

    Scheduler scheduler(platform.clock);
    MainWindow main(scheduler, platform.services());
    main.start();
    fake::Desktop desktop;
    ExtrasMonitor monitor(scheduler, platform.services(), desktop.services(), main);
    monitor.start();
    // Drives the scheduler on the real clock until `done` holds or `span` has passed, whichever
    // comes first.
    const auto run_for = [&](milliseconds span, const std::function<bool()>& done = [] { return false; }) {
        const auto end = platform.clock.now_ms() + span.count();
        run_realtime(scheduler, platform.clock, [&] { return done() || platform.clock.now_ms() > end; });
    };
    const auto poll = [&] {
        run_for(milliseconds(1500));  // the watcher gives G-B-C back
        // The click is only queued. `run_due` runs its handler, which arms the GETBLOCKCOUNT
        // command timer.
        main.post_click(main["GETBLOCKCOUNT_BUTTON"]);
        scheduler.run_due();
        // The timer switching itself off marks the end of the poll. That poll is what feeds the
        // monitor's reading.
        run_for(seconds(15), [&] { return !main["GETBLOCKCOUNT_COMMAND_TIMER"].enabled(); });
        // Gives a default reading if the monitor has none yet.
        return monitor.node().chain.value_or(ChainReading{});
    };
    // Counts only notifications of kind "download_finished" among all those the fake desktop has
    // shown.
    const auto finished_told = [&] {
        return std::count_if(desktop.notifier.shown.begin(), desktop.notifier.shown.end(),
                             [](const fake::Notifier::Shown& s) { return s.kind == "download_finished"; });
    };

    // The node behind has connect=0 and no peers yet, so it sits at block 0 still in its initial
    // download.
    ChainReading r = poll();
    EXPECT_EQ(r.condition, NodeCondition::Syncing) << status_line(r);
    EXPECT_EQ(r.initial_download, true);
    EXPECT_EQ(r.blocks, 0);

    // Joins the node behind to the peer port of the node ahead. An empty answer means the client
    // reported no error.
    ASSERT_EQ(cli("addnode 127.0.0.1:" + std::to_string(port + 3) + " onetry"), "");
    // Waits for the node behind to reach the 300 blocks mined above, up to 30 seconds.
    ASSERT_TRUE(eventually([&] { return cli("getblockcount") == "300\n"; }, seconds(30)));
    r = poll();
    EXPECT_EQ(r.condition, NodeCondition::Synced) << status_line(r);
    EXPECT_EQ(r.blocks, 300);
    EXPECT_EQ(r.headers, 300);
    EXPECT_EQ(finished_told(), 0) << "told only once it has held a minute";
    // Runs just past a minute, stopping as soon as the first notification appears.
    run_for(seconds(62), [&] { return finished_told() > 0; });
    // One more poll after the notice shows that a second reading does not repeat it.
    poll();
    EXPECT_EQ(finished_told(), 1);

    // Stopped for good: the client's own words.
    const pid_t daemon = daemon_pid();
    ASSERT_GT(daemon, 0);
    cli("stop");
    ASSERT_TRUE(eventually([&] { return ::kill(daemon, 0) != 0; }, seconds(10)));
    r = poll();
    EXPECT_EQ(r.condition, NodeCondition::Unreachable) << status_line(r);
    // The Unreachable reading carries the client's own error text, which names the node's RPC
    // port.
    EXPECT_NE(r.message.find("Could not connect to the server 127.0.0.1:" + std::to_string(port)), std::string::npos)
        << r.message;
    // Losing the node raises no further download notice.
    EXPECT_EQ(finished_told(), 1);
    std::printf("[ figures  ] node status through litecoin-cli: %s\n", status_line(r).c_str());
}

}  // namespace
}  // namespace vqd::it
