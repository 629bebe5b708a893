// The Node window's picture of the history, as the list of lines, rectangles
// and texts both front ends replay.
#include "windows/node_chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace vqd::test {
namespace {

constexpr std::int64_t kMinute = 60, kHour = 3600;
// 2026-03-10 00:00:00 UTC, a Tuesday.
constexpr std::int64_t kMarch10 = 1773100800;
constexpr int kWidth = 7200, kHeight = 4200;

UtcOffsetMinutes fixed_offset(int minutes) {
    return [minutes](std::int64_t) { return minutes; };
}

HistoryRow reading(std::int64_t at, std::optional<long long> peers, std::optional<long long> blocks = {}) {
    HistoryRow r;
    r.unix_seconds = at;
    r.peers = peers;
    r.blocks = blocks;
    return r;
}

template <class Item>
std::vector<Item> items_of(const Drawing& d) {
    std::vector<Item> out;
    for (const DrawItem& item : d.items)
        if (const auto* i = std::get_if<Item>(&item)) out.push_back(*i);
    return out;
}

std::vector<std::string> texts(const Drawing& d) {
    std::vector<std::string> out;
    for (const DrawText& t : items_of<DrawText>(d)) out.push_back(t.text);
    return out;
}

std::vector<DrawLine> peers_lines(const Drawing& d) {
    std::vector<DrawLine> out;
    for (const DrawLine& l : items_of<DrawLine>(d))
        if (l.colour == kChartPeersColour) out.push_back(l);
    return out;
}

// The stretches of the time axis the peers line covers, joined where they touch.
std::vector<std::pair<int, int>> covered_stretches(const Drawing& d) {
    std::vector<std::pair<int, int>> spans;
    for (const DrawLine& l : peers_lines(d)) spans.push_back({std::min(l.x1, l.x2), std::max(l.x1, l.x2)});
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<int, int>> joined;
    for (const auto& s : spans) {
        if (!joined.empty() && s.first <= joined.back().second) joined.back().second = std::max(joined.back().second, s.second);
        else joined.push_back(s);
    }
    return joined;
}

TEST(NodeChart, TheTimeAxisIsLabelledInLocalTime) {
    // UTC+2: the peers rise at 16:00 UTC, which the user's clock calls 18:00.
    const std::int64_t now = kMarch10 + 12 * kHour, rise = kMarch10 - 8 * kHour;
    std::vector<HistoryRow> rows;
    for (std::int64_t t = now - 24 * kHour + kMinute; t <= now; t += kMinute) rows.push_back(reading(t, t < rise ? 2 : 5));
    const Drawing day = build_node_chart(rows, now, 24 * kHour, kWidth, kHeight, fixed_offset(120));
    const auto labels = items_of<DrawText>(day);
    const auto at_18 = std::find_if(labels.begin(), labels.end(), [](const DrawText& t) { return t.text == "18:00"; });
    ASSERT_NE(at_18, labels.end());
    std::vector<int> rises;
    for (const DrawLine& l : peers_lines(day))
        if (l.x1 == l.x2 && l.y1 != l.y2) rises.push_back(l.x1);
    ASSERT_EQ(rises.size(), 1u);
    EXPECT_EQ(at_18->x, rises[0]);

    // A week up to 20:00 UTC on Tuesday is up to 01:00 on Wednesday at UTC+5:
    // the days labelled are the local ones from Thursday the 5th.
    const Drawing week = build_node_chart(rows, kMarch10 + 20 * kHour, 7 * 24 * kHour, kWidth, kHeight, fixed_offset(300));
    std::vector<std::string> days;
    for (const std::string& t : texts(week))
        if (t.size() > 4 && t[3] == ' ') days.push_back(t);
    EXPECT_EQ(days, (std::vector<std::string>{"Thu 5", "Fri 6", "Sat 7", "Sun 8", "Mon 9", "Tue 10"}));
}

TEST(NodeChart, GapsAreNotBridgedAndBarsAreTheMinutesBetweenNewCounts) {
    const std::int64_t ten = kMarch10 + 10 * kHour;
    std::vector<HistoryRow> rows;
    // 10:00 to 11:00: counts first read at 10:00 (unknown when it came), then
    // new ones at 10:10, 10:13 and 10:43.
    for (std::int64_t m = 0; m <= 60; ++m)
        rows.push_back(reading(ten + m * kMinute, 8, 100 + (m >= 10) + (m >= 13) + (m >= 43)));
    // The panel closed until 13:00; a failed read at 13:30; new counts at 13:20 and 13:50.
    for (std::int64_t m = 180; m <= 240; ++m)
        rows.push_back(m == 210 ? reading(ten + m * kMinute, {}) : reading(ten + m * kMinute, 8, 103 + (m >= 200) + (m >= 230)));
    const Drawing d = build_node_chart(rows, ten + 4 * kHour, 6 * kHour, kWidth, kHeight, fixed_offset(0));

    EXPECT_EQ(covered_stretches(d).size(), 3u) << "a line across the closed panel or the failed read";
    // Bars: 3 and 30 minutes before the gap; after it the first new count only
    // starts over (the block may have come while the panel was closed), then 30.
    std::vector<DrawRect> bars;
    for (const DrawRect& r : items_of<DrawRect>(d))
        if (r.fill == kChartBlocksColour) bars.push_back(r);
    ASSERT_EQ(bars.size(), 3u);
    std::sort(bars.begin(), bars.end(), [](const DrawRect& a, const DrawRect& b) { return a.left < b.left; });
    EXPECT_EQ(bars[1].top + bars[1].height, bars[0].top + bars[0].height) << "one baseline";
    EXPECT_NEAR(bars[0].height * 10.0, bars[1].height, 15 * 10);
    EXPECT_EQ(bars[2].height, bars[1].height);
}

TEST(NodeChart, AWeekOfReadingsStaysAShortListAndNoneSaysSo) {
    const std::int64_t now = kMarch10;
    std::vector<HistoryRow> rows;
    // The worst case: the peers change and a new block comes at every reading.
    for (long long i = 0; i < 10080; ++i)
        rows.push_back(reading(now - 7 * 24 * kHour + (i + 1) * kMinute, 7 + i % 2, 1000 + i));
    for (std::int64_t span : {24 * kHour, 7 * 24 * kHour}) {
        const Drawing d = build_node_chart(rows, now, span, kWidth, kHeight, fixed_offset(60));
        EXPECT_LE(d.items.size(), 4u * kWidth / 15) << "span " << span;
        EXPECT_GT(peers_lines(d).size(), 100u);
    }
    const Drawing empty = build_node_chart({}, now, 24 * kHour, kWidth, kHeight, fixed_offset(60));
    const auto said = texts(empty);
    EXPECT_EQ(std::count(said.begin(), said.end(), "No readings yet"), 1);
}

}  // namespace
}  // namespace vqd::test
