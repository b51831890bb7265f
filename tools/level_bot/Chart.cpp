/*
 * Turns a CSV of played levels into a PNG with three stacked graphs over the level number: rows,
 * block number per ball and turns. ReadChartCsv finds its columns by header name and leaves the
 * points sorted by level; DrawChart relies on that order for its range and its trend line. The
 * drawing happens in an overlay drawer on an off-screen display, run by a single rendered frame.
 * Both functions return false and put the reason in the error string when they cannot finish.
 */
#include "tools/level_bot/Chart.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/render/Display.h"
#include "engine/render/Draw.h"
#include "engine/render/Font.h"

namespace levelbot {
namespace {

// Each graph takes kPanel plus kGap, 350 pixels, below the kTop strip that holds the heading. The
// left margin leaves room for the scale labels.
constexpr int kWidth = 1400, kPanel = 300, kLeft = 90, kRight = 30, kTop = 60, kGap = 50;
// Levels averaged on each side of a level for the trend line.
constexpr int kTrendHalf = 25;

// Plain splitting at commas, with no quoting. An empty cell in the middle is kept, but one after a
// final comma is not: "a,,b" gives three cells and "a,b," gives two.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> out;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, ',')) out.push_back(cell);
    return out;
}

}  // namespace

// Points are appended to out, which is not cleared first. After a failure it may hold the lines
// read up to the bad one, not yet sorted.
bool ReadChartCsv(const std::string& path, std::vector<ChartPoint>& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    if (!std::getline(in, line)) {
        error = path + " is empty";
        return false;
    }
    const auto header = Split(line);
    // Gives the position of a header cell, or -1 when it is absent, so the columns may come in any
    // order and extra ones are ignored.
    auto column = [&](const std::string& name) {
        auto it = std::find(header.begin(), header.end(), name);
        return it == header.end() ? -1 : static_cast<int>(it - header.begin());
    };
    const int cLevel = column("level"), cWon = column("won"), cRows = column("rows"),
              cNpb = column("numbers_per_ball"), cTurns = column("turns"), cScore = column("score"),
              cStars = column("stars"), cStrongWon = column("strong_won"),
              cStrongScore = column("strong_score"), cStrongStars = column("strong_stars");
    // Only these five are required. The score, stars and strong columns may be missing and are
    // then read as 0.
    if (std::min({cLevel, cWon, cRows, cNpb, cTurns}) < 0) {
        error = path + ": a column the chart needs is missing";
        return false;
    }
    // Starts at 1 for the header and counts blank lines as well, so the number in an error message
    // is the line's number in the file.
    int n = 1;
    while (std::getline(in, line)) {
        ++n;
        if (line.empty()) continue;
        const auto cells = Split(line);
        // A row that is too short makes at() throw, and a cell that is no number, or one too
        // large, makes the conversion throw. All of these end in the one handler below.
        try {
            ChartPoint p;
            p.level = std::stoi(cells.at(cLevel));
            // Exactly "1" counts as won; any other text is a loss and raises no error.
            p.won = cells.at(cWon) == "1";
            p.rows = std::stoi(cells.at(cRows));
            p.numbersPerBall = std::stod(cells.at(cNpb));
            p.turns = std::stoi(cells.at(cTurns));
            // The column is tested before the cell is read, so -1 never reaches at(). An optional
            // column that is present must still hold a number in every row.
            auto number = [&](int c) { return c < 0 ? 0 : std::stoi(cells.at(static_cast<size_t>(c))); };
            p.score = number(cScore), p.stars = number(cStars);
            p.strongWon = number(cStrongWon) == 1;
            p.strongScore = number(cStrongScore), p.strongStars = number(cStrongStars);
            out.push_back(p);
        } catch (const std::exception&) {
            error = path + ":" + std::to_string(n) + ": cannot read the line";
            return false;
        }
    }
    // Afterwards the first and last points carry the lowest and highest level. Repeated levels are
    // kept.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.level < b.level; });
    return true;
}

// Expects the points in ascending order of level, as ReadChartCsv leaves them.
bool DrawChart(const std::vector<ChartPoint>& points, const std::string& pngPath, std::string& error) {
    if (points.empty()) {
        error = "no levels to draw";
        return false;
    }
    // One graph: its title, how to take its value from a point, and its colour. Adding an entry to
    // the list below adds a graph, because the image height and the drawing loop follow the list's
    // size.
    struct Series {
        std::string title;
        std::function<double(const ChartPoint&)> value;
        engine::Color color;
    };
    const std::vector<Series> series = {
        {"rows (maxRows)", [](const ChartPoint& p) { return double(p.rows); }, engine::Color::FromRgba8(110, 190, 255)},
        {"total block number per ball", [](const ChartPoint& p) { return p.numbersPerBall; },
         engine::Color::FromRgba8(255, 190, 90)},
        {"bot's turns to win", [](const ChartPoint& p) { return double(p.turns); },
         engine::Color::FromRgba8(140, 230, 140)},
    };
    engine::DisplayConfig cfg;
    cfg.headless = true;
    cfg.width = kWidth;
    // Three series give 60 + 3 * 350 = 1110 pixels.
    cfg.height = kTop + static_cast<int>(series.size()) * (kPanel + kGap);
    if (!engine::Display::Open(cfg)) {
        error = "no off-screen display";
        return false;
    }
    auto title = engine::Font::Default(26), label = engine::Font::Default(16);
    if (!title || !label) {
        engine::Display::Close();
        error = "no font";
        return false;
    }
    // At least one above minLevel, so a chart of a single level does not divide by zero in xOf.
    // The heading uses the real last level instead.
    const int minLevel = points.front().level, maxLevel = std::max(points.back().level, minLevel + 1);
    const float plotW = float(kWidth - kLeft - kRight);
    // Spreads the levels evenly over the 1280 pixels of the plot: with levels 1 to 1001, level 501
    // lands at 90 + 640 = 730.
    auto xOf = [&](int level) { return kLeft + plotW * float(level - minLevel) / float(maxLevel - minLevel); };
    int lost = 0;
    for (const auto& p : points) lost += !p.won;

    // Refers to locals of this function throughout, and therefore has to run before it returns,
    // which RenderFrame below sees to.
    engine::Display::AddOverlayDrawer([&](engine::Camera* camera) {
        if (camera) return;
        using engine::Color;
        engine::DrawFilledRect({0, 0, float(cfg.width), float(cfg.height)}, Color::FromRgba8(22, 24, 36));
        char head[160];
        std::snprintf(head, sizeof head, "Levels %d-%d: %zu played, %d lost (lost levels in red)", minLevel,
                      points.back().level, points.size(), lost);
        engine::DrawText(*title, head, {float(kLeft), 14, plotW, 40}, Color::FromRgba8(235, 235, 245));
        for (size_t k = 0; k < series.size(); ++k) {
            // The 30 pixels taken from the panel hold the title above the plot. The second graph's
            // plot starts at 60 + 350 + 30 = 440 and is 270 high.
            const float top = kTop + float(k) * (kPanel + kGap) + 30, h = float(kPanel) - 30;
            double hi = 0;
            for (const auto& p : points) hi = std::max(hi, series[k].value(p));
            // Leaves 8 percent free above the highest point, so a maximum of 50 gives a scale up
            // to 54. A series with no value above zero gets a scale of 1, which avoids dividing by
            // zero.
            hi = hi <= 0 ? 1 : hi * 1.08;
            // Screen y grows downwards, so 0 lies on the bottom edge and hi on the top one. With
            // hi at 54, the value 27 falls halfway.
            auto yOf = [&](double v) { return top + h - float(v / hi) * h; };
            engine::DrawText(*title, series[k].title, {float(kLeft), top - 34, plotW, 32}, series[k].color);
            engine::DrawFilledRect({float(kLeft), top, plotW, h}, Color::FromRgba8(32, 35, 52));
            // Grid lines at fifths of the scale, labelled.
            for (int g = 0; g <= 5; ++g) {
                const double v = hi * g / 5;
                const float y = yOf(v);
                engine::DrawFilledRect({float(kLeft), y, plotW, 1}, Color::FromRgba8(60, 64, 86));
                char t[32];
                // One decimal below 100 and none from there on, which keeps the labels within the
                // left margin.
                std::snprintf(t, sizeof t, v >= 100 ? "%.0f" : "%.1f", v);
                engine::DrawText(*label, t, {4, y - 9, float(kLeft - 10), 20}, Color::FromRgba8(180, 184, 200),
                                 engine::TextAlign::Right);
            }
            // Starts at the first multiple of 250 above minLevel: 250 for a chart from level 1,
            // but 500 for one from level 250, which gets no line on its left edge.
            for (int l = (minLevel / 250 + 1) * 250; l <= maxLevel; l += 250) {
                engine::DrawFilledRect({xOf(l), top, 1, h}, Color::FromRgba8(60, 64, 86));
                engine::DrawText(*label, std::to_string(l), {xOf(l) - 40, top + h + 4, 80, 20},
                                 Color::FromRgba8(180, 184, 200), engine::TextAlign::Center);
            }
            Color dot = series[k].color;
            // Won levels are drawn see-through, so crowded places look denser, while lost ones are
            // solid red and stand out.
            dot.a = 0.45f;
            for (const auto& p : points) {
                const float x = xOf(p.level), y = yOf(series[k].value(p));
                engine::DrawFilledRect({x - 1, y - 1, 3, 3}, p.won ? dot : Color::FromRgba8(255, 60, 60));
            }
            // The trend: the mean over the neighbouring levels.
            for (size_t i = 0; i < points.size(); ++i) {
                // Takes up to 25 points on each side, cut at the ends: the first point averages at
                // most 26 values, one in the middle 51. The window counts points and not level
                // numbers, so gaps between levels widen it. Lost levels are part of the mean.
                const size_t a = i >= kTrendHalf ? i - kTrendHalf : 0, b = std::min(points.size(), i + kTrendHalf + 1);
                double sum = 0;
                for (size_t j = a; j < b; ++j) sum += series[k].value(points[j]);
                // Divides by the number of points really in the window, so the shorter windows at
                // the ends do not pull the line down.
                const float y = yOf(sum / double(b - a));
                engine::DrawFilledRect({xOf(points[i].level) - 1, y - 1.5f, 3, 3}, Color::FromRgba8(250, 250, 250));
            }
        }
    });
    engine::Display::RenderFrame();
    // The result is kept until the display is closed, so that a failed write closes it too before
    // the error is set.
    const bool ok = engine::Display::SaveScreenshot(pngPath);
    engine::Display::Close();
    if (!ok) error = "cannot write " + pngPath;
    return ok;
}

}  // namespace levelbot
