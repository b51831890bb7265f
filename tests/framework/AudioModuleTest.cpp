/*
 * Checks sound playback without a sound device, using a small table of sound rows and silent clips
 * that a fake asset source delivers on demand. Play looks up a row, picks or creates a unit and
 * asks the audio pool for its clip. The unit stays loading until Arrive delivers the clip and a
 * frame hands it over. Fades, stopping and recycling then advance with the entry's update, so the
 * frame lengths in the tests decide the expected volumes. The table has to be loaded before
 * anything can play, which SetUp does.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "PoolTestSource.h"
#include "engine/audio/Audio.h"
#include "engine/core/World.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/core/V.h"
#include "framework/core/VEntry.h"
#include "framework/core/VPoolModule.h"
#include "framework/core/VPools.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VAudioModule.h"
#include "framework/ui_data/VSheetDataPool.h"

namespace fs = std::filesystem;
using namespace framework;
using engine::LogCapture;
using engine::LogLevel;
using engine::PlayerPrefs;
using engine::Time;

namespace {

const std::string kTablePath = "bundle_resources/assets/tables/audiosheetdata.csv";

// A silent 16-bit mono WAV of that length: without a sound device only its length matters.
std::shared_ptr<engine::AudioClip> Clip(float seconds, const std::string& name) {
    // A low rate keeps the data small: one second takes 8000 samples, or 16,000 bytes.
    const uint32_t rate = 8000;
    const uint32_t samples = static_cast<uint32_t>(seconds * rate);
    const uint32_t data = samples * 2;
    std::string wav;
    auto u32 = [&](uint32_t v) {
        // WAV numbers are little-endian, so the lowest byte goes first whatever the host's byte
        // order.
        for (int i = 0; i < 4; ++i) wav.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](uint16_t v) {
        wav.push_back(static_cast<char>(v & 0xFF));
        wav.push_back(static_cast<char>(v >> 8));
    };
    wav += "RIFF";
    // The size field counts what follows it: 4 bytes for the WAVE tag, 24 for the format chunk and
    // 8 for the data header, plus the samples.
    u32(36 + data);
    wav += "WAVEfmt ";
    u32(16);
    // Format 1 is uncompressed PCM, and the next 1 is the channel count. The later values must
    // agree with them: 2 bytes per sample frame and 16 bits per sample.
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav += "data";
    u32(data);
    wav.append(data, '\0');
    return engine::AudioClip::LoadFromMemory(wav, name);
}

struct Row {
    int key;
    // 0 plays on the single music unit and 1 on effect units. 2 shares the music unit but follows
    // the effect volume.
    int soundType;
    // For effects the first entry limits how many units may play the row at the same time.
    std::vector<std::string> typeParams;
    float fadeIn, fadeOut, volume;
    // For the loop count, -1 stands for the longest looping and 0 becomes a single play. A random
    // value of 0 never plays, while 10000 does so each time.
    int loopCount, random;
};

std::string PathOf(int key) { return "bundle_resources/assets/audio/sound_" + std::to_string(key) + ".wav"; }

// The rows the tests play: effects with limits 1, 2, 1 (not a number) and 1 (no parameter),
// two music rows, a row that never plays and a row of a third kind.
const std::vector<Row> kRows = {
    {101, 1, {"1"}, 0, 0, 0.5f, 1, 10000},    {102, 1, {"2"}, 0, 0, 1, 1, 10000},
    {103, 1, {"x"}, 0, 0, 1, 1, 10000},       {104, 1, {}, 0, 0, 1, 1, 10000},
    {201, 0, {}, 1, 1, 0.5f, -1, 10000},      {202, 0, {}, 0, 0, 1, 3, 10000},
    {301, 1, {"1"}, 0, 0, 1, 1, 0},           {401, 2, {}, 0, 0, 0.8f, 0, 10000},
    {501, 1, {"1"}, 0.2f, 0.2f, 1, 2, 10000}, {601, 1, {"1"}, 0, 0, 1, 20000, 10000},
};

struct AudioEntry : VEntry {
    ENGINE_TYPE(AudioEntry, VEntry)
  public:
    void Initialize() override { VEntry::Initialize(); }

  protected:
    // Audio units borrow their clips from a pool kept by the pool module, so the entry needs both
    // modules.
    void AddAllModules() override {
        AddModule(std::make_shared<VPoolModule>());
        AddModule(std::make_shared<VAudioModule>());
    }
};

class AudioModuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Time::Reset();
        dir_ = fs::temp_directory_path() / ("audio_module_test_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Opened before the entry creates its audio module, because that module's volumes come
        // from this store.
        PlayerPrefs::Open(dir_ / "prefs.json");
        savedPackage_ = engine::Application::packagePath();
        engine::Application::setPackagePath(dir_.string());

        entryObject_ = engine::GameObject::Create("entry");
        entry_ = entryObject_->AddComponent<AudioEntry>();
        entry_->Initialize();
        pools_ = entry_->GetModule<VPoolModule>();
        ASSERT_TRUE(pools_);
        // Added only when the entry has not brought a sheet pool of its own, so there is never a
        // second one.
        if (!pools_->GetPool<VSheetDataPool>()) pools_->AddLogic(std::make_shared<VSheetDataPool>(), true);
        audioPool_ = pools_->GetPool<VAudioPool>();
        ASSERT_TRUE(audioPool_);
        audio_ = V::AudioModule();
        ASSERT_TRUE(audio_);

        auto sheet = std::make_shared<AudioSheetData>();
        sheet->setName("audiosheetdata");
        // Rows are built anew for every test because playing changes them: loop counts and fade
        // times are written back into the row.
        for (const Row& r : kRows) {
            auto row = std::make_shared<AudioRowData>();
            row->key = r.key;
            row->soundType = static_cast<uint8_t>(r.soundType);
            row->typeParams = r.typeParams;
            row->fadeInTime = r.fadeIn;
            row->fadeOutTime = r.fadeOut;
            row->volume = r.volume;
            row->loopCount = r.loopCount;
            row->random = r.random;
            row->path = PathOf(r.key);
            sheet->mutableRows().push_back(row);
        }
        // The table is asked for first, then delivered, and the frame that follows hands it over.
        // Until then no key can be found.
        pools_->GetPool<VSheetDataPool>()->GetAsset(kTablePath, nullptr);
        ASSERT_TRUE(scope_.source->Deliver(kTablePath, sheet));
        Frame();
    }
    void TearDown() override {
        engine::World::Reset();
        PlayerPrefs::Open(fs::path());
        engine::Application::setPackagePath(savedPackage_);
        fs::remove_all(dir_);
    }

    void Frame(float dt = 0.02f) {
        // Time has to advance before the update, which moves the units on by this frame's length.
        Time::BeginFrame(dt);
        entry_->Update();
    }
    void Frames(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }
    // Lets the clip of a row arrive and be handed over by the pool's next update.
    void Arrive(int key, float seconds = 1.0f) {
        ASSERT_TRUE(scope_.source->Deliver(PathOf(key), Clip(seconds, "sound_" + std::to_string(key))));
        // This frame already counts as playing time, so a clip is 0.02 s in when Arrive returns.
        Frame();
    }
    // Gives the live row, including changes made by playing. The key must be in the table, since
    // the result is used without a null check.
    AudioRowData& RowOf(int key) { return *VSheetDataPool::SheetData<AudioSheetData>()->GetRowData(key); }

    // Declared first, so it is built before the pools that load through it and destroyed after
    // them.
    FakeSourceScope scope_;
    fs::path dir_;
    std::string savedPackage_;
    std::shared_ptr<engine::GameObject> entryObject_;
    AudioEntry* entry_ = nullptr;
    std::shared_ptr<VPoolModule> pools_;
    std::shared_ptr<VAudioPool> audioPool_;
    std::shared_ptr<VAudioModule> audio_;
};

// ---- volumes ----

TEST_F(AudioModuleTest, VolumesAreClampedStoredAtOnceAndReadBackByTheNextModule) {
    struct Case {
        const char* label;
        // Setter and getter share one name; the types of these two pointers select the right
        // overload.
        void (VAudioModule::*set)(float);
        float (VAudioModule::*get)() const;
        const char* key;
        float value, stored;
    };
    const Case cases[] = {
        {"music above 1", &VAudioModule::music_volume, &VAudioModule::music_volume, "Music_volume", 1.5f,
         1.0f},
        {"music below 0", &VAudioModule::music_volume, &VAudioModule::music_volume, "Music_volume", -0.5f,
         0.0f},
        {"effect inside", &VAudioModule::effect_volume, &VAudioModule::effect_volume, "Effect_volume", 0.25f,
         0.25f},
        {"global inside", &VAudioModule::golbalVolume, &VAudioModule::golbalVolume, "Global_volume", 0.5f,
         0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The case's value must differ from the current one or nothing is written, so 0.75 is set
        // in between. Without it, 1.5 clamped to 1 would equal the default and leave the key
        // missing.
        PlayerPrefs::DeleteAll();
        ((*audio_).*c.set)(0.75f);
        ((*audio_).*c.set)(c.value);
        EXPECT_FLOAT_EQ(((*audio_).*c.get)(), c.stored);
        // Written to the file at once: a fresh load of the store has it.
        ASSERT_TRUE(PlayerPrefs::Open(dir_ / "prefs.json"));
        // The fallback of -1 lies outside the clamped range, so a missing key cannot pass for a
        // stored volume.
        EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(c.key, -1), c.stored);
        VAudioModule next;
        EXPECT_FLOAT_EQ(((next).*c.get)(), c.stored);
    }
}

TEST_F(AudioModuleTest, SettingTheCurrentVolumeWritesNothingAndMissingKeysReadAsOne) {
    // Nothing is stored yet, so these are the defaults.
    VAudioModule fresh;
    EXPECT_FLOAT_EQ(fresh.golbalVolume(), 1);
    EXPECT_FLOAT_EQ(fresh.music_volume(), 1);
    EXPECT_FLOAT_EQ(fresh.effect_volume(), 1);
    audio_->music_volume(0.5f);
    PlayerPrefs::SetFloat("Music_volume", 0.9f);  // changed behind the module's back
    audio_->music_volume(0.5f);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("Music_volume"), 0.9f) << "an unchanged value is not written";
}

TEST_F(AudioModuleTest, TargetVolumeFollowsTheRowKindAndReachesAPlayingSoundNextFrame) {
    audio_->golbalVolume(0.5f);
    audio_->music_volume(0.4f);
    audio_->effect_volume(0.8f);
    struct Case {
        int key;
        float target;
    };
    // Row volume x global x (music for kind 0, effect otherwise).
    const Case cases[] = {{202, 1 * 0.5f * 0.4f}, {101, 0.5f * 0.5f * 0.8f}, {401, 0.8f * 0.5f * 0.8f}};
    // The expected targets are 0.2, 0.2 and 0.32. They are known as soon as Play returns, before
    // any clip has arrived.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        VAudioPtr unit = audio_->Play(c.key);
        ASSERT_TRUE(unit);
        EXPECT_FLOAT_EQ(unit->targetVolume(), c.target);
    }
    EXPECT_EQ(audio_->currentMusic(), audio_->Play(401)) << "a third kind plays on the music unit";

    VAudioPtr effect = audio_->Play(102);
    Arrive(102);
    Frame();
    ASSERT_EQ(effect->state(), EAudioState::Playing);
    audio_->effect_volume(0.2f);
    Frame();
    // 1 x 0.5 x 0.2 gives 0.1. The new volume needs a frame to reach a sound that is already
    // playing.
    EXPECT_FLOAT_EQ(effect->sources()->volume(), 1 * 0.5f * 0.2f);
}

// ---- playing ----

TEST_F(AudioModuleTest, PlayingAKeyWithoutRowLogsAndDoesNothing) {
    LogCapture log;
    EXPECT_FALSE(audio_->Play(999999));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "999999"));
    EXPECT_FALSE(audio_->currentMusic());
    EXPECT_TRUE(audio_->idleAudioUnits().empty());
    EXPECT_TRUE(scope_.source->pending.empty()) << "nothing loads";
    // Stopping or cleaning an unknown key must have no effect, and the frame after it must still
    // run.
    audio_->Stop(999999, false);
    audio_->Clean(999999, false);
    Frame();
}

TEST_F(AudioModuleTest, EffectRowsPlayOnUpToTheirUnitLimit) {
    struct Case {
        int key;
        int limit;
    };
    const Case cases[] = {{101, 1}, {102, 2}, {103, 1}, {104, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        for (int i = 0; i < c.limit; ++i) EXPECT_TRUE(audio_->Play(c.key)) << "unit " << i;
        // Every unit is still loading, so none can be resumed or restarted.
        EXPECT_FALSE(audio_->Play(c.key));
        // The refused request must not leave an extra unit behind.
        EXPECT_EQ(static_cast<int>(audio_->EffectUnits(c.key).size()), c.limit);
    }
}

TEST_F(AudioModuleTest, ABusyEffectAtItsLimitIsNotRestartedButAReadyOneIs) {
    VAudioPtr unit = audio_->Play(101);
    Arrive(101);
    ASSERT_EQ(unit->state(), EAudioState::Playing);
    // With the arrival frame that makes about 0.12 s, well inside the one-second clip and clear of
    // the 0.05 checked below.
    Frames(5);
    const float played = unit->sources()->time();
    EXPECT_GT(played, 0.05f);
    EXPECT_FALSE(audio_->Play(101));
    EXPECT_FLOAT_EQ(unit->sources()->time(), played) << "not restarted";

    audio_->Pause(101, false);
    EXPECT_EQ(unit->state(), EAudioState::Pausing);
    // The row allows one unit, so the request can be met only by waking the paused one.
    EXPECT_EQ(audio_->Play(101), unit) << "a pausing unit is resumed";
    EXPECT_EQ(unit->state(), EAudioState::Playing);
}

TEST_F(AudioModuleTest, PlayChanceDecidesWhetherTheClipIsEvenAskedFor) {
    VAudioPtr never = audio_->Play(301);
    // Play still returns a unit when the chance fails. It sleeps from the start, so a non-null
    // result does not mean that something will be heard.
    ASSERT_TRUE(never);
    EXPECT_EQ(never->state(), EAudioState::Sleeping);
    EXPECT_EQ(scope_.source->Waiting(PathOf(301)), 0);
    VAudioPtr always = audio_->Play(101);
    EXPECT_EQ(always->state(), EAudioState::Loading);
    EXPECT_EQ(scope_.source->Waiting(PathOf(101)), 1);
    Frame();
    EXPECT_TRUE(audio_->EffectUnits(301).empty()) << "the sleeping unit is recycled at the next update";
    ASSERT_EQ(audio_->idleAudioUnits().size(), 1u);
    EXPECT_EQ(audio_->idleAudioUnits().front(), never);
}

TEST_F(AudioModuleTest, LoopCountsAreNormalisedInTheRowAndDecideLooping) {
    struct Case {
        int key;
        int loops;
        bool looping;
    };
    // Counts become 9999 when they are negative or above that, and 0 becomes 1: -1 and 20000 both
    // end as 9999, while 3 stays. Only more than one play makes the source loop.
    const Case cases[] = {
        {201, 9999, true}, {401, 1, false}, {202, 3, true}, {601, 9999, true}, {101, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        VAudioPtr unit = audio_->Play(c.key);
        ASSERT_TRUE(unit);
        EXPECT_EQ(RowOf(c.key).loopCount, c.loops);
        EXPECT_EQ(unit->sources()->loop(), c.looping);
    }
}

TEST_F(AudioModuleTest, ShortClipsHalveTheirFadesAndFadeInAndOut) {
    VAudioPtr unit = audio_->Play(501);  // fades 0.2 + 0.2, two loops
    Arrive(501, 0.3f);
    // The fades add up to 0.4 s but the clip lasts 0.3 s, so each is cut to half the clip. The
    // shorter times are written into the row.
    EXPECT_FLOAT_EQ(RowOf(501).fadeInTime, 0.15f);
    EXPECT_FLOAT_EQ(RowOf(501).fadeOutTime, 0.15f);
    ASSERT_EQ(unit->state(), EAudioState::Playing);
    // The position is now 0.075 s of a 0.15 s fade, hence half volume. The next steps reach 0.375
    // s, between the fades, and 0.525 s of the 0.6 s that two loops take.
    Frame(0.055f);  // with the arrival frame's 0.02, half the fade in
    EXPECT_NEAR(unit->sources()->volume(), 0.5f, 1e-3f);
    Frame(0.3f);  // in the middle
    EXPECT_NEAR(unit->sources()->volume(), 1.0f, 1e-3f);
    Frame(0.15f);  // 0.075 before the end of both loops
    EXPECT_NEAR(unit->sources()->volume(), 0.5f, 1e-3f);
    // At 0.625 s both loops are over. The unit first passes through an inner sleeping state and
    // becomes reusable some frames later.
    Frame(0.1f);
    EXPECT_EQ(unit->state(), EAudioState::InsideSleeping);
    for (int i = 0; i < 60 && unit->state() != EAudioState::Sleeping; ++i) Frame();
    EXPECT_EQ(unit->state(), EAudioState::Sleeping);
    Frame();
    ASSERT_EQ(audio_->idleAudioUnits().size(), 1u);
    EXPECT_EQ(audio_->idleAudioUnits().front(), unit);
    EXPECT_EQ(audioPool_->GetAssetUseCount(PathOf(501)), 0) << "the clip went back to the pool";
    EXPECT_EQ(audio_->Play(102), unit) << "the idle unit is reused";
}

TEST_F(AudioModuleTest, PausingFadesByHalvesThenPausesAndResumeReturnsToTarget) {
    VAudioPtr unit = audio_->Play(102);
    Arrive(102);
    Frame();
    ASSERT_FLOAT_EQ(unit->sources()->volume(), 1.0f);
    audio_->Pause(102, false);
    Frame();
    EXPECT_FLOAT_EQ(unit->sources()->volume(), 0.5f);
    Frame();
    EXPECT_FLOAT_EQ(unit->sources()->volume(), 0.25f);
    // Twelve halvings in all leave about 0.00024, below the 0.001 at which the source is really
    // paused.
    Frames(10);
    EXPECT_LE(unit->sources()->volume(), 0.001f);
    EXPECT_FALSE(unit->sources()->isPlaying()) << "paused once silent";
    EXPECT_EQ(unit->state(), EAudioState::Pausing);
    audio_->Resume(102, false);
    EXPECT_TRUE(unit->sources()->isPlaying());
    Frame();
    // Fading out takes several halvings, but resuming jumps back to the target within one frame.
    EXPECT_FLOAT_EQ(unit->sources()->volume(), 1.0f);
}

TEST_F(AudioModuleTest, StopWithExceptSparesOneRowAndCleanRecyclesAtOnce) {
    VAudioPtr a = audio_->Play(101);
    VAudioPtr b = audio_->Play(102);
    Arrive(101);
    Arrive(102);
    // With true as second argument the key is the one to spare, and everything else stops. With
    // false only the key itself is meant.
    audio_->Stop(101, true);
    EXPECT_EQ(a->state(), EAudioState::Playing);
    // Stopping takes time to fade, so the unit is not free yet. Clean below skips that and returns
    // unit and clip without a frame.
    EXPECT_EQ(b->state(), EAudioState::Stoping);
    audio_->Clean(101, false);
    EXPECT_EQ(a->state(), EAudioState::Sleeping);
    EXPECT_TRUE(audio_->EffectUnits(101).empty());
    EXPECT_EQ(audioPool_->GetAssetUseCount(PathOf(101)), 0);
    ASSERT_EQ(audio_->idleAudioUnits().size(), 1u);
    EXPECT_EQ(audio_->idleAudioUnits().front(), a);
}

// ---- music ----

TEST_F(AudioModuleTest, SwitchingMusicWhileTheFirstClipLoadsStillPlaysTheSecond) {
    VAudioPtr music = audio_->Play(201);
    ASSERT_EQ(music->state(), EAudioState::Loading);
    EXPECT_EQ(audio_->Play(202), music) << "one music unit";
    Arrive(201);  // the first clip arrives late and goes straight back
    EXPECT_EQ(audioPool_->GetAssetUseCount(PathOf(201)), 0);
    // The late clip belongs to a row that is no longer wanted, so it must not start the unit.
    EXPECT_EQ(music->state(), EAudioState::Loading);
    Arrive(202);
    EXPECT_EQ(music->state(), EAudioState::Playing);
    EXPECT_TRUE(music->sources()->isPlaying());
    EXPECT_EQ(music->sources()->clip()->name(), "sound_202");
}

TEST_F(AudioModuleTest, PlayingTheCurrentMusicRestartsItAndAnotherReleasesTheOldClip) {
    VAudioPtr music = audio_->Play(202);
    // A two-second clip, so that 20 frames, about 0.4 s, stay within the first loop and the reset
    // to zero is plain to see.
    Arrive(202, 2.0f);
    Frames(20);
    ASSERT_GT(music->sources()->time(), 0.3f);
    EXPECT_EQ(audio_->Play(202), music);
    EXPECT_NEAR(music->sources()->time(), 0.0f, 1e-4f) << "restarted from the beginning";

    EXPECT_EQ(audio_->Play(201), music);
    // The old clip is returned during the Play call itself; no frame has run since.
    EXPECT_EQ(audioPool_->GetAssetUseCount(PathOf(202)), 0) << "old clip given back";
    EXPECT_EQ(music->state(), EAudioState::Loading);
    EXPECT_EQ(scope_.source->Waiting(PathOf(201)), 1);
}

TEST_F(AudioModuleTest, ASleepingMusicUnitIsDroppedWithItsOutput) {
    VAudioPtr music = audio_->Play(202);
    Arrive(202);
    audio_->Stop(202, false);
    // Stopping fades out first. The limit of 60 frames ends the loop if the unit never falls
    // asleep, and the next check then fails.
    for (int i = 0; i < 60 && audio_->currentMusic(); ++i) Frame();
    EXPECT_FALSE(audio_->currentMusic());
    EXPECT_TRUE(music->isDestroyed());
    // Destroyed components are removed only by this flush, so the count would be too early without
    // it.
    engine::World::Get().FlushDestroyed();
    EXPECT_EQ(entryObject_->GetComponents<engine::AudioSource>().size(), 0u);
    VAudioPtr next = audio_->Play(202);
    // The test still holds the old unit, so a new one cannot reuse its address and the comparison
    // is reliable.
    EXPECT_NE(next, music) << "the next request makes a new unit";
}

TEST_F(AudioModuleTest, DestroyGivesEveryClipBackAndRemovesEveryOutput) {
    audio_->Play(101);
    audio_->Play(102);
    audio_->Play(202);
    Arrive(101);
    Arrive(102);
    Arrive(202);
    // Called with two effects and the music playing, so clips in use have to be returned as well,
    // not only those of idle units.
    audio_->DoDestroy();
    for (int key : {101, 102, 202}) EXPECT_EQ(audioPool_->GetAssetUseCount(PathOf(key)), 0) << key;
    engine::World::Get().FlushDestroyed();
    EXPECT_EQ(entryObject_->GetComponents<engine::AudioSource>().size(), 0u);
    EXPECT_FALSE(audio_->Play(101)) << "a destroyed module plays nothing";
}

}  // namespace
