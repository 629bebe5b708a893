/*
 * Turns the history rows into a two-panel Drawing. ChartBuilder keeps the rows up to now in time
 * order, lays out a peers panel above a blocks panel in twips, and maps time to pixel columns
 * through one TimeAxis that both panels share. build adds the background, gridlines, labels,
 * local-time ticks, the peers step line and the block bars in that order, so later items draw over
 * earlier ones.
 */
#include "windows/node_chart.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace vqd {

namespace {

constexpr int kPixel = 15;  // twips of one pixel at 96 dpi: the thinning's column
constexpr int kMarginLeft = 480, kMarginRight = 240, kTitleHeight = 255, kPanelGap = 90, kTimeLabels = 270;
constexpr int kBarWidth = 2 * kPixel;
constexpr double kPoints = 7.5;
// A label's width, estimated for the tick spacing: an average character of
// a 7.5-point sans-serif font is a little over half its height.
constexpr int kCharTwips = 90, kLabelGap = 150;

constexpr Colour kBackground = Colour::rgb(0xFFFFFF);
constexpr Colour kAxis = Colour::rgb(0x606060);
constexpr Colour kGrid = Colour::rgb(0xDCDCDC);
constexpr Colour kText = Colour::rgb(0x202020);

// Division rounded toward minus infinity, where / rounds toward zero: floor_div(-1, 3600) is -1,
// so a local time just before 1970 falls in the hour and day before it.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

struct Box {
    int left, top, width, height;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
};

// Time to x, quantized to the pixel column a moment falls in.
struct TimeAxis {
    std::int64_t from, span;
    int left, width, columns;
    int column_of(std::int64_t t) const {
        // A span of 86400 s over 400 columns puts a moment 43200 s after from in column 200;
        // earlier moments clamp to column 0, where readings from just before the span are drawn.
        const std::int64_t c = (t - from) * columns / span;
        return static_cast<int>(std::clamp<std::int64_t>(c, 0, columns));
    }
    int x_of_column(int column) const { return left + static_cast<int>(std::lround(double(column) * width / columns)); }
    int x_of(std::int64_t t) const { return x_of_column(column_of(t)); }
};

// A value axis from 0 to a round top with at most four gridlines.
struct ValueAxis {
    double top = 1, step = 1;
    static ValueAxis for_max(double max) {
        max = std::max(max, 1.0);
        // Tries steps 1, 2, 5, 10, 20, 50 and so on until at most four cover max: for 37 the steps
        // 1, 2 and 5 need 37, 19 and 8, and 10 needs 4, giving top 40 and gridlines every 10. A
        // max of 0 becomes top 1.
        for (double scale = 1;; scale *= 10)
            for (double m : {1.0, 2.0, 5.0})
                if (std::ceil(max / (m * scale)) <= 4) return {std::ceil(max / (m * scale)) * m * scale, m * scale};
    }
    int y_of(const Box& plot, double v) const {
        return plot.bottom() - static_cast<int>(std::lround(std::clamp(v, 0.0, top) * plot.height / top));
    }
};

std::string number_text(double v) { return std::to_string(static_cast<long long>(std::llround(v))); }

struct Tick {
    std::int64_t utc;
    std::int64_t local;
};

// Round local times (every so many hours, or local midnights) inside (from,
// to], spaced widely enough for their labels at this width.
std::vector<Tick> time_ticks(const TimeAxis& axis, bool days, const UtcOffsetMinutes& offset) {
    static constexpr std::int64_t kHourSteps[] = {3600, 2 * 3600, 3 * 3600, 6 * 3600, 12 * 3600, 24 * 3600};
    static constexpr std::int64_t kDaySteps[] = {86400, 2 * 86400, 7 * 86400};
    // A day label is 6 characters and an hour label 5, so hours need 5 * 90 + 150 = 600 twips
    // between ticks.
    const int label_twips = (days ? 6 : 5) * kCharTwips + kLabelGap;
    std::int64_t step = days ? kDaySteps[std::size(kDaySteps) - 1] : kHourSteps[std::size(kHourSteps) - 1];
    // Takes the smallest step whose ticks lie a label apart, else the largest: over a day on a
    // 6000-twip plot, 1 h gives 250 twips and 2 h gives 500, so 3 h (750) is chosen.
    for (std::int64_t s : days ? std::span<const std::int64_t>(kDaySteps) : std::span<const std::int64_t>(kHourSteps))
        if (double(s) * axis.width / axis.span >= label_twips) {
            step = s;
            break;
        }
    const std::int64_t to = axis.from + axis.span;
    const std::int64_t guess = std::int64_t{offset(axis.from)} * 60;
    std::vector<Tick> ticks;
    // Ticks are whole multiples of step in local seconds since 1970, so they fall on local whole
    // hours or midnights; a week step counts from 1 January 1970, a Thursday. The loop ends at the
    // first tick past to.
    for (std::int64_t local = (floor_div(axis.from + guess, step) + 1) * step;; local += step) {
        // The offset at about that moment (it may change within the span).
        const std::int64_t utc = local - std::int64_t{offset(local - guess)} * 60;
        if (utc > to) break;
        if (utc > axis.from) ticks.push_back({utc, local});
    }
    return ticks;
}

std::string hour_label(std::int64_t local) {
    char text[8];
    // Adding 24 before the last % keeps negative hours in range: local 64800 gives "18:00", and
    // local -3600 gives -1 + 24 = 23, "23:00".
    std::snprintf(text, sizeof text, "%02d:00", static_cast<int>(floor_div(local, 3600) % 24 + 24) % 24);
    return text;
}

std::string day_label(std::int64_t local) {
    using namespace std::chrono;
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    // c_encoding counts Sunday as 0, matching kDays, so a Monday the 14th reads "Mon 14".
    const sys_days day{days{floor_div(local, 86400)}};
    return std::string(kDays[weekday(day).c_encoding()]) + " " +
           std::to_string(static_cast<unsigned>(year_month_day(day).day()));
}

class ChartBuilder {
public:
    ChartBuilder(const std::vector<HistoryRow>& rows, std::int64_t now, std::int64_t span, int width, int height)
        : width_(width), height_(height) {
        // Only pointers are kept, so rows must outlive the builder. Readings after now are left
        // out. The sort is stable, so equal times keep their order, and it is skipped when the
        // rows already come in time order.
        sorted_.reserve(rows.size());
        for (const HistoryRow& r : rows)
            if (r.unix_seconds <= now) sorted_.push_back(&r);
        if (!std::is_sorted(sorted_.begin(), sorted_.end(), earlier))
            std::stable_sort(sorted_.begin(), sorted_.end(), earlier);
        const int plot_width = std::max(kPixel, width - kMarginLeft - kMarginRight);
        // Each plot's height: for a 4000-twip picture, (4000 - 510 - 90 - 270) / 2 = 1565 twips,
        // and never less than one pixel.
        const int plot_height = std::max(kPixel, (height - 2 * kTitleHeight - kPanelGap - kTimeLabels) / 2);
        peers_box_ = {kMarginLeft, kTitleHeight, plot_width, plot_height};
        blocks_box_ = {kMarginLeft, peers_box_.bottom() + kPanelGap + kTitleHeight, plot_width, plot_height};
        // A span under a minute is widened to 60 s; the axis ends at now with one column per
        // 15-twip pixel, at least one.
        axis_ = {now - std::max<std::int64_t>(span, 60), std::max<std::int64_t>(span, 60), kMarginLeft, plot_width,
                 std::max(1, plot_width / kPixel)};
    }

    Drawing build(const UtcOffsetMinutes& offset) {
        add(DrawRect{0, 0, width_, height_, kBackground});
        const auto bars = block_bars();
        double most_minutes = 0;
        for (const auto& [column, seconds] : bars) most_minutes = std::max(most_minutes, seconds / 60.0);
        double most_peers = 0;
        // Counts read up to kChartGapSeconds before the span scale the panel too, since peers_line
        // draws them at its left edge.
        for (const HistoryRow* r : sorted_)
            if (r->peers && r->unix_seconds > axis_.from - kChartGapSeconds) most_peers = std::max<double>(most_peers, *r->peers);
        const ValueAxis peers_axis = ValueAxis::for_max(most_peers), minutes_axis = ValueAxis::for_max(most_minutes);

        const bool days = axis_.span > 2 * 86400;
        const std::vector<Tick> ticks = time_ticks(axis_, days, offset);
        panel(peers_box_, "Peers", peers_axis, ticks);
        panel(blocks_box_, "Minutes between blocks", minutes_axis, ticks);
        for (const Tick& t : ticks) time_label(t, days);

        peers_line(peers_axis);
        for (const auto& [column, seconds] : bars) {
            const int x = axis_.x_of_column(column), y = minutes_axis.y_of(blocks_box_, seconds / 60.0);
            // Each bar is centred on its column and is at least a pixel tall, so a very short
            // interval still shows.
            add(DrawRect{x - kBarWidth / 2, y, kBarWidth, std::max(kPixel, blocks_box_.bottom() - y), kChartBlocksColour});
        }
        // Shown only when no reading precedes now at all, not when every reading lies before the
        // span.
        if (sorted_.empty())
            add(DrawText{peers_box_.left + peers_box_.width / 2, peers_box_.top + peers_box_.height / 2, "No readings yet",
                         kText, DrawText::Align::Centre, 9});
        // The drawing is moved out, so each builder yields its picture once.
        return std::move(drawing_);
    }

private:
    static bool earlier(const HistoryRow* a, const HistoryRow* b) { return a->unix_seconds < b->unix_seconds; }
    void add(DrawItem item) { drawing_.items.push_back(std::move(item)); }
    void line(int x1, int y1, int x2, int y2, Colour c, int width = kPixel) { add(DrawLine{x1, y1, x2, y2, c, width}); }

    void panel(const Box& box, const char* title, const ValueAxis& values, const std::vector<Tick>& ticks) {
        add(DrawText{box.left, box.top - kTitleHeight / 2, title, kText, DrawText::Align::Left, kPoints});
        for (double v = values.step; v <= values.top + values.step / 2; v += values.step) {
            const int y = values.y_of(box, v);
            line(box.left, y, box.right(), y, kGrid);
            add(DrawText{box.left - 60, y, number_text(v), kText, DrawText::Align::Right, kPoints});
        }
        add(DrawText{box.left - 60, box.bottom(), "0", kText, DrawText::Align::Right, kPoints});
        for (const Tick& t : ticks) {
            const int x = axis_.x_of(t.utc);
            line(x, box.top, x, box.bottom(), kGrid);
        }
        line(box.left, box.top, box.left, box.bottom(), kAxis);
        line(box.left, box.bottom(), box.right(), box.bottom(), kAxis);
    }

    void time_label(const Tick& t, bool days) {
        const int x = axis_.x_of(t.utc), y = blocks_box_.bottom() + kTimeLabels / 2;
        line(x, blocks_box_.bottom(), x, blocks_box_.bottom() + 3 * kPixel, kAxis);
        // A day's label starts at its midnight; an hour's stands under its tick.
        const std::string text = days ? day_label(t.local) : hour_label(t.local);
        const int half = static_cast<int>(text.size()) * kCharTwips / 2;
        if (days) {
            // A day label is left-aligned two pixels right of its midnight and is dropped when its
            // estimated width passes the right edge; a centred hour label is dropped when it
            // passes either edge.
            if (x + 2 * half + 2 * kPixel <= width_) add(DrawText{x + 2 * kPixel, y, text, kText, DrawText::Align::Left, kPoints});
        } else if (x - half >= 0 && x + half <= width_) {
            add(DrawText{x, y, text, kText, DrawText::Align::Centre, kPoints});
        }
    }

    // A step line broken at every gap and every reading without a count; per
    // pixel column one vertical stroke at most, and one horizontal stroke per
    // level held.
    void peers_line(const ValueAxis& values) {
        // held_from_x and level give where the current horizontal stroke began and its y. x, low
        // and high give the current column and the y range its vertical stroke must cover.
        // readings lets a lone reading be drawn as a dot.
        struct Run {
            bool active = false;
            int held_from_x = 0, level = 0, x = 0, low = 0, high = 0, readings = 0;
        } run;
        const auto finish = [&] {
            if (!run.active) return;
            // Closing a run draws its last column's vertical stroke and the level held since
            // held_from_x, plus a two-pixel square for a one-reading run, which would otherwise
            // draw nothing.
            if (run.high > run.low) line(run.x, run.low, run.x, run.high, kChartPeersColour, 2 * kPixel);
            if (run.x > run.held_from_x) line(run.held_from_x, run.level, run.x, run.level, kChartPeersColour, 2 * kPixel);
            if (run.readings == 1) add(DrawRect{run.x - kPixel, run.level - kPixel, 2 * kPixel, 2 * kPixel, kChartPeersColour});
            run = {};
        };
        std::optional<std::int64_t> previous;
        for (const HistoryRow* r : sorted_) {
            if (r->unix_seconds <= axis_.from - kChartGapSeconds) continue;
            // Every row sets previous, whether or not it has a peers count, so the gap is measured
            // between successive readings.
            if (previous && r->unix_seconds - *previous > kChartGapSeconds) finish();
            previous = r->unix_seconds;
            if (!r->peers) {
                finish();
                continue;
            }
            const int x = axis_.x_of(r->unix_seconds), y = values.y_of(peers_box_, static_cast<double>(*r->peers));
            ++run.readings;
            if (!run.active) {
                run = {true, x, y, x, y, y, 1};
                continue;
            }
            if (x != run.x) {
                if (run.high > run.low) line(run.x, run.low, run.x, run.high, kChartPeersColour, 2 * kPixel);
                run.x = x;
                run.low = run.high = run.level;
            }
            // A change of level ends the old level's horizontal stroke at this x. For counts 8, 8,
            // 9 in columns 10, 11 and 12, the 8 is held from column 10 to 12, where a vertical
            // stroke joins it to the 9.
            if (y != run.level) {
                if (x > run.held_from_x)
                    line(run.held_from_x, run.level, x, run.level, kChartPeersColour, 2 * kPixel);
                run.held_from_x = x;
                run.level = y;
                run.low = std::min(run.low, y);
                run.high = std::max(run.high, y);
            }
        }
        finish();
    }

    // Seconds since the count before, for each new block count first read
    // inside the span, the longest per pixel column. A count read first, or
    // first after a gap or a lower count, starts over: when it came is unknown.
    std::map<int, double> block_bars() const {
        std::map<int, double> bars;
        bool counted = false, timed = false;  // a count read; the time its count was new
        long long count = 0;
        std::int64_t new_at = 0;
        for (std::size_t i = 0; i < sorted_.size(); ++i) {
            const HistoryRow& r = *sorted_[i];
            if (i > 0 && r.unix_seconds - sorted_[i - 1]->unix_seconds > kChartGapSeconds) counted = timed = false;
            if (!r.blocks) continue;
            // A rise opens a bar only when the previous count's first reading time is known.
            // Counts 100 at 0 s, 101 at 120 s and 102 at 300 s give no bar at 120 s and a 180 s
            // bar at 300 s. Readings before the span still set this timing.
            if (counted && *r.blocks > count) {
                if (timed && r.unix_seconds > axis_.from) {
                    double& bar = bars[axis_.column_of(r.unix_seconds)];
                    bar = std::max(bar, static_cast<double>(r.unix_seconds - new_at));
                }
                timed = true;
                new_at = r.unix_seconds;
            } else if (!counted || *r.blocks < count) {
                timed = false;
            }
            counted = true;
            count = *r.blocks;
        }
        return bars;
    }

    int width_, height_;
    std::vector<const HistoryRow*> sorted_;
    Box peers_box_{}, blocks_box_{};
    TimeAxis axis_{};
    Drawing drawing_;
};

}  // namespace

Drawing build_node_chart(const std::vector<HistoryRow>& rows, std::int64_t now_unix_seconds, std::int64_t span_seconds,
                         int width_twips, int height_twips, const UtcOffsetMinutes& utc_offset_minutes) {
    // An empty offset function is replaced by one that gives UTC.
    const UtcOffsetMinutes utc = [](std::int64_t) { return 0; };
    return ChartBuilder(rows, now_unix_seconds, span_seconds, width_twips, height_twips)
        .build(utc_offset_minutes ? utc_offset_minutes : utc);
}

}  // namespace vqd
