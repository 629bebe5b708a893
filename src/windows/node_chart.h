// The Node window's picture of the history: two panels over one time axis,
// peers over time (a step line) above, minutes between blocks below (one bar
// per new block count, at the time it was first read, as tall as the minutes
// since the count before it). Built here once as a Drawing; each front end
// only replays it.
//
// The time axis is labelled in the user's local time ("18:00" over a day,
// "Mon 14" over a week), ASCII whatever the locale. Readings further apart
// than kChartGapSeconds (the panel was closed, the polls were off) are not
// joined: the line breaks there and the first new count after it gets no bar,
// as its minutes are unknown. Many readings in one pixel column are thinned
// to what that column can show, so a week of readings stays a short list.
#pragma once

#include "extras/node_status.h"
#include "model/drawing.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vqd {

inline constexpr std::int64_t kChartGapSeconds = 5 * 60;

inline constexpr Colour kChartPeersColour = Colour::rgb(0x1F5FBF);
inline constexpr Colour kChartBlocksColour = Colour::rgb(0xD9730D);

// The offset of local time from UTC, in minutes, at a moment (seconds since
// 1970); the front end's time zone service, or a fixed one in tests.
using UtcOffsetMinutes = std::function<int(std::int64_t unix_seconds)>;

// `rows` in any order; the picture covers (now - span, now].
Drawing build_node_chart(const std::vector<HistoryRow>& rows, std::int64_t now_unix_seconds,
                         std::int64_t span_seconds, int width_twips, int height_twips,
                         const UtcOffsetMinutes& utc_offset_minutes);

}  // namespace vqd
