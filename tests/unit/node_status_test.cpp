// The node's own account: the client's answers as litecoind 0.21 writes them
// (standard output and error in one log), the progress and status texts, the
// time-left estimate, the history file, and what the cues and the metrics make
// of the answers, on the virtual clock.
#include "extras/announcements.h"
#include "extras/health.h"
#include "extras/node_status.h"
#include "extras/node_watch.h"
#include "model/virtual_clock.h"

#include <gtest/gtest.h>

#include <clocale>
#include <algorithm>
#include <cmath>
#include <limits>

namespace vqd::test {
namespace {

struct ScopedLocale {
    bool ok;
    explicit ScopedLocale(const char* name) : ok(std::setlocale(LC_ALL, name) != nullptr) {}
    ~ScopedLocale() { std::setlocale(LC_ALL, "C"); }
};
#ifdef _WIN32
constexpr const char* kGerman = "German_Germany.1252";
#else
constexpr const char* kGerman = "de_DE.UTF-8";
#endif

// A regtest node's answer as its client printed it, cut after the fields read.
std::string answer(const std::string& fields) {
    return "{\n  \"chain\": \"regtest\",\n" + fields +
           "  \"chainwork\": \"0000000000000000000000000000000000000000000000000000000000000002\",\n"
           "  \"size_on_disk\": 288,\n  \"pruned\": false,\n  \"softforks\": {\n    \"segwit\": {\n"
           "      \"type\": \"buried\",\n      \"active\": true,\n      \"height\": 0\n    }\n  },\n"
           "  \"warnings\": \"\"\n}\n";
}
const std::string kGenesis = answer(
    "  \"blocks\": 0,\n  \"headers\": 0,\n"
    "  \"bestblockhash\": \"530827f38f93b43ed12af0b3ad25a288dc02ed74d6d7857862df51fc56c416f9\",\n"
    "  \"difficulty\": 4.656542373906925e-10,\n  \"mediantime\": 1296688602,\n"
    "  \"verificationprogress\": 1,\n  \"initialblockdownload\": true,\n");
const std::string kMined = answer(
    "  \"blocks\": 3,\n  \"headers\": 3,\n  \"difficulty\": 4.656542373906925e-10,\n"
    "  \"mediantime\": 1797160217,\n  \"verificationprogress\": 1,\n  \"initialblockdownload\": false,\n");
// A node far behind, from a newer version that adds the tip's own time.
const std::string kBehind = answer(
    "  \"blocks\": 412000,\n  \"headers\": 820000,\n  \"time\": 1400000000,\n  \"mediantime\": 1399999000,\n"
    "  \"verificationprogress\": 0.8739151,\n  \"initialblockdownload\": true,\n");
const std::string kCannotConnect =
    "error: Could not connect to the server 127.0.0.1:19771\n\nMake sure the litecoind server is running and that "
    "you are connecting to the correct RPC port.\n";

TEST(NodeStatus, TheClientsAnswersAreReadAsTheNodeMeantThem) {
    using C = NodeCondition;
    const struct Row {
        const char* what;
        std::string log;
        C condition;
        std::optional<long long> blocks, headers;
        std::optional<double> progress;
        std::optional<bool> ibd;
        std::optional<std::int64_t> tip;
        bool median;
        std::string message;
    } rows[] = {
        {"at genesis: progress 1 but still in its download", kGenesis, C::Syncing, 0, 0, 1.0, true, 1296688602, true,
         ""},
        {"mined: synced", kMined, C::Synced, 3, 3, 1.0, false, 1797160217, true, ""},
        {"behind, with the tip's own time", kBehind, C::Syncing, 412000, 820000, 0.8739151, true, 1400000000, false, ""},
        {"download over, blocks still behind headers",
         answer("  \"blocks\": 9,\n  \"headers\": 10,\n  \"initialblockdownload\": false,\n"), C::Syncing, 9, 10, {},
         false, {}, false, ""},
        {"a warning on the error stream before the answer", "Warning: Config setting ignored\n" + kMined, C::Synced,
         3, 3, 1.0, false, 1797160217, true, ""},
        {"starting", "error code: -28\nerror message:\nLoading block index...\n", C::Starting, {}, {}, {}, {}, {},
         false, "Loading block index..."},
        {"starting, Windows line ends", "error code: -28\r\nerror message:\r\nVerifying blocks...\r\n", C::Starting,
         {}, {}, {}, {}, {}, false, "Verifying blocks..."},
        {"node down", kCannotConnect, C::Unreachable, {}, {}, {}, {}, {}, false,
         "Could not connect to the server 127.0.0.1:19771\nMake sure the litecoind server is running and that you "
         "are connecting to the correct RPC port."},
        {"wrong password", "error: Authorization failed: Incorrect rpcuser or rpcpassword\n", C::Unreachable, {}, {},
         {}, {}, {}, false, "Authorization failed: Incorrect rpcuser or rpcpassword"},
        {"a bare number is not an answer", "812345\r\n", C::Other, {}, {}, {}, {}, {}, false, "812345"},
        {"blocks as a text", answer("  \"blocks\": \"3\",\n  \"headers\": 3,\n"), C::Other, {}, {}, {}, {}, {}, false,
         "{\n\"chain\": \"regtest\",\n\"blocks\": \"3\",\n\"headers\": 3,"},
        {"another error", "error code: -8\nerror message:\nBlock height out of range\n", C::Other, {}, {}, {}, {}, {},
         false, "error code: -8\nerror message:\nBlock height out of range"},
        {"no client", "sh: 1: litecoin-cli: not found\n", C::Other, {}, {}, {}, {}, {}, false,
         "sh: 1: litecoin-cli: not found"},
        {"nothing", "\r\n", C::Other, {}, {}, {}, {}, {}, false, ""},
        {"a code page byte", "Fehler: Datei \xE4\n", C::Other, {}, {}, {}, {}, {}, false, "Fehler: Datei \xEF\xBF\xBD"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const ChainReading r = parse_chain_reading(row.log);
        EXPECT_EQ(r.condition, row.condition);
        EXPECT_EQ(r.blocks, row.blocks);
        EXPECT_EQ(r.headers, row.headers);
        EXPECT_EQ(r.progress, row.progress);
        EXPECT_EQ(r.initial_download, row.ibd);
        EXPECT_EQ(r.tip_time, row.tip);
        EXPECT_EQ(r.tip_time_is_median, row.median);
        EXPECT_EQ(r.message, row.message);
    }
    // A page of output shows its start only.
    EXPECT_EQ(parse_chain_reading(std::string(5000, 'x') + "\na\nb\nc\nd\ne").message,
              std::string(300, 'x') + "\xE2\x80\xA6\na\nb\nc");
}

TEST(NodeStatus, ProgressIsTruncatedAndTheStatusLineIsTheSameUnderAnyLocale) {
    ScopedLocale locale(kGerman);
    ASSERT_TRUE(locale.ok) << kGerman << " is not installed";
    const struct {
        double progress;
        const char* text;
    } rows[] = {{0.8739, "87.3 %"}, {0.873, "87.3 %"},   {0.99999, "99.9 %"}, {0.9999999999999, "99.9 %"},
                {1, "100.0 %"},     {1.0000002, "100.0 %"}, {0.05, "5.0 %"},    {0, "0.0 %"},
                {-0.1, "0.0 %"},    {std::nan(""), "0.0 %"}};
    for (const auto& row : rows) EXPECT_EQ(progress_text(row.progress), row.text) << row.progress;

    const struct {
        std::string log;
        std::size_t max;
        std::string line;
    } lines[] = {
        {kBehind, std::size_t(-1), "Syncing 87.3 % \xE2\x80\x93 412,000 of 820,000 blocks"},
        {kBehind, 30, "Syncing 87.3 %"},  // the counts go whole, never half
        {kMined, 5, "Synced"},
        {"error code: -28\nerror message:\nVerifying blocks...\n", 99, "Starting: Verifying blocks..."},
        {kCannotConnect, std::size_t(-1), "Not reachable: Could not connect to the server 127.0.0.1:19771"},
        {kCannotConnect, 30, "Not reachable: Could not conn\xE2\x80\xA6"},
        {"", 99, "Other: an empty answer"},
    };
    for (const auto& row : lines) EXPECT_EQ(status_line(parse_chain_reading(row.log), row.max), row.line);
    EXPECT_EQ(grouped_count(-1234567), "-1,234,567");
}

// --- The time left ---

constexpr std::int64_t kMinute = 60000;

TEST(SyncEstimate, ItIsShownOnlyOnceMeaningfulAndSmoothsAPaceThatSwings) {
    SyncEstimate e;
    const std::int64_t t0 = 1'700'000'000'000;
    e.add(t0, 1000, 5000);
    e.add(t0 + kMinute, 1100, 5000);
    EXPECT_FALSE(e.remaining_ms()) << "two readings";
    e.add(t0 + kMinute + 10000, 1110, 5000);
    EXPECT_FALSE(e.remaining_ms()) << "too close to count: still two";
    e.add(t0 + 2 * kMinute, 1200, 5000);
    EXPECT_FALSE(e.remaining_ms()) << "three readings over two minutes";
    e.add(t0 + 3 * kMinute, 1300, 5000);
    ASSERT_TRUE(e.remaining_ms());
    EXPECT_EQ(*e.remaining_ms(), 37 * kMinute);  // 3,700 blocks at 100 a minute

    e.add(t0 + 4 * kMinute, 1400, 1400);
    EXPECT_FALSE(e.remaining_ms()) << "caught up";
    SyncEstimate still = e;
    for (int m = 5; m <= 15; ++m) still.add(t0 + m * kMinute, 1400, 5000);
    EXPECT_FALSE(still.remaining_ms()) << "blocks stood still for ten minutes";
    e.add(t0 + 5 * kMinute, 900, 5000);
    EXPECT_FALSE(e.remaining_ms()) << "fewer blocks: another node or a new chain, a new start";

    // A pace that swings from minute to minute: each minute alone would say
    // 7 h, 18 h, 10 h. The estimate stays near the mean pace (10 h) and moves
    // little from one reading to the next.
    SyncEstimate swing;
    long long blocks = 412000;
    const long long headers = 820000;
    const long long per_minute[] = {971, 378, 680};
    std::optional<std::int64_t> before;
    for (int m = 0; m < 60; ++m) {
        swing.add(t0 + m * kMinute, blocks, headers);
        if (const auto left = swing.remaining_ms(); left && m >= 6) {
            ASSERT_TRUE(before);
            EXPECT_LT(std::abs(double(*left - *before)) / double(*before), 0.08) << "minute " << m;
            EXPECT_GT(*left, 8 * 60 * kMinute) << "minute " << m;
            EXPECT_LT(*left, 12 * 60 * kMinute) << "minute " << m;
        }
        before = swing.remaining_ms();
        blocks += per_minute[m % 3];
    }
}

// --- The history file ---

TEST(History, RowsGoOutInTheCFormatAndComeBackWhateverATornOrBrokenLineHolds) {
    ScopedLocale locale(kGerman);
    ASSERT_TRUE(locale.ok);
    const std::vector<HistoryRow> rows = {
        {1700000000, 412000, 820000, 8, 0.8739151, NodeCondition::Syncing},
        {1700000060, 820000, 820000, 9, 1.0, NodeCondition::Synced},
        {1700000120, {}, {}, 0, {}, NodeCondition::Starting},
        {1700000180, 3, {}, {}, 0.000012345, NodeCondition::Unreachable},
        {1700000240, {}, {}, {}, {}, NodeCondition::Other},
        {1700000300, {}, {}, {}, {}, NodeCondition::Unknown},
    };
    const std::string text = history_text(rows);
    EXPECT_EQ(text.substr(0, text.find('\n', 42) + 1),
              "time,blocks,headers,peers,progress,status\n1700000000,412000,820000,8,0.8739151,syncing\n");
    EXPECT_NE(text.find("\n1700000180,3,,,0.000012345,unreachable\n"), std::string::npos) << text;
    EXPECT_EQ(parse_history(text), rows);

    std::string windows = text;
    for (std::size_t at = 0; (at = windows.find('\n', at)) != std::string::npos; at += 2) windows.insert(at, "\r");
    EXPECT_EQ(parse_history(windows), rows);

    // Broken lines among good ones, and a last line cut by a crash at every length.
    const std::string good = history_line(rows[0]) + '\n', last = history_line(rows[1]);
    const std::string broken = history_header() + '\n' + good + "1700000001,1,2,3,0.5\n" + "17000,x,,,,synced\n" +
                               "1700000002,-1,,,,synced\n" + "1700000003,,,,nan,synced\n" +
                               "1700000004,,,,,Synced\n" + "1700000005,,,,,synced,\n" + good;
    for (std::size_t cut = 0; cut <= last.size(); ++cut) {
        const auto parsed = parse_history(broken + last.substr(0, cut));
        const std::size_t expected = cut == last.size() ? 3 : 2;
        ASSERT_EQ(parsed.size(), expected) << last.substr(0, cut);
        EXPECT_EQ(parsed[1], rows[0]);
    }
}

TEST(History, ItKeepsAWeekAndAtMostTenThousandAndEightyRows) {
    std::vector<HistoryRow> rows;
    const std::int64_t t0 = 1700000000;
    // A reading every 30 s for eight days: the count decides, the newest stay.
    for (std::int64_t t = t0; t <= t0 + 8 * 86400; t += 30) rows.push_back({t, 1, 1, 1, {}, NodeCondition::Synced});
    trim_history(rows);
    ASSERT_EQ(rows.size(), kHistoryMaxRows);
    EXPECT_EQ(rows.back().unix_seconds, t0 + 8 * 86400);
    EXPECT_EQ(rows.front().unix_seconds, t0 + 8 * 86400 - std::int64_t(kHistoryMaxRows - 1) * 30);

    // Once a minute for eight days: the week decides.
    rows.clear();
    for (std::int64_t t = t0; t <= t0 + 8 * 86400; t += 120) rows.push_back({t, 1, 1, 1, {}, NodeCondition::Synced});
    trim_history(rows);
    EXPECT_EQ(rows.front().unix_seconds, t0 + 86400);
    EXPECT_EQ(rows.size(), std::size_t(7 * 86400 / 120 + 1));
}

// --- Cues, announcements and metrics from the node's answers ---

// The watch as the monitor keeps it, ticked each second like the monitor.
struct Watched {
    VirtualClock clock;
    Scheduler scheduler{clock};
    std::int64_t wall = 1'700'000'000'000;
    NodeWatch watch{scheduler, false, [this] { return wall + clock.now_ms(); }};
    Announcer announcer;
    Cues cues;
    std::vector<Announcement> told;
    int stale_minutes = 5;

    void to(std::int64_t s) {
        while (clock.now_ms() < s * 1000) {
            clock.set(clock.now_ms() + 1000);
            cues = evaluate_cues(watch.state(), clock.now_ms(), stale_minutes);
            for (auto& a : announcer.update(cues, clock.now_ms(), stale_minutes)) told.push_back(a);
        }
    }
    void read(const std::string& log) { watch.chain_read(parse_chain_reading(log)); }
    std::vector<std::string> summaries() const {
        std::vector<std::string> out;
        for (const auto& a : told) out.push_back(a.summary + " | " + a.body);
        return out;
    }
};

std::string behind(long long blocks, long long headers, bool ibd = true) {
    return answer("  \"blocks\": " + std::to_string(blocks) + ",\n  \"headers\": " + std::to_string(headers) +
                  ",\n  \"mediantime\": 1700000000,\n  \"initialblockdownload\": " + (ibd ? "true" : "false") + ",\n");
}

TEST(NodeCues, AStartingNodeRaisesNoSilentClientOrNoPeersAndEndsThoseRaisedWithItsReason) {
    Watched w;
    w.watch.poll_read(PollKind::Connections, "0\r\n");
    w.watch.poll_read(PollKind::Block, "\r\n");
    w.to(100);
    EXPECT_TRUE(w.cues.no_peers && w.cues.silent_client);
    ASSERT_EQ(w.told.size(), 2u);

    w.read("error code: -28\nerror message:\nLoading block index...\n");
    w.watch.poll_read(PollKind::Block, "");
    w.to(200);
    EXPECT_FALSE(w.cues.any());
    EXPECT_EQ(w.summaries(), (std::vector<std::string>{
                                 "No peers | The node reports 0 connections",
                                 "Silent client | A poll read an empty or non-numeric log",
                                 "No peers: no longer watched | The node is starting",
                                 "Silent client: no longer watched | The node is starting",
                             }));
    // Started: silent again and still no peer read above zero, so both come back.
    w.read(kMined);
    w.to(300);
    EXPECT_TRUE(w.cues.no_peers && w.cues.silent_client);
}

TEST(NodeCues, SyncStalledIsRaisedWhileHeadersLeadAndBlocksStandAndEndsWithoutRecoveryWhenTheLoopStops) {
    Watched w;
    w.watch.loop_changed(true);
    for (std::int64_t s = 0; s <= 300; s += 60) {  // blocks stand at 500 from 60 s on
        w.to(s);
        w.read(behind(s == 0 ? 400 : 500, 900));
    }
    w.to(359);
    EXPECT_FALSE(w.cues.sync_stalled);
    w.to(360);
    EXPECT_TRUE(w.cues.sync_stalled);
    w.to(420);
    w.read(behind(600, 900));  // moving again
    for (std::int64_t s = 480; s <= 900; s += 60) {
        w.to(s);
        w.read(behind(600, 900));
    }
    w.to(1000);
    EXPECT_TRUE(w.cues.sync_stalled);
    w.watch.loop_changed(false);
    w.to(1100);
    std::vector<std::string> stalled;
    for (const auto& a : w.told)
        if (a.kind == "sync_stalled") stalled.push_back(a.summary + " | " + a.body);
    EXPECT_EQ(stalled, (std::vector<std::string>{
                           "Sync stalled | Headers ahead of blocks and no new block for 5 min",
                           "Sync stalled: recovered after 1 minute | Blocks moving again: the node is catching up",
                           "Sync stalled | Headers ahead of blocks and no new block for 5 min",
                           "Sync stalled: no longer watched | The poll loop was stopped",
                       }));
}

TEST(NodeCues, TheEndOfTheInitialDownloadIsToldOnceAndNeverForTheFirstAnswer) {
    const struct {
        const char* what;
        std::vector<std::pair<std::int64_t, bool>> ibd;  // second, initialblockdownload
        std::vector<std::int64_t> told_at;
    } rows[] = {
        {"true then false", {{0, true}, {60, true}, {120, false}, {180, false}}, {180}},
        {"false from the first answer", {{0, false}, {60, false}}, {}},
        {"false for less than a minute, then true again", {{0, true}, {60, false}, {90, true}, {150, true}}, {}},
        {"twice over", {{0, true}, {60, false}, {200, true}, {300, false}}, {120, 360}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Watched w;
        std::vector<std::int64_t> at;
        auto next = row.ibd.begin();
        for (std::int64_t s = 0; s <= 600; ++s) {
            const std::size_t before = w.told.size();
            w.to(s);
            for (std::size_t i = before; i < w.told.size(); ++i)
                if (w.told[i].kind == "download_finished") at.push_back(s);
            if (next != row.ibd.end() && next->first == s) {
                w.read(behind(next->second ? 5 : 10, 10, next->second));
                ++next;
            }
        }
        EXPECT_EQ(at, row.told_at);
    }
}

TEST(NodeMetrics, TheLatestAnswerIsExportedAndTheFailuresAndLastReadAlways) {
    Watched w;
    const auto text = [&](bool node_status) {
        return metrics_text("s", w.watch.state(), w.cues, false, w.clock.now_ms(), node_status);
    };
    const auto has = [](const std::string& t, const std::string& line) { return t.find(line + "\n") != t.npos; };
    EXPECT_TRUE(has(text(false), "vqdazer_poll_failures_total{section=\"s\"} 0"));
    EXPECT_FALSE(has(text(false), "# TYPE vqdazer_headers gauge"));
    EXPECT_TRUE(has(text(false), "# TYPE vqdazer_poll_failures_total counter"));

    w.to(2);
    w.watch.poll_read(PollKind::Block, "412000\n");
    w.to(5);
    w.watch.poll_read(PollKind::Connections, "\n");
    w.watch.poll_failed(PollKind::Block, "run: not found");
    w.read(kBehind);
    std::string t = text(true);
    EXPECT_TRUE(has(t, "vqdazer_poll_failures_total{section=\"s\"} 2")) << t;
    EXPECT_TRUE(has(t, "vqdazer_last_read_timestamp_seconds{section=\"s\"} 1700000002")) << t;
    EXPECT_TRUE(has(t, "vqdazer_headers{section=\"s\"} 820000")) << t;
    EXPECT_TRUE(has(t, "vqdazer_verification_progress{section=\"s\"} 0.8739151")) << t;
    EXPECT_TRUE(has(t, "vqdazer_initial_block_download{section=\"s\"} 1")) << t;
    EXPECT_TRUE(has(t, "vqdazer_node_reachable{section=\"s\"} 1")) << t;
    EXPECT_TRUE(has(t, "vqdazer_node_starting{section=\"s\"} 0")) << t;
    EXPECT_TRUE(has(t, "vqdazer_tip_timestamp_seconds{section=\"s\"} 1400000000")) << t;

    const struct {
        std::string log;
        const char* reachable;  // nullptr: no sample
        const char* starting;
    } rows[] = {
        {"error code: -28\nerror message:\nVerifying blocks...\n", "1", "1"},
        {kCannotConnect, "0", "0"},
        {"error: Authorization failed: Incorrect rpcuser or rpcpassword\n", "0", "0"},
        {"sh: 1: litecoin-cli: not found\n", nullptr, nullptr},
    };
    for (const auto& row : rows) {
        w.read(row.log);
        t = text(true);
        EXPECT_EQ(t.find("vqdazer_headers{"), t.npos) << "an older answer's value\n" << t;
        EXPECT_EQ(t.find("vqdazer_tip_timestamp_seconds{"), t.npos) << t;
        EXPECT_EQ(has(t, std::string("vqdazer_node_reachable{section=\"s\"} ") + (row.reachable ? row.reachable : "")),
                  row.reachable != nullptr)
            << t;
        EXPECT_EQ(has(t, std::string("vqdazer_node_starting{section=\"s\"} ") + (row.starting ? row.starting : "")),
                  row.starting != nullptr)
            << t;
    }
}

TEST(NodeTooltip, TheStatusLineTakesTheRoomTheOtherLinesLeaveInTheWindowsTooltip) {
    Watched w;
    const std::string section = "VQ-DAZ-ER-litecoin";
    w.watch.loop_changed(true);
    w.watch.client_seen(false);
    w.watch.poll_read(PollKind::Block, "2812345\n");
    w.read(kBehind);
    w.to(12);
    EXPECT_EQ(tooltip_text(section, w.watch.state(), Cues{}, false, w.clock.now_ms(), true),
              section + "\nSyncing 87.3 % \xE2\x80\x93 412,000 of 820,000 blocks\nBlock 2812345, 12 s ago\n"
                        "Peers not read yet\nClient not running");
    EXPECT_EQ(tooltip_text(section, w.watch.state(), Cues{}, false, w.clock.now_ms(), false).find("Syncing"),
              std::string::npos);

    // The node stopped: both polls read nothing, the client says why.
    w.watch.poll_read(PollKind::Block, "");
    w.watch.poll_read(PollKind::Connections, "");
    w.read(kCannotConnect);
    const auto chars = [](const std::string& t) {
        return std::count_if(t.begin(), t.end(), [](char c) { return (c & 0xC0) != 0x80; });
    };
    Cues silent, three;
    silent.silent_client = true;
    three.stale_tip = three.no_peers = three.silent_client = true;
    const std::string a = tooltip_text(section, w.watch.state(), silent, true, w.clock.now_ms(), true);
    EXPECT_EQ(a, section + "\nNot reachable: Could not connect to th\xE2\x80\xA6\nBlock ?, 0 s ago\n"
                           "Peers ?, 0 s ago\nClient not running\n! SILENT CLIENT");
    EXPECT_EQ(chars(a), 127);
    const std::string b = tooltip_text(section, w.watch.state(), three, true, w.clock.now_ms(), true);
    EXPECT_LE(chars(b), 127) << b;
    EXPECT_EQ(b.rfind(section + "\nNot reachable: ", 0), 0u) << b;
}

}  // namespace
}  // namespace vqd::test
