/*
 * Plays levels of the game headless and picks each shot by trying it out first. Open launches the
 * game once and builds the level list; Play runs PlayOnce for each try. For every turn PlayOnce
 * reads the saved level state, calls Restore and RunTurn for each candidate angle, ranks the
 * outcomes with Value, then restores once more and plays the best angle for real. The scene,
 * archive and random generator are shared by the whole process, so sessions must not overlap, and
 * Open has to succeed before Play. The search relies on Restore making a turn repeatable.
 */
#include "tools/level_bot/LevelBot.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/Prefab.h"
#include "engine/core/World.h"
#include "engine/net/WebRequest.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Input.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Loop.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/runtime/Random.h"
#include "engine/runtime/Time.h"
#include "engine/ui/EventSystem.h"
#include "framework/core/V.h"
#include "framework/core/VAssetsCacheState.h"
#include "framework/core/VLaunchManager.h"
#include "framework/core/VLogSwitch.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VSceneComponents.h"
#include "framework/ui_data/VSceneModule.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "framework/ui_data/VSheetDataRegistry.h"
#include "game/data/MArchiveModule.h"
#include "game/data/MEntry.h"
#include "game/play/GamingScene.h"
#include "game/play/balls/BallMgr.h"
#include "game/play/blocks/BaseBlock.h"
#include "game/play/blocks/BaseStageBlockMgr.h"
#include "game/screens/MFirstLoadingPanel.h"

namespace levelbot {
namespace fs = std::filesystem;
using framework::LevelInfoRowData;
using framework::LevelInfoSheetData;

// With 12 to 168 by 6 the list is 12, 18 and so on to 168, 27 angles. An offset of 3 gives 15 to
// 165, 26 angles, because 171 lies past the end. A step of zero or less gives an empty list, as
// the loop would never finish.
std::vector<float> BotSettings::Angles(float offset) const {
    std::vector<float> out;
    if (angleStep <= 0) return out;
    // The tolerance keeps the last angle when repeated float addition lands slightly above
    // angleTo.
    for (float a = angleFrom + offset; a <= angleTo + 1e-3f; a += angleStep) out.push_back(a);
    return out;
}

// error has to come in empty: the check for missing keys appends to it and takes any text in it as
// a failure. On a false return, out may already hold some of the file's values.
bool BotSettings::Load(const std::string& path, BotSettings& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    // Each key points straight at its field in out. A key listed in either map is mandatory;
    // trace, openingTurns and openingAngle are in neither, so they keep what the caller set and
    // cannot come from the file.
    std::map<std::string, float*> floats = {
        {"angle_from", &out.angleFrom},       {"angle_to", &out.angleTo},
        {"angle_step", &out.angleStep},       {"weight_line", &out.weightLine},
        {"weight_blocks", &out.weightBlocks}, {"weight_numbers", &out.weightNumbers},
        {"weight_balls", &out.weightBalls},   {"weight_score", &out.weightScore}};
    std::map<std::string, int*> ints = {{"max_turns", &out.maxTurns},
                                        {"max_turn_frames", &out.maxTurnFrames},
                                        {"settle_frames", &out.settleFrames},
                                        {"tries", &out.tries}};
    std::map<std::string, bool> seen;
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        if (line.empty() || line[0] == '#') continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            error = path + ":" + std::to_string(n) + ": no '='";
            return false;
        }
        // Neither side is trimmed, so a space before the '=' makes the key unknown. stof and stoi
        // stop at the first character they cannot use: tries=3 x reads as 3, while tries=x throws
        // and is reported below.
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        try {
            if (auto f = floats.find(key); f != floats.end())
                *f->second = std::stof(value);
            else if (auto i = ints.find(key); i != ints.end())
                *i->second = std::stoi(value);
            else {
                error = path + ":" + std::to_string(n) + ": unknown key " + key;
                return false;
            }
        } catch (const std::exception&) {
            error = path + ":" + std::to_string(n) + ": not a number: " + value;
            return false;
        }
        // A repeated key is accepted and its last value stays.
        seen[key] = true;
    }
    // Gathers every missing name into one message, for example "angle_to, tries", instead of
    // stopping at the first.
    for (const auto& [k, _] : floats)
        if (!seen[k]) error += (error.empty() ? "" : ", ") + k;
    for (const auto& [k, _] : ints)
        if (!seen[k]) error += (error.empty() ? "" : ", ") + k;
    if (!error.empty()) {
        error = path + ": missing " + error;
        return false;
    }
    // Play divides the angle step by tries and needs at least one game to have a result to return.
    if (out.tries < 1) {
        error = path + ": tries must be 1 or more";
        return false;
    }
    return true;
}

namespace {

// What a turn left: how it ended and the field it left for the next one.
struct TurnOutcome {
    // With won and lost both false the level goes on. recalled is independent of them. RunTurn
    // fills the field counts below only when the level goes on; after a win or a loss they stay
    // zero.
    bool won = false, lost = false, recalled = false;
    long long frames = 0;
    int lowestLine = 0, blocks = 0, balls = 0;
    long long numbers = 0;
    int points = 0;  // what the turn scored
};

// A file that cannot be opened gives an empty string, not an error; the callers leave it to the
// CSV parser to judge the text.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// Adds to out without clearing it, and a later row with the same level number replaces an earlier
// one. A single parse issue rejects the whole table.
bool ReadThreeStarScores(const std::string& tablePath, std::map<int, int>& out, std::string& error) {
    std::vector<framework::VCsvIssue> issues;
    auto table = std::dynamic_pointer_cast<LevelInfoSheetData>(framework::VSheetDataRegistry::MakeFromCsv(
        "LevelInfoSheetData", ReadFile(tablePath), issues, &error));
    if (!table || !issues.empty()) {
        error = tablePath + ": " + (issues.empty() ? error : issues[0].message);
        return false;
    }
    // A row without a best score of its own falls back to its block count times the points per
    // block. PlayOnce applies the same rule when it awards stars, so the two must change together.
    for (const auto& row : table->rows())
        if (row && row->sortIndex >= 1)
            out[row->sortIndex] =
                row->bestScore > 0 ? row->bestScore : row->blockCount * BaseStageBlockMgr::SCORE_PERBLOCK;
    return true;
}

int StarsOf(int score, int threeStarScore) { return BaseStageBlockMgr::StarsFor(score, threeStarScore); }

struct BotSession::Impl {
    // Lifts every win above the value of a turn that goes on, while a double of this size still
    // resolves single points: with a score weight of 1, wins of 300 and 500 points stay 200 apart.
    // The other weights must keep ordinary values well below it.
    static constexpr double kWinValue = 1e12;
    engine::Loop loop;
    std::vector<std::shared_ptr<engine::AssetBundle>> bundles;
    std::vector<std::shared_ptr<const LevelInfoRowData>> levels;  // by level number
    bool open = false;
    // Set by the callback that Open registers and cleared by RunTurn before each shot.
    bool turnEndedInWin = false;
    int recycleHandle = 0;

    // Advances the game by a fixed sixtieth of a second however long the frame really took, so
    // results do not depend on the machine's speed.
    void Frame() { loop.RunFrame(1.f / 60.f); }
    static std::shared_ptr<framework::VSceneModule> Scenes() { return framework::V::SceneMudule(); }
    static std::shared_ptr<GamingScene> Scene() {
        auto scenes = Scenes();
        return scenes ? framework::LogicCast<GamingScene>(scenes->currentScene()) : nullptr;
    }
    static std::shared_ptr<MArchiveModule> Archive() { return framework::V::ArchiveModule<MArchiveModule>(); }
    static MEntry* Entry() { return engine::TypeCast<MEntry>(framework::VEntry::instance()); }

    // Loads the launch scene from its bundles and runs frames until the play scene is in place.
    // Each of the two waits is capped at 1200 frames, 20 seconds of game time, so a stuck launch
    // cannot hang the bot.
    bool Launch(std::string& error) {
        engine::AssetSystem::Reset();
        framework::VAssetsCacheState::ForgetPreFullAssetsIsRemote();
        const std::string root = engine::Application::packagePath() + "/android/bundle_resources/";
        const std::string sceneName = "assets/scenes/launch.scene";
        auto manifestBundle = engine::AssetBundle::LoadFromFile(root + engine::kManifestBundleName, &error);
        if (!manifestBundle) return false;
        auto manifest = manifestBundle->LoadAsset<engine::BundleManifest>(engine::kManifestAssetName);
        if (!manifest) {
            error = "no bundle manifest in " + root;
            return false;
        }
        // Dependencies are loaded first and the scene last. The order also matters after the loop,
        // where bundle must be the scene's own.
        std::vector<std::string> names = manifest->GetAllDependencies(sceneName);
        names.push_back(sceneName);
        std::shared_ptr<engine::AssetBundle> bundle;
        for (const auto& name : names) {
            bundle = engine::AssetBundle::LoadFromFile(root + name, &error);
            if (!bundle) return false;
            // Keeps the bundle referenced until Close.
            bundles.push_back(bundle);
        }
        auto asset = bundle->LoadAsset<engine::SceneAsset>(engine::AssetBundle::MainAssetName(sceneName));
        if (!asset) {
            error = "no launch scene";
            return false;
        }
        asset->InstantiateRoots();
        for (int i = 0; i < 1200 && !(Entry() && Entry()->IsLoadCompleted()); ++i) Frame();
        if (!(Entry() && Entry()->IsLoadCompleted())) {
            error = "the play scene was never entered";
            return false;
        }
        // The first level a new player gets comes to rest before the bot starts its own.
        for (int i = 0; i < 1200 && !(Scene() && Scene()->isReady()); ++i) Frame();
        return Scene() != nullptr;
    }

    // An empty path keeps the table the package brought. Otherwise the file is parsed into a
    // separate table first, so a bad file leaves the game's own table untouched.
    bool UseTable(const std::string& path, std::string& error) {
        auto sheet = framework::VSheetDataPool::SheetData<LevelInfoSheetData>();
        if (!path.empty()) {
            const std::string text = ReadFile(path);
            std::vector<framework::VCsvIssue> issues;
            auto made = framework::VSheetDataRegistry::MakeFromCsv("LevelInfoSheetData", text, issues, &error);
            auto table = std::dynamic_pointer_cast<LevelInfoSheetData>(made);
            if (!table) {
                error = path + ": " + error;
                return false;
            }
            if (!issues.empty()) {
                error = path + " line " + std::to_string(issues[0].line) + ": " + issues[0].message;
                return false;
            }
            // Copied into the pooled sheet, so that the game and the list built below use the same
            // rows.
            sheet->CopyDataFromOther(*table);
        }
        // Level n is the n-th row by level number, as the level list orders them.
        for (const auto& row : sheet->rows())
            if (row && row->sortIndex >= 1 && row->sortIndex <= 2000) levels.push_back(row);
        // PlayOnce indexes this list by level minus one, so position and sortIndex agree only
        // while the numbers run from 1 without gaps or repeats: with 1, 2, 4 the third entry is
        // number 4.
        std::stable_sort(levels.begin(), levels.end(),
                         [](const auto& a, const auto& b) { return a->sortIndex < b->sortIndex; });
        return true;
    }

    // The saved state of the turn back on the board, and the random numbers of this turn.
    void Restore(const StageBlocksMessage& blocks, const StageBallsMessage& balls, uint64_t seed) {
        // The archive and the seed must both be set before Back2LastStep, so that the board goes
        // back to this turn's state and random draws from then on start at the same point in every
        // trial.
        auto archive = Archive();
        archive->SaveStageBlockMessageFromJsonUtility(blocks);
        archive->SaveStageBallsMessageFromJsonUtility(balls._ballsCount, balls._tempBallsCount, balls._positionX);
        engine::Random::Seed(seed);
        // A new loop starts the turn on a fresh fixed-step phase, as the turn it replays did.
        loop = engine::Loop();
        Scene()->Back2LastStep();
    }

    // Shoots once and runs frames until the level fails, is won, or the field is ready for the
    // next shot. It expects a ready field, which Restore leaves behind, and changes the live game:
    // the caller has to restore before the next trial.
    TurnOutcome RunTurn(float angle, const BotSettings& s) {
        TurnOutcome o;
        auto scene = Scene();
        BallMgr* balls = scene->ballMgr();
        // A win in an earlier trial leaves this set, and the next shot would then count as won
        // after its first frame.
        turnEndedInWin = false;
        const int scoreBefore = scene->blockMgr() ? scene->blockMgr()->presentScore() : 0;
        balls->ShootBall(angle, balls->aimStrategy());
        for (;;) {
            Frame();
            ++o.frames;
            if (scene->isFailing()) {
                o.lost = true;
                break;
            }
            if (turnEndedInWin) {
                o.won = true;
                break;
            }
            if (scene->isReady()) break;
            // Equality makes the recall happen once, not on every later frame. The loop then goes
            // on, since the recalled balls still have to come in.
            if (o.frames == s.maxTurnFrames) {
                scene->Deal2RecycleAllBalls();
                o.recalled = true;
            }
            // A field that has not settled within settleFrames after the recall counts as a loss.
            // With limits of 3000 and 600 the turn is given up at frame 3601.
            if (o.frames > s.maxTurnFrames + s.settleFrames) {
                o.lost = true;
                break;
            }
        }
        // Done ahead of the early return so that won and lost turns are reset too and nothing
        // carries over into the next trial.
        balls->speedStrategy()->ResetState();
        // The score runs through the whole level, so the turn's share is the difference. It is
        // taken for wins as well, because Value may rank wins by it.
        o.points = (scene->blockMgr() ? scene->blockMgr()->presentScore() : 0) - scoreBefore;
        if (o.won || o.lost) return o;
        auto* mgr = scene->blockMgr();
        const int down = mgr->parentDownCounter();
        o.lowestLine = 11;
        for (BaseBlock* b : mgr->LiveBlocks()) {
            o.lowestLine = std::min(o.lowestLine, b->row() - down);
            ++o.blocks;
            o.numbers += b->number();
        }
        o.balls = balls->ballsCount();
        return o;
    }

    // Ranks outcomes for the search, higher being better. Without a score weight all wins are
    // equal at infinity, which lets PlayOnce stop at the first one.
    double Value(const TurnOutcome& o, const BotSettings& s) const {
        if (o.lost) return -std::numeric_limits<double>::infinity();
        // A search that values points tells winning shots apart by what they score.
        if (o.won)
            return s.weightScore > 0 ? kWinValue + s.weightScore * o.points
                                     : std::numeric_limits<double>::infinity();
        return s.weightLine * o.lowestLine - s.weightBlocks * o.blocks - s.weightNumbers * double(o.numbers) +
               s.weightBalls * o.balls + s.weightScore * o.points;
    }
};

BotSession::BotSession() : impl_(std::make_unique<Impl>()) {}
BotSession::~BotSession() { Close(); }

bool BotSession::Open(const std::string& packageDir, const std::string& dataDir, const std::string& levelTable,
                      std::string& error) {
    engine::Log::SetConsole(std::getenv("LEVEL_BOT_LOG") != nullptr);
    framework::SetShowLog(false);
    engine::Time::Reset();
    // Deletes everything under dataDir, so it must be a folder of the bot's own, and one that no
    // other running session uses.
    fs::remove_all(dataDir);
    fs::create_directories(dataDir);
    engine::Application::setPersistentDataPath(dataDir);
    engine::PlayerPrefs::Open(fs::path(dataDir) / "prefs.json");
    engine::PlayerPrefs::DeleteAll();
    // The game's clock starts at the same moment in every session, so anything that depends on the
    // date behaves alike in each run.
    engine::WallClock::TimePoint start;
    engine::WallClock::ParseLocal("2024-05-01 10:00:00", start);
    engine::WallClock::SetStart(start);
    engine::Application::setPackagePath(packageDir);
    engine::Input::Reset();
    engine::Random::Seed(1);
    MFirstLoadingPanel::setSplashTime(0);
    // The static initializer registers the components once per process, however many sessions are
    // opened.
    static const bool registered = [] {
        framework::RegisterFirstSceneComponents();
        MEntry::RegisterComponent();
        return true;
    }();
    (void)registered;
    if (!impl_->Launch(error) || !impl_->UseTable(levelTable, error)) return false;
    // A turn that ends the level clears the saved level: the scene has handled the turn's end
    // when this runs, since it subscribed first.
    auto scene = Impl::Scene();
    impl_->recycleHandle = scene->GetBallMgrEventProxy()->onRecycledAllBall.Add([this] {
        auto s = Impl::Scene();
        auto saved = Impl::Archive()->GetStageMessageFromJsonUtility();
        if (s && !s->isFailing() && (!saved || saved->_sortIndex == 0)) impl_->turnEndedInWin = true;
    });
    // The bot aims through the ball manager and never touches the screen: without the pointer's
    // raycasts over every panel each frame it plays several times faster.
    for (engine::EventSystem* events : engine::World::FindObjectsOfType<engine::EventSystem>(true))
        events->setEnabled(false);
    impl_->open = true;
    return true;
}

void BotSession::Close() {
    // Makes a second call harmless, such as the destructor's after an explicit Close.
    if (!impl_ || !impl_->open) return;
    impl_->open = false;
    // The game's entry and objects go before the asset bundles, since unloading with true also
    // destroys the assets that live objects may still use.
    if (framework::VEntry::instance()) framework::VEntry::instance()->VDestroy();
    engine::WebRequests::AbortAll();
    engine::World::Reset();
    framework::VLaunchManager::ResetWaiting();
    framework::VLaunchManager::SetArchiveSaveAll(nullptr);
    engine::AssetSystem::Reset();
    for (auto& b : engine::AssetBundle::GetAllLoadedAssetBundles()) b->Unload(true);
    impl_->bundles.clear();
    impl_->levels.clear();
    engine::PlayerPrefs::Open(fs::path());
}

int BotSession::levelCount() const { return static_cast<int>(impl_->levels.size()); }

LevelResult BotSession::Play(int level, const BotSettings& s) {
    LevelResult best;
    int trials = 0;
    long long frames = 0;
    for (int t = 0; t < s.tries; ++t) {
        // Spreads the tries evenly inside one angle step: a step of 6 and 3 tries give offsets of
        // 0, 2 and 4 degrees.
        LevelResult r = PlayOnce(level, s, s.angleStep * float(t) / float(s.tries));
        trials += r.trials;
        frames += r.frames;
        // Only a won game can replace the first one, and only with a higher score if a win is
        // already held. When every try is lost the first game's result and note are returned. The
        // totals are added before this line because r is moved from here.
        if (t == 0 || (r.won && (!best.won || r.score > best.score))) best = std::move(r);
    }
    best.trials = trials;
    best.frames = frames;
    return best;
}

// The plain fields always describe the game with the normal settings; only trials and frames
// include the work of the strong search. Without strong, the strong fields stay at their defaults.
LevelResult BotSession::Play(int level, const BotSettings& s, const BotSettings* strong) {
    LevelResult r = Play(level, s);
    if (!strong) return r;
    const LevelResult st = Play(level, *strong);
    r.strongWon = r.won || st.won;
    // A lost game counts as zero here although its result may carry a score.
    r.strongScore = std::max(r.won ? r.score : 0, st.won ? st.score : 0);
    r.strongStars = r.strongWon ? std::max(r.stars, st.stars) : 0;
    r.trials += st.trials;
    r.frames += st.frames;
    return r;
}

// Plays one whole game from a fresh start. It returns early with a note when the level is not won,
// and sets score only once a turn ends in a win or a loss.
LevelResult BotSession::PlayOnce(int level, const BotSettings& s, float angleOffset) {
    LevelResult r;
    r.level = level;
    if (level < 1 || level > levelCount()) {
        r.note = "no such level";
        return r;
    }
    const auto& row = *impl_->levels[static_cast<size_t>(level - 1)];
    r.key = row.key;
    r.rows = row.maxRows;
    r.balls = row.ballCount;
    r.blocks = row.blockCount;
    {
        // Adds up the numbers by walking the type text and the number text cell by cell in step.
        // Types 1 to 10 count, and type 2 counts double: types 1,2,11 with numbers 5,3,9 give 5 +
        // 6 = 11. Each cell must start with a number, as stoi and stoll throw otherwise.
        std::istringstream types(row.typeConfig), nums(row.numberConfig);
        std::string tl, nl;
        while (std::getline(types, tl) && std::getline(nums, nl)) {
            std::istringstream tc(tl), nc(nl);
            std::string t, n;
            while (std::getline(tc, t, ',') && std::getline(nc, n, ','))
                if (std::stoi(t) >= 1 && std::stoi(t) <= 10) r.numbers += std::stoll(n) * (std::stoi(t) == 2 ? 2 : 1);
        }
    }
    auto scene = Impl::Scene();
    auto archive = Impl::Archive();
    // Every level is played as a player who has reached it plays it.
    if (archive->UnlockedStageCount() < level) archive->UnlockedStageCount(level);
    // Depends on the level alone, so a level draws the same random numbers whichever levels were
    // played before it. It must be set before StartGame, which may already draw from it.
    const uint64_t levelSeed = 0x5bd1e995ull * static_cast<uint64_t>(level);
    engine::Random::Seed(levelSeed);
    engine::Time::setTimeScale(1);
    scene->StartGame(BlockMgrType::stageBlockMgr, row.key);
    for (int i = 0; i < s.settleFrames && !scene->isReady(); ++i) impl_->Frame();
    const std::vector<float> angles = s.Angles(angleOffset);
    if (s.trace) std::fprintf(stderr, "level %d: %zu objects\n", level, engine::World::Get().objects().size());
    for (int turn = 1; turn <= s.maxTurns; ++turn) {
        // Read before any trial, because the trials play on and change the saved state. Every
        // Restore of this turn goes back to these two messages.
        auto blocks = archive->GetStageMessageFromJsonUtility();
        auto balls = archive->GetStageBallsMessageFromJsonUtility();
        if (!blocks || blocks->_sortIndex != level || !balls) {
            r.note = "no saved level state at turn " + std::to_string(turn);
            return r;
        }
        // Shared by all trials of the turn and by the final shot, so angles compete under equal
        // luck and the chosen one can be replayed.
        const uint64_t seed = levelSeed + static_cast<uint64_t>(turn);
        double best = -std::numeric_limits<double>::infinity();
        // The middle angle is played if no trial beats a loss; of the 27 angles from 12 to 168
        // that is 90, which also serves for an empty list.
        float bestAngle = angles.empty() ? 90.f : angles[angles.size() / 2];
        const std::vector<float> opening = {s.openingAngle};
        for (float a : turn <= s.openingTurns ? opening : angles) {
            impl_->Restore(*blocks, *balls, seed);
            const TurnOutcome o = impl_->RunTurn(a, s);
            ++r.trials;
            r.frames += o.frames;
            const double v = impl_->Value(o, s);
            if (s.trace)
                std::fprintf(stderr, "level %d turn %d angle %.0f: %s frames %lld line %d blocks %d numbers %lld balls %d\n",
                             level, turn, a, o.won ? "won" : o.lost ? "lost" : "on", o.frames, o.lowestLine,
                             o.blocks, o.numbers, o.balls);
            // Strictly greater, so the first of equal angles wins, and a lost trial at minus
            // infinity never replaces the default.
            if (v > best) {
                best = v;
                bestAngle = a;
            }
            // Without a score weight no later angle can beat a win. With one, the search goes on
            // for a win that scores more.
            if (o.won && s.weightScore <= 0) break;
        }
        // The last trial left the board in its own end state, so the turn is set up again before
        // the chosen angle is played for real.
        impl_->Restore(*blocks, *balls, seed);
        const TurnOutcome o = impl_->RunTurn(bestAngle, s);
        if (s.trace)
            std::fprintf(stderr, "level %d turn %d played %.0f: %s frames %lld line %d blocks %d numbers %lld\n", level,
                         turn, bestAngle, o.won ? "won" : o.lost ? "lost" : "on", o.frames, o.lowestLine, o.blocks,
                         o.numbers);
        // The real shot counts as well: 27 angles cost 28 trials. Recalls, in contrast, are
        // counted for real shots only.
        ++r.trials;
        r.frames += o.frames;
        r.turns = turn;
        r.recalls += o.recalled;
        if (o.won) {
            r.won = true;
            r.score = scene->blockMgr() ? scene->blockMgr()->presentScore() : 0;
            r.stars =
                StarsOf(r.score, row.bestScore > 0 ? row.bestScore
                                                   : row.blockCount * BaseStageBlockMgr::SCORE_PERBLOCK);
            return r;
        }
        if (o.lost) {
            // If best never rose above minus infinity, every candidate lost; otherwise the shot
            // survived its trial and lost when played.
            r.note = std::isinf(best) && best < 0 ? "every angle loses at turn " + std::to_string(turn)
                                                  : "the chosen shot lost at turn " + std::to_string(turn);
            r.score = scene->blockMgr() ? scene->blockMgr()->presentScore() : 0;
            return r;
        }
    }
    r.note = "still on after " + std::to_string(s.maxTurns) + " turns";
    return r;
}

}  // namespace levelbot
