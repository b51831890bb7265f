#pragma once
// A bot that plays levels through the game's own play scene, in this process: the whole game
// is launched headless once, then each level is started as the level list starts it. Every
// turn it tries a set of aim angles from the turn's saved level state, keeps the best one by
// a simple score and plays it for real.
#include <memory>
#include <string>
#include <vector>

namespace levelbot {

struct BotSettings {
    float angleFrom = 12, angleTo = 168, angleStep = 6;
    // A trial's value: what is left on the field and how close it came to the fail line.
    float weightLine = 0, weightBlocks = 0, weightNumbers = 0, weightBalls = 0;
    int maxTurns = 0;       // a level still on after this many turns is lost
    int maxTurnFrames = 0;  // balls still out after this many frames are recalled
    int settleFrames = 0;   // frames the field may take to come to rest
    bool trace = false;  // every trial on stderr

    std::vector<float> Angles() const;
    // key=value lines, '#' comments; false with a message when a key is missing or unknown.
    static bool Load(const std::string& path, BotSettings& out, std::string& error);
};

struct LevelResult {
    int level = 0;
    int key = 0;
    bool won = false;
    int turns = 0;
    int score = 0;
    int stars = 0;
    int rows = 0;
    int balls = 0;
    int blocks = 0;
    long long numbers = 0;  // the sum of every block's number in the level text
    int recalls = 0;        // turns whose balls had to be recalled
    int trials = 0;         // turns played, trials included
    long long frames = 0;
    std::string note;  // why a level was lost
};

class BotSession {
  public:
    BotSession();
    ~BotSession();
    BotSession(const BotSession&) = delete;
    BotSession& operator=(const BotSession&) = delete;

    // Launches the game from the package in a fresh data folder; with a table file the level
    // table is read from it instead of the package's. False with a message when it fails.
    bool Open(const std::string& packageDir, const std::string& dataDir, const std::string& levelTable,
              std::string& error);
    void Close();
    int levelCount() const;
    // Plays level number `level` (1-based) to its end.
    LevelResult Play(int level, const BotSettings& settings);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace levelbot
