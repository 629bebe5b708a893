// The node's own account: the client's answers as litecoind 0.21 writes them
// (standard output and error in one log), the progress and status texts, the
// time-left estimate, the history file, and what the cues and the metrics make
// of the answers, on the virtual clock.
#include "extras/announcements.h"
#include "extras/health.h"
#include "extras/node_status.h"
#include "extras/node_watch.h"
#include "virtual_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>

namespace vqd::test {
namespace {

// Switches the whole process to a named locale for one test and back to "C" when it leaves scope.
// ok records whether setlocale accepted the name, because setlocale returns null for a locale that
// is not installed.
struct ScopedLocale {
    bool ok;
    explicit ScopedLocale(const char* name) : ok(std::setlocale(LC_ALL, name) != nullptr) {}
    // Restores "C" rather than whatever was set before, so every test that follows starts from the
    // C locale.
    ~ScopedLocale() { std::setlocale(LC_ALL, "C"); }
};
#ifdef _WIN32
// Windows names a locale by language, country and code page, and other systems by
// language_country.encoding, so the same German locale needs two spellings.
constexpr const char* kGerman = "German_Germany.1252";
#else
constexpr const char* kGerman = "de_DE.UTF-8";
#endif

// Answers of a regtest node as litecoin-cli 0.21 printed them, cut to the
// fields read (the real ones run on with chainwork, softforks and more).
std::string answer(const std::string& fields) { return "{\"chain\": \"regtest\", " + fields + " \"warnings\": \"\"}"; }
// A fresh regtest node's full multi-line answer: zero blocks, yet progress 1 and
// initialblockdownload true. In this case progress alone would wrongly read as synced.
const std::string kGenesis =
    "{\n  \"chain\": \"regtest\",\n  \"blocks\": 0,\n  \"headers\": 0,\n  \"bestblockhash\": "
    "\"530827f38f93b43ed12af0b3ad25a288dc02ed74d6d7857862df51fc56c416f9\",\n  \"difficulty\": "
    "4.656542373906925e-10,\n  \"mediantime\": 1296688602,\n  \"verificationprogress\": 1,\n  "
    "\"initialblockdownload\": true,\n  \"size_on_disk\": 288,\n  \"pruned\": false,\n  \"warnings\": \"\"\n}\n";
// Three blocks, headers level and the download over: the parser must read this as Synced.
const std::string kMined = answer(
    "\"blocks\": 3, \"headers\": 3, \"mediantime\": 1797160217, \"verificationprogress\": 1, "
    "\"initialblockdownload\": false,");
// A node far behind, from a newer version that adds the tip's own time.
const std::string kBehind = answer(
    "\"blocks\": 412000, \"headers\": 820000, \"time\": 1400000000, \"mediantime\": 1399999000, "
    "\"verificationprogress\": 0.8739151, \"initialblockdownload\": true,");
// The client's error has a blank line between its two sentences. The expected reading drops
// "error: " and the blank line, and keeps a single line break.
const std::string kCannotConnect =
    "error: Could not connect to the server 127.0.0.1:19771\n\nMake sure the litecoind server is running and that "
    "you are connecting to the correct RPC port.\n";

// Each row pairs a raw log with the exact ChainReading the parser must give. The tip time comes
// from "time" when the answer has it (kBehind) and otherwise from mediantime, and the flag after
// it is true only in the mediantime case.
TEST(NodeStatus, TheClientsAnswersAreReadAsTheNodeMeantThem) {
    using C = NodeCondition;
    // A reading that carries only a condition and a message, for answers with no counts; every
    // other field stays at its default.
    const auto said = [](C c, std::string message) { return ChainReading{.condition = c, .message = message}; };
    // Text before the JSON object is skipped. A missing progress stays empty while blocks below
    // headers still give Syncing. Error -28 gives Starting with its message, for LF and for CRLF
    // line ends. A count written as a string, a bare number, a shell error and an empty answer all
    // give Other, with the text kept as it arrived.
    const std::pair<std::string, ChainReading> rows[] = {
        // At genesis the progress is 1 but the download goes on.
        {kGenesis, {C::Syncing, 0, 0, 1.0, true, 1296688602, true, ""}},
        {"Warning: ignored\n" + kMined, {C::Synced, 3, 3, 1.0, false, 1797160217, true, ""}},
        {kBehind, {C::Syncing, 412000, 820000, 0.8739151, true, 1400000000, false, ""}},
        {answer("\"blocks\": 9, \"headers\": 10, \"initialblockdownload\": false,"), {C::Syncing, 9, 10, {}, false}},
        {"error code: -28\nerror message:\nLoading block index...\n", said(C::Starting, "Loading block index...")},
        {"error code: -28\r\nerror message:\r\nVerifying blocks...\r\n", said(C::Starting, "Verifying blocks...")},
        {kCannotConnect, said(C::Unreachable, "Could not connect to the server 127.0.0.1:19771\nMake sure the "
                                              "litecoind server is running and that you are connecting to the "
                                              "correct RPC port.")},
        {"error: Authorization failed: Incorrect rpcuser or rpcpassword\n",
         said(C::Unreachable, "Authorization failed: Incorrect rpcuser or rpcpassword")},
        {"812345\r\n", said(C::Other, "812345")},  // a number, but not an answer
        {answer("\"blocks\": \"3\", \"headers\": 3,"), said(C::Other, "{\"chain\": \"regtest\", \"blocks\": \"3\", "
                                                                  "\"headers\": 3, \"warnings\": \"\"}")},
        {"sh: 1: litecoin-cli: not found\n", said(C::Other, "sh: 1: litecoin-cli: not found")},
        {"\r\n", said(C::Other, "")},
        {"Fehler: Datei \xE4\n", said(C::Other, "Fehler: Datei \xEF\xBF\xBD")},
    };
    // The raw log is streamed on failure so a failing row can be told apart from the others.
    for (const auto& [log, expected] : rows) EXPECT_EQ(parse_chain_reading(log), expected) << log;
}

TEST(NodeStatus, ProgressIsTruncatedAndTheStatusLineIsTheSameUnderAnyLocale) {
    // German formatting writes a decimal comma and groups digits with dots. Any text that followed
    // the C library's locale would come out as "87,3" or "412.000" and fail these rows.
    ScopedLocale locale(kGerman);
    // The test stops when the locale is missing, because under "C" every row would pass and prove
    // nothing.
    ASSERT_TRUE(locale.ok) << kGerman << " is not installed";
    // 0.99999 and 0.9999999999999 both give 99.9, so the percentage is cut to one decimal, never
    // rounded up to 100.0. Values above 1 show 100.0, and negative values and NaN show 0.0.
    const struct {
        double progress;
        const char* text;
    } rows[] = {{0.8739, "87.3 %"}, {0.873, "87.3 %"},   {0.99999, "99.9 %"}, {0.9999999999999, "99.9 %"},
                {1, "100.0 %"},     {1.0000002, "100.0 %"}, {0.05, "5.0 %"},    {0, "0.0 %"},
                {-0.1, "0.0 %"},    {std::nan(""), "0.0 %"}};
    for (const auto& row : rows) EXPECT_EQ(progress_text(row.progress), row.text) << row.progress;

    // max is the room for the status line in characters, and std::size_t(-1) means no limit. At 30
    // the counts part is dropped whole. The unreachable text keeps 29 characters plus one
    // multi-byte closing character, 30 in all. "Synced" is 6 characters and still shows whole at
    // 5.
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
    // Each log is parsed and then formatted, so the line depends only on the reading.
    for (const auto& row : lines) EXPECT_EQ(status_line(parse_chain_reading(row.log), row.max), row.line);
    // The minus sign stays in front and the groups of three take commas, even under the German
    // locale set above.
    EXPECT_EQ(grouped_count(-1234567), "-1,234,567");
}

// --- The time left ---

constexpr std::int64_t kMinute = 60000;

// Times here are milliseconds, because kMinute in this file is 60000. No estimate appears until
// four counted readings span three minutes.
TEST(SyncEstimate, ItIsShownOnlyOnceMeaningfulAndSmoothsAPaceThatSwings) {
    SyncEstimate e;
    const std::int64_t t0 = 1'700'000'000'000;
    e.add(t0, 1000, 5000);
    e.add(t0 + kMinute, 1100, 5000);
    EXPECT_FALSE(e.remaining_ms()) << "two readings";
    e.add(t0 + kMinute + 10000, 1110, 5000);
    // A reading only 10 s after a counted one is not counted as a new one.
    EXPECT_FALSE(e.remaining_ms()) << "too close to count: still two";
    e.add(t0 + 2 * kMinute, 1200, 5000);
    EXPECT_FALSE(e.remaining_ms()) << "three readings over two minutes";
    e.add(t0 + 3 * kMinute, 1300, 5000);
    ASSERT_TRUE(e.remaining_ms());
    EXPECT_EQ(*e.remaining_ms(), 37 * kMinute);  // 3,700 blocks at 100 a minute

    // When blocks equal headers there is nothing left to estimate.
    e.add(t0 + 4 * kMinute, 1400, 1400);
    EXPECT_FALSE(e.remaining_ms()) << "caught up";
    // A copy, so the stand-still case runs apart from e, which goes on to check a drop in blocks.
    SyncEstimate still = e;
    // Eleven readings at 1400 blocks, from minute 5 to minute 15: the blocks stood still.
    for (int m = 5; m <= 15; ++m) still.add(t0 + m * kMinute, 1400, 5000);
    EXPECT_FALSE(still.remaining_ms()) << "blocks stood still for ten minutes";
    // 900 is below the 1400 read before, so the history so far no longer applies.
    e.add(t0 + 5 * kMinute, 900, 5000);
    EXPECT_FALSE(e.remaining_ms()) << "fewer blocks: another node or a new chain, a new start";

    // A pace that swings from minute to minute: each minute alone would say
    // 7 h, 18 h, 10 h. The estimate stays near the mean pace (10 h) and moves
    // little from one reading to the next.
    SyncEstimate swing;
    // 408,000 blocks are left. At 971, 378 and 680 a minute that is 420, about 1079 and 600
    // minutes. The mean pace of about 676 a minute gives about 603 minutes, just over 10 h.
    long long blocks = 412000;
    const long long headers = 820000;
    const long long per_minute[] = {971, 378, 680};
    std::optional<std::int64_t> before;
    for (int m = 0; m < 60; ++m) {
        swing.add(t0 + m * kMinute, blocks, headers);
        // From minute 6 on, each estimate shown must be within 8 % of the previous one and between
        // 8 and 12 hours.
        if (const auto left = swing.remaining_ms(); left && m >= 6) {
            ASSERT_TRUE(before);
            EXPECT_LT(std::abs(double(*left - *before)) / double(*before), 0.08) << "minute " << m;
            EXPECT_GT(*left, 8 * 60 * kMinute) << "minute " << m;
            EXPECT_LT(*left, 12 * 60 * kMinute) << "minute " << m;
        }
        // Set after the checks, so it holds the estimate of the reading before.
        before = swing.remaining_ms();
        // The count grows after each reading, so the reading at minute m sees m minutes of
        // progress.
        blocks += per_minute[m % 3];
    }
}

// --- The history file ---

TEST(History, RowsGoOutInTheCFormatComeBackPastBrokenLinesAndAWeekIsKept) {
    // Under German formatting the file must still write "0.8739151", with a point.
    ScopedLocale locale(kGerman);
    ASSERT_TRUE(locale.ok);
    // Fields: time, blocks, headers, peers, progress and status. An empty optional is written as
    // an empty field.
    const std::vector<HistoryRow> rows = {
        {1700000000, 412000, 820000, 8, 0.8739151, NodeCondition::Syncing},
        {1700000060, 820000, 820000, 9, 1.0, NodeCondition::Synced},
        {1700000180, 3, {}, {}, 0.000012345, NodeCondition::Unreachable},
        {1700000300, {}, {}, 0, {}, NodeCondition::Unknown},
    };
    // Progress 1.0 is written as "1", and 0.000012345 is written in plain digits, with no
    // exponent.
    const std::string text = history_text(rows);
    EXPECT_EQ(text, "time,blocks,headers,peers,progress,status\n1700000000,412000,820000,8,0.8739151,syncing\n"
                    "1700000060,820000,820000,9,1,synced\n1700000180,3,,,0.000012345,unreachable\n"
                    "1700000300,,,0,,unknown\n");
    // Broken lines among good ones (Windows line ends), and a last line cut
    // by a crash at every length: only a whole last line counts.
    const std::string last = history_line(rows[1]);
    // Between the header and the good row, each bad line is refused: one with five fields,
    // negative blocks, nan progress, a status in another case, and a trailing extra field. CRLF
    // line ends are accepted.
    const std::string broken = history_header() + "\r\n" + history_line(rows[0]) + "\r\n1700000001,1,2,3,0.5\n" +
                               "1700000002,-1,,,,synced\n1700000003,,,,nan,synced\n1700000004,,,,,Synced\n" +
                               "1700000005,,,,,synced,\n";
    // Each prefix of the last line is appended in turn. Only the uncut line adds the second row;
    // every shorter piece is dropped, including the empty one.
    for (std::size_t cut = 0; cut <= last.size(); ++cut) {
        auto expected = std::vector<HistoryRow>(rows.begin(), rows.begin() + (cut == last.size() ? 2 : 1));
        EXPECT_EQ(parse_history(broken + last.substr(0, cut)), expected) << last.substr(0, cut);
    }

    // Every 30 s for eight days the count decides; every two minutes, the week.
    for (const std::int64_t every : {30, 120}) {
        std::vector<HistoryRow> kept;
        for (std::int64_t t = 0; t <= 8 * 86400; t += every) kept.push_back({t, 1, 1, 1, {}, NodeCondition::Synced});
        trim_history(kept);
        EXPECT_EQ(kept.back().unix_seconds, 8 * 86400);
        EXPECT_EQ(kept.front().unix_seconds, every == 30 ? 8 * 86400 - std::int64_t(kHistoryMaxRows - 1) * 30 : 86400);
    }
}

// --- Cues, announcements and metrics from the node's answers ---

// The watch as the monitor keeps it, ticked each second like the monitor.
struct Watched {
    // Virtual time starts at 0 ms. The watch sees wall time as wall plus the virtual clock, so a
    // read at 2 s is stamped 1700000002.
    VirtualClock clock;
    Scheduler scheduler{clock};
    std::int64_t wall = 1'700'000'000'000;
    // The lambda captures this, so a Watched must stay where it was built and never be copied or
    // moved.
    NodeWatch watch{scheduler, false, [this] { return wall + clock.now_ms(); }};
    Announcer announcer;
    Cues cues;
    std::vector<Announcement> told;
    int stale_minutes = 5;

    void to(std::int64_t s) {
        // Steps one second at a time, up to s seconds. A target at or before the current time does
        // nothing.
        while (clock.now_ms() < s * 1000) {
            clock.set(clock.now_ms() + 1000);
            // Cues are recomputed from the watch's state every second. The announcer compares them
            // with the last set and returns what to announce.
            cues = evaluate_cues(watch.state(), clock.now_ms(), stale_minutes);
            for (auto& a : announcer.update(cues, clock.now_ms(), stale_minutes)) told.push_back(a);
        }
    }
    // Parses the raw log first, as a client answer would arrive.
    void read(const std::string& log) { watch.chain_read(parse_chain_reading(log)); }
    // Summary and body are joined with " | " so one string can be compared.
    std::vector<std::string> summaries(std::string_view kind) const {
        std::vector<std::string> out;
        for (const auto& a : told)
            if (a.kind == kind) out.push_back(a.summary + " | " + a.body);
        return out;
    }
};

// An answer with only blocks, headers and the download flag filled in.
std::string behind(long long blocks, long long headers, bool ibd = true) {
    return answer("\"blocks\": " + std::to_string(blocks) + ", \"headers\": " + std::to_string(headers) +
                  ", \"initialblockdownload\": " + (ibd ? "true" : "false") + ",");
}

// A zero connection count raises no_peers and an empty block answer raises silent_client, both by
// 100 s. A Starting answer then ends each of them with the reason "The node is starting".
TEST(NodeCues, AStartingNodeRaisesNoSilentClientOrNoPeersAndEndsThoseRaisedWithItsReason) {
    Watched w;
    w.watch.poll_read(PollKind::Connections, "0\r\n");
    w.watch.poll_read(PollKind::Block, "\r\n");
    w.to(100);
    w.read("error code: -28\nerror message:\nLoading block index...\n");
    w.to(200);
    // While the node is starting, no cue stays raised.
    EXPECT_FALSE(w.cues.any());
    EXPECT_EQ(w.summaries("no_peers"), (std::vector<std::string>{"No peers | The node reports 0 connections",
                                                                 "No peers: no longer watched | The node is starting"}));
    EXPECT_EQ(w.summaries("silent_client").back(), "Silent client: no longer watched | The node is starting");
    // Started: still silent and no count above zero read, so both are back.
    w.read(kMined);
    // One more second so the cues are evaluated after kMined.
    w.to(201);
    EXPECT_TRUE(w.cues.no_peers && w.cues.silent_client);
}

// Headers stay at 900. Blocks last move at 60 s, so by 360 s five minutes have passed and the
// stall is raised. The 600 read at 420 s ends it about a minute later, and it is raised again five
// minutes after that.
TEST(NodeCues, SyncStalledIsRaisedWhileHeadersLeadAndBlocksStandAndEndsWithoutRecoveryWhenTheLoopStops) {
    Watched w;
    w.watch.loop_changed(true);
    // Blocks stand at 500 from 60 s, move at 420 s, then stand at 600.
    for (std::int64_t s = 0; s <= 900; s += 60) {
        w.to(s);
        // Checked before this second's reading, on the state left by the earlier ones.
        if (s == 360) {
            EXPECT_TRUE(w.cues.sync_stalled);
        }
        // 400 blocks at 0 s, 500 from 60 s to 360 s, 600 from 420 s.
        w.read(behind(s == 0 ? 400 : s < 420 ? 500 : 600, 900));
    }
    w.to(1000);
    // Stopping the loop ends the second stall as no longer watched, not as recovered.
    w.watch.loop_changed(false);
    w.to(1100);
    EXPECT_EQ(w.summaries("sync_stalled"),
              (std::vector<std::string>{
                  "Sync stalled | Headers ahead of blocks and no new block for 5 min",
                  "Sync stalled: recovered after 1 minute | Blocks moving again: the node is catching up",
                  "Sync stalled | Headers ahead of blocks and no new block for 5 min",
                  "Sync stalled: no longer watched | The poll loop was stopped",
              }));
}

// The end is told once false has held for 60 s. The first answer is never told, and a true inside
// the minute cancels it. For example, false read at 60 s is told at 120 s.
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
        // Each second, the new download_finished announcements are taken before that second's
        // reading is given.
        for (std::int64_t s = 0; s <= 600; ++s) {
            const std::size_t before = w.told.size();
            w.to(s);
            for (std::size_t i = before; i < w.told.size(); ++i)
                if (w.told[i].kind == "download_finished") at.push_back(s);
            if (next != row.ibd.end() && next->first == s) {
                // 5 of 10 blocks while downloading and 10 of 10 after, so the counts agree with
                // the flag.
                w.read(behind(next->second ? 5 : 10, 10, next->second));
                ++next;
            }
        }
        EXPECT_EQ(at, row.told_at);
    }
}

// Before any answer there is no headers sample at all.
TEST(NodeMetrics, OnlyTheLatestAnswerIsExportedAndTheFailuresAndLastReadAlways) {
    Watched w;
    const auto text = [&](bool node_status) {
        return metrics_text("s", w.watch.state(), w.cues, false, w.clock.now_ms(), node_status);
    };
    EXPECT_EQ(text(false).find("vqdazer_headers"), std::string::npos);
    w.to(2);
    w.watch.poll_read(PollKind::Block, "412000\n");
    w.to(5);
    w.watch.poll_read(PollKind::Connections, "\n");
    w.watch.poll_failed(PollKind::Block, "run: not found");
    w.read(kBehind);
    const std::string t = text(true);
    // The empty Connections answer and the failed Block poll are the two failures counted. Each
    // line is matched between line breaks, so no sample matches as the prefix of another.
    for (const char* line : {"poll_failures_total{section=\"s\"} 2", "last_read_timestamp_seconds{section=\"s\"} 1700000002",
                             "headers{section=\"s\"} 820000", "verification_progress{section=\"s\"} 0.8739151",
                             "initial_block_download{section=\"s\"} 1", "node_reachable{section=\"s\"} 1",
                             "node_starting{section=\"s\"} 0", "tip_timestamp_seconds{section=\"s\"} 1400000000"})
        EXPECT_NE(t.find(std::string("\nvqdazer_") + line + "\n"), std::string::npos) << line << "\n" << t;

    // A Starting node is reachable and starting. Connection or authorization errors give 0 0. An
    // Other answer exports neither sample.
    const std::pair<std::string, std::string> rows[] = {  // the answer; its reachable and starting samples
        {"error code: -28\nerror message:\nVerifying blocks...\n", "1 1"},
        {kCannotConnect, "0 0"},
        {"error: Authorization failed: Incorrect rpcuser or rpcpassword\n", "0 0"},
        {"sh: 1: litecoin-cli: not found\n", "none none"},
    };
    for (const auto& [log, samples] : rows) {
        w.read(log);
        const std::string u = text(true);
        const auto sample = [&](const std::string& name) {
            const std::size_t at = u.find("vqdazer_" + name + "{section=\"s\"} ");
            // 22 skips "vqdazer_" (8 characters) and "{section=\"s\"} " (14) around the name. One
            // character is read, which is enough for samples of 0 or 1.
            return at == u.npos ? std::string("none") : u.substr(at + name.size() + 22, 1);
        };
        EXPECT_EQ(sample("node_reachable") + ' ' + sample("node_starting"), samples) << u;
        // Each newer answer drops kBehind's headers and tip time instead of repeating them.
        EXPECT_EQ(sample("headers") + sample("tip_timestamp_seconds"), "nonenone") << "an older answer's\n" << u;
    }
}

// The lines are the section, the status line, the block with its age, the peers and the client.
// The last argument switches the status line on or off.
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
    // Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10.
    const auto chars = [](const std::string& t) {
        return std::count_if(t.begin(), t.end(), [](char c) { return (c & 0xC0) != 0x80; });
    };
    Cues silent, three;
    silent.silent_client = true;
    three.stale_tip = three.no_peers = three.silent_client = true;
    const std::string a = tooltip_text(section, w.watch.state(), silent, true, w.clock.now_ms(), true);
    // The status line is cut so the whole text is exactly 127 characters.
    EXPECT_EQ(a, section + "\nNot reachable: Could not connect to th\xE2\x80\xA6\nBlock ?, 0 s ago\n"
                           "Peers ?, 0 s ago\nClient not running\n! SILENT CLIENT");
    EXPECT_EQ(chars(a), 127);
    const std::string b = tooltip_text(section, w.watch.state(), three, true, w.clock.now_ms(), true);
    // Three cue lines leave the status line less room, but it still follows the section.
    EXPECT_LE(chars(b), 127) << b;
    EXPECT_EQ(b.rfind(section + "\nNot reachable: ", 0), 0u) << b;
}

}  // namespace
}  // namespace vqd::test
