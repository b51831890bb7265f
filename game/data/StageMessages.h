#pragma once
#include <optional>
#include <string>
#include <vector>

using IntGrid = std::vector<std::vector<int>>;

// The unfinished level's field as play saves it: both grids and the prop uses as text, the
// counters as ints. The member names are the stored JSON names.
struct StageBlocksMessage {
    std::string _typeArray;
    std::string _numArray;
    int _parentDownCount = 0;
    int _num2WillShowRow = 0;
    int _presentScore = 0;
    int _isCanRevive = 1;
    int _sortIndex = 0;
    int _key = 0;
    std::string _usePropStr;

    StageBlocksMessage() = default;
    // Grids and prop uses turned into their text forms.
    StageBlocksMessage(const IntGrid& typeArray, const IntGrid& numArray, int parentDownCount,
                       int num2showRow, int score, int int2Revive, int sortIndex, int datakey,
                       const std::vector<int>& useProp);
    // Texts stored unchanged.
    StageBlocksMessage(std::string typeArray, std::string numArray, int parentDownCount, int num2showRow,
                       int score, int int2Revive, int sortIndex, int datakey, std::string useProp);

    int sortIndex() const { return _sortIndex; }
    int key() const { return _key; }

    std::string ToJson() const;
    // Nothing, with an error logged, when the text is not such a record.
    static std::optional<StageBlocksMessage> FromJson(const std::string& text);

    bool operator==(const StageBlocksMessage&) const = default;
};

// The unfinished level's balls and launch point.
struct StageBallsMessage {
    int _ballsCount = 0;
    int _tempBallsCount = 0;
    double _positionX = 0.0;

    StageBallsMessage() = default;
    StageBallsMessage(int ballsCount, int tempBallsCount, double positionX)
        : _ballsCount(ballsCount), _tempBallsCount(tempBallsCount), _positionX(positionX) {}

    std::string ToJson() const;
    static std::optional<StageBallsMessage> FromJson(const std::string& text);

    bool operator==(const StageBallsMessage&) const = default;
};

// Whether a saved unfinished level can be resumed: its level number is at least 1 and at most
// both the unlocked level count and the length of the level list. The start-up restore and
// the task chains' "go" action both ask this, so they never disagree.
bool IsRestorableStage(const StageBlocksMessage& message, int unlockedStageCount, int levelListLength);
