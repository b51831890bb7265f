#pragma once
#include <string>
#include <vector>

namespace levelbot {

// One level's row of the bot's CSV, as the chart reads it.
struct ChartPoint {
    int level = 0;
    bool won = false;
    int rows = 0;
    double numbersPerBall = 0;
    int turns = 0;
    int score = 0, stars = 0;
    // The strong search's game; a CSV without its columns leaves it lost.
    bool strongWon = false;
    int strongScore = 0, strongStars = 0;
};

// Reads the bot's CSV; false with a message when a line cannot be read.
bool ReadChartCsv(const std::string& path, std::vector<ChartPoint>& out, std::string& error);
// Draws rows, total block number per ball and turns to win over the levels into a PNG.
bool DrawChart(const std::vector<ChartPoint>& points, const std::string& pngPath, std::string& error);

}  // namespace levelbot
