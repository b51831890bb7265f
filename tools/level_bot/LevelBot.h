#pragma once
// A bot that plays levels through the game's own play scene, in this process: the whole game
// is launched headless once, then each level is started as the level list starts it. Every
// turn it tries a set of aim angles from the turn's saved level state, keeps the best one by
// a simple score and plays it for real.
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace levelbot {

struct BotSettings {
    float angleFrom = 12, angleTo = 168, angleStep = 6;
    // A trial's value: what is left on the field and how close it came to the fail line.
    float weightLine = 0, weightBlocks = 0, weightNumbers = 0, weightBalls = 0;
    // Points the turn scored; the search for three-star scores values them, the proof does not.
    float weightScore = 0;
    // Whole games per level, each with the aim grid shifted by a further angle_step / tries; the
    // best won game counts.
    int tries = 1;
    int maxTurns = 0;       // a level still on after this many turns is lost
    int maxTurnFrames = 0;  // balls still out after this many frames are recalled
    int settleFrames = 0;   // frames the field may take to come to rest
    bool trace = false;  // every trial on stderr
    // The first openingTurns turns shoot openingAngle, as a player's first plain shots would.
    int openingTurns = 0;
    float openingAngle = 90;

    std::vector<float> Angles(float offset = 0) const;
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
    // The stronger search's game, when one was asked for: the best of its tries and of the
    // game above, so it never scores below the shipped bot.
    bool strongWon = false;
    int strongScore = 0, strongStars = 0;
};

// The three-star score of every level of a level table file, by level number, as the game
// reads it; false with a message when the file cannot be read.
bool ReadThreeStarScores(const std::string& tablePath, std::map<int, int>& out, std::string& error);
// The stars the game gives a won level with that score.
int StarsOf(int score, int threeStarScore);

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
    // Plays level number `level` (1-based) to its end, `settings.tries` times; the best won game
    // counts.
    LevelResult Play(int level, const BotSettings& settings);
    // Plays it with `settings`, then with `strong` for the strong fields.
    LevelResult Play(int level, const BotSettings& settings, const BotSettings* strong);

  private:
    LevelResult PlayOnce(int level, const BotSettings& settings, float angleOffset);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace levelbot
