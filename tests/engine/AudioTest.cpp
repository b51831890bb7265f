/*
 * Checks clips and sources through their public calls, on sounds built in memory as WAV bytes. The
 * fixture gives each parameterised test a fresh source holding a half-second clip, once with the
 * device open and once with it closed, and the same expectations must hold both ways. Tests move
 * playback by stepping the engine clock with Time::BeginFrame and then read isPlaying() and
 * time(). The audio device, clock and world are global state, so the fixture resets them around
 * each test, while the two plain tests at the end open and close the device themselves.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/audio/Audio.h"
#include "engine/core/World.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"

using engine::Audio;
using engine::AudioClip;
using engine::AudioSource;
using engine::LogCapture;
using engine::LogLevel;
using engine::Time;

namespace {

// A mono 16-bit PCM WAV of a quiet tone.
std::string MakeWav(float seconds, int rate = 22050) {
    // The count is cut to whole samples, so a clip can be slightly shorter than asked: 0.05 s at
    // 22050 Hz is 1102 samples, about 0.04998 s. The length checks therefore allow a tolerance.
    const auto samples = static_cast<std::uint32_t>(seconds * static_cast<float>(rate));
    std::string out;
    // WAV numbers are little-endian whatever the host: 22050 (0x5622) goes out as 22 56 00 00.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
    };
    out += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36, plus two bytes per sample.
    u32(36 + samples * 2);
    out += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(samples * 2);
    // The phase steps by 0.05 radians per sample, so the pitch follows the rate, about 175 Hz at
    // 22050. Negative values go through int16_t to keep their two's complement bits.
    for (std::uint32_t i = 0; i < samples; ++i)
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(3000 * std::sin(i * 0.05))));
    return out;
}

// Tests never make real sound: the silent driver unless the run names another.
void UseSilentDriver() { ::setenv("SDL_AUDIODRIVER", "dummy", 0); }

// Waits (in real time, bounded) for the mixer to finish what it plays.
bool EventuallyStops(const AudioSource& s) {
    // The result is read again after the loop, so running out of time comes back as false and
    // fails the caller's check instead of hanging the run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (s.isPlaying() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return !s.isPlaying();
}

class AudioTest : public ::testing::TestWithParam<bool> {
  protected:
    // The parameter: with the (silent) device open, or with no device at all.
    bool device() const { return GetParam(); }
    // A failed ASSERT here skips the test body, but TearDown still runs, so it must cope with a
    // clip_ that was never set.
    void SetUp() override {
        Time::Reset();
        UseSilentDriver();
        if (device()) {
            ASSERT_TRUE(Audio::Open());
        } else {
            Audio::Close();
        }
        source_ = engine::GameObject::Create("speaker")->AddComponent<AudioSource>();
        clip_ = AudioClip::LoadFromMemory(MakeWav(0.5f), "tone");
        ASSERT_NE(clip_, nullptr);
        source_->setClip(clip_);
    }
    // The world goes first, then the clip, then the device, so nothing that plays outlives what it
    // plays from. source_ is a plain pointer that is not touched here, because a test may already
    // have destroyed its object.
    void TearDown() override {
        engine::World::Reset();
        clip_.reset();
        Audio::Close();
        Time::Reset();
    }
    AudioSource* source_ = nullptr;
    std::shared_ptr<AudioClip> clip_;
};

TEST_P(AudioTest, ClipLengthComesFromTheSound) {
    EXPECT_NEAR(clip_->length(), 0.5f, 0.005f);
    EXPECT_EQ(clip_->name(), "tone");
    const auto file =
        std::filesystem::temp_directory_path() / ("audio_test_" + std::to_string(::getpid()) + ".wav");
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(file, std::ios::binary) << MakeWav(0.25f, 44100);
    auto fromFile = AudioClip::LoadFromFile(file);
    std::filesystem::remove(file);
    ASSERT_NE(fromFile, nullptr);
    EXPECT_NEAR(fromFile->length(), 0.25f, 0.005f);

    // Capture starts after the good loads; each of the three bad ones must return null and log
    // exactly one warning.
    LogCapture log;
    EXPECT_EQ(AudioClip::LoadFromMemory("not a sound at all", "junk"), nullptr);
    EXPECT_EQ(AudioClip::LoadFromMemory("", "empty"), nullptr);
    EXPECT_EQ(AudioClip::LoadFromFile("/nonexistent/x.wav"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning), 3);
}

TEST_P(AudioTest, PlayPauseUnpauseStop) {
    EXPECT_FALSE(source_->isPlaying());
    source_->Play();
    EXPECT_TRUE(source_->isPlaying());
    Time::BeginFrame(0.1f);
    EXPECT_NEAR(source_->time(), 0.1f, 1e-4f);

    source_->Pause();
    EXPECT_FALSE(source_->isPlaying());
    Time::BeginFrame(0.2f);
    EXPECT_NEAR(source_->time(), 0.1f, 1e-4f) << "a paused sound keeps its place";
    source_->UnPause();
    EXPECT_TRUE(source_->isPlaying());
    Time::BeginFrame(0.05f);
    EXPECT_NEAR(source_->time(), 0.15f, 1e-4f);

    // Unlike Pause, Stop gives up the position, here 0.15 s, and leaves UnPause nothing to resume.
    source_->Stop();
    EXPECT_FALSE(source_->isPlaying());
    EXPECT_EQ(source_->time(), 0.f);
    source_->UnPause();
    EXPECT_FALSE(source_->isPlaying()) << "a stopped sound is not resumed";

    // Play restarts from the beginning, also while playing.
    source_->Play();
    Time::BeginFrame(0.2f);
    source_->Play();
    EXPECT_NEAR(source_->time(), 0.f, 1e-4f);
    EXPECT_TRUE(source_->isPlaying());
}

TEST_P(AudioTest, SoundEndsUnlessLooped) {
    auto blip = AudioClip::LoadFromMemory(MakeWav(0.05f), "blip");
    ASSERT_NE(blip, nullptr);
    source_->setClip(blip);
    source_->setLoop(true);
    source_->Play();
    // 0.12 s is two whole passes of the 0.05 s clip plus 0.02 s.
    Time::BeginFrame(0.12f);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // three lengths of real playing
    EXPECT_TRUE(source_->isPlaying());
    EXPECT_NEAR(source_->time(), 0.02f, 2e-3f) << "time wraps at the clip's length";

    source_->setLoop(false);
    Time::BeginFrame(0.1f);
    EXPECT_TRUE(EventuallyStops(*source_));
    EXPECT_EQ(source_->time(), 0.f);
}

// What the game sees of a sound follows the engine clock, never how fast the device's thread
// plays it: headless frames run faster than real time, and a drawn frame is slower.
TEST_P(AudioTest, ASoundEndsByTheEngineClockHoweverFastTheDevicePlays) {
    auto blip = AudioClip::LoadFromMemory(MakeWav(0.05f), "blip");
    ASSERT_NE(blip, nullptr);
    source_->setClip(blip);
    source_->Play();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // played out, the clock stood still
    EXPECT_TRUE(source_->isPlaying());
    Time::BeginFrame(0.06f);
    EXPECT_FALSE(source_->isPlaying());

    source_->Play();
    // The opposite case to the one above: the clock passes the end with almost no real time gone.
    Time::BeginFrame(0.06f);  // over by the clock before the device could have played it
    EXPECT_FALSE(source_->isPlaying());
}

TEST_P(AudioTest, SeekMovesThePosition) {
    source_->Play();
    source_->setTime(0.3f);
    EXPECT_TRUE(source_->isPlaying());
    EXPECT_NEAR(source_->time(), 0.3f, 1e-4f);
    // Far past the 0.5 s clip; only the upper bound is checked, not the exact place it lands.
    source_->setTime(9.f);
    EXPECT_LE(source_->time(), clip_->length());
    source_->Stop();
    source_->setTime(0.2f);
    source_->Play();
    EXPECT_NEAR(source_->time(), 0.2f, 1e-4f) << "a stopped source starts where it was set";
}

TEST_P(AudioTest, VolumeIsClamped) {
    // NaN compares false with both bounds, so a clamp made of comparisons alone could let it
    // through; it must come out as 0.
    const std::pair<float, float> cases[] = {{1.5f, 1.f}, {-0.2f, 0.f}, {0.3f, 0.3f}, {NAN, 0.f}, {1.f, 1.f}};
    source_->Play();
    for (auto [in, out] : cases) {
        source_->setVolume(in);
        EXPECT_FLOAT_EQ(source_->volume(), out) << in;
    }
}

TEST_P(AudioTest, SwitchedOffSourceIsSilent) {
    source_->Play();
    source_->setEnabled(false);
    EXPECT_FALSE(source_->isPlaying());
    LogCapture log;
    source_->Play();
    EXPECT_FALSE(source_->isPlaying());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "switched-off"));
    source_->setEnabled(true);
    source_->Play();
    EXPECT_TRUE(source_->isPlaying());
    // Deactivating the object must stop the sound just as disabling the component does.
    source_->gameObject()->SetActive(false);
    EXPECT_FALSE(source_->isPlaying());
}

TEST_P(AudioTest, ClipsAndSourcesGoWhilePlaying) {
    auto shot = AudioClip::LoadFromMemory(MakeWav(0.3f), "shot");
    ASSERT_NE(shot, nullptr);
    source_->PlayOneShot(shot, 0.5f);
    source_->Play();
    shot.reset();  // the one-shot's clip goes first
    // The test keeps no pointer of its own to this clip, yet the source must still be able to play
    // it.
    source_->setClip(AudioClip::LoadFromMemory(MakeWav(0.2f), "other"));
    EXPECT_FALSE(source_->isPlaying()) << "a new clip stops the old one";
    source_->Play();
    EXPECT_TRUE(source_->isPlaying());
    // Destroyed in the middle of playing; source_ dangles from here on and must not be used.
    engine::World::DestroyImmediate(source_->gameObject());
    clip_.reset();
}

// Runs every TEST_P above twice, with the names ending in Dummy or None.
INSTANTIATE_TEST_SUITE_P(Device, AudioTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Dummy" : "None"; });

// The game's music is OGG: with a device it must decode, eight seconds of it.
TEST(AudioDeviceTest, TheMusicDecodesWithADevice) {
    UseSilentDriver();
    ASSERT_TRUE(Audio::Open());
    LogCapture log;
    auto music = AudioClip::LoadFromFile(std::filesystem::path(BOUNCE_BINARY_DIR) / "art_gen/audio/music_loop.ogg");
    ASSERT_NE(music, nullptr);
    EXPECT_NEAR(music->length(), 8.f, 0.05f);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    // Released before the device closes, the same order as in the fixture's TearDown.
    music.reset();
    Audio::Close();
}

TEST(AudioDeviceTest, NoDeviceIsNoFailure) {
    UseSilentDriver();
    const char* before = ::getenv("SDL_AUDIODRIVER");
    // Copied because a later setenv may invalidate the pointer from getenv; afterwards `before`
    // only tells whether the variable was set.
    const std::string saved = before ? before : "";
    ::setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    LogCapture log;
    EXPECT_FALSE(Audio::Open());
    EXPECT_FALSE(Audio::isOpen());
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    if (before) {
        ::setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    } else {
        ::unsetenv("SDL_AUDIODRIVER");
    }
    // An earlier failed Open must not stop a later one from succeeding.
    EXPECT_TRUE(Audio::Open());
    EXPECT_TRUE(Audio::Open()) << "opening again is harmless";
    Audio::Close();
}

}  // namespace
