// The Node window's chart of a week of readings (10,080, one a minute, with a
// two-hour gap): building the drawing, and replaying it with Qt's painter
// onto an image (offscreen), each the median of 21 runs. Prints "name: value
// unit" lines; passes or fails nothing. With a file name, also saves the
// week's and the day's pictures there (PNG) to look at.
#include "frontend/qt/drawing_painter.h"
#include "windows/node_chart.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using namespace vqd;

constexpr int kRuns = 21;
constexpr int kWidth = 9000, kHeight = 4500;  // 600 x 300 pixels at 96 dpi
constexpr std::int64_t kNow = 1773100800;     // a Tuesday, midnight UTC

std::vector<HistoryRow> a_week() {
    std::vector<HistoryRow> rows;
    std::uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    long long blocks = 2750000;
    for (std::int64_t i = 0; i < 10080; ++i) {
        HistoryRow r;
        r.unix_seconds = kNow - 7 * 24 * 3600 + (i + 1) * 60 + (i > 5000 ? 7200 : 0) - 7200;
        r.peers = 8 + static_cast<long long>(next() % 4) - (i / 700) % 3;
        if (next() % 5 < 2) ++blocks;  // a block every two and a half minutes on average
        r.blocks = blocks;
        r.headers = blocks;
        r.condition = NodeCondition::Synced;
        rows.push_back(r);
    }
    return rows;
}

int local_offset_minutes(std::int64_t t) {
    const std::time_t at = static_cast<std::time_t>(t);
    std::tm local{};
    localtime_r(&at, &local);
    return static_cast<int>(local.tm_gmtoff / 60);
}

template <class F>
double median_ms(F&& run) {
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(ms.begin(), ms.begin() + kRuns / 2, ms.end());
    return ms[kRuns / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::vector<HistoryRow> rows = a_week();
    const double ppt = 96.0 / 1440.0;
    const QFont font(QStringLiteral("DejaVu Sans"));
    QImage image(kWidth / 15, kHeight / 15, QImage::Format_ARGB32_Premultiplied);

    for (const auto& [name, span] : {std::pair{"", 7 * 24 * 3600}, std::pair{"_24h", 24 * 3600}}) {
        Drawing chart;
        const double build = median_ms([&] {
            chart = build_node_chart(rows, kNow, span, kWidth, kHeight, local_offset_minutes);
        });
        const double paint = median_ms([&] {
            QPainter painter(&image);
            qt::paint_drawing(painter, chart, ppt, font);
        });
        std::printf("chart_build_10080%s_ms: %.2f ms\n", name, build);
        std::printf("chart_paint_qt_10080%s_ms: %.2f ms\n", name, paint);
        std::printf("chart_items_10080%s: %zu items\n", name, chart.items.size());
        if (argc > 1) image.save(QString::fromLocal8Bit(argv[1]).replace(".png", QString(name) + ".png"));
    }
}
