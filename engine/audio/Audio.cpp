#include "engine/audio/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string_view>

#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"

namespace engine {
namespace {

constexpr int kFrequency = 44100;
constexpr int kFirstChannels = 32;
constexpr int kMaxChannels = 256;
// Samples per device buffer. Closing a device waits out two of them, so the silent driver of
// headless runs and tests, which no one hears, takes short ones.
constexpr int kBuffer = 1024;
constexpr int kSilentBuffer = 128;

bool SilentDriver() {
    const char* driver = SDL_GetCurrentAudioDriver();
    return driver && std::string_view(driver) == "dummy";
}

struct Device {
    bool open = false;
    std::vector<const AudioSource*> owners;  // who started the sound on each channel
};
Device& D() {
    static Device* d = new Device();  // never destroyed: sources may go during static teardown
    return *d;
}

int BytesPerSecond() {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&freq, &format, &channels)) return 0;
    return freq * channels * (SDL_AUDIO_BITSIZE(format) / 8);
}

int MixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME)); }

}  // namespace

// ---- Audio ----

bool Audio::Open() {
    Device& d = D();
    if (d.open) return true;
    const char* failure = nullptr;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        failure = "no audio driver";
    } else if (Mix_OpenAudio(kFrequency, AUDIO_S16SYS, 2, SilentDriver() ? kSilentBuffer : kBuffer) != 0) {
        failure = "cannot open the audio device";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (failure) {
        Log::Warning(std::string("Audio: ") + failure + " (" + SDL_GetError() + "); sound is off");
        return false;
    }
    Mix_Init(MIX_INIT_OGG);  // WAV needs no decoder; without OGG support such clips fail to load
    Mix_AllocateChannels(kFirstChannels);
    d.owners.assign(kFirstChannels, nullptr);
    d.open = true;
    Log::Info(std::string("Audio: device open (") + SDL_GetCurrentAudioDriver() + ")");
    return true;
}

void Audio::Close() {
    Device& d = D();
    if (!d.open) return;
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    d.owners.clear();
    d.open = false;
}

bool Audio::isOpen() { return D().open; }

int Audio::Play(Mix_Chunk* chunk, int loops, const AudioSource* owner) {
    Device& d = D();
    if (!d.open || chunk == nullptr) return -1;
    int channel = Mix_PlayChannel(-1, chunk, loops);
    if (channel < 0 && static_cast<int>(d.owners.size()) < kMaxChannels) {
        const int more = static_cast<int>(d.owners.size()) * 2;
        Mix_AllocateChannels(more);
        d.owners.resize(more, nullptr);
        channel = Mix_PlayChannel(-1, chunk, loops);
    }
    if (channel < 0) return -1;
    d.owners[channel] = owner;
    return channel;
}

bool Audio::Owns(int channel, const AudioSource* owner) {
    Device& d = D();
    return d.open && channel >= 0 && channel < static_cast<int>(d.owners.size()) &&
           d.owners[channel] == owner && Mix_Playing(channel);
}

void Audio::Release(int channel, const AudioSource* owner) {
    Device& d = D();
    if (!d.open || channel < 0 || channel >= static_cast<int>(d.owners.size()) || d.owners[channel] != owner)
        return;
    Mix_HaltChannel(channel);
    d.owners[channel] = nullptr;
}

void Audio::ReleaseAll(const AudioSource* owner) {
    Device& d = D();
    for (int c = 0; c < static_cast<int>(d.owners.size()); ++c) Release(c, owner);
}

// ---- AudioClip ----

std::shared_ptr<AudioClip> AudioClip::LoadFromMemory(std::string_view bytes, std::string name) {
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->setName(name);
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (Audio::isOpen()) {
        clip->chunk_ = Mix_LoadWAV_RW(rw, 1);
        const int bps = BytesPerSecond();
        if (clip->chunk_ && bps > 0)
            clip->length_ = static_cast<float>(clip->chunk_->alen) / static_cast<float>(bps);
    } else {
        // No mixer to decode into: read a WAV's format only to know its length.
        SDL_AudioSpec spec{};
        Uint8* buf = nullptr;
        Uint32 len = 0;
        if (SDL_LoadWAV_RW(rw, 1, &spec, &buf, &len)) {
            const int bps = spec.freq * spec.channels * (SDL_AUDIO_BITSIZE(spec.format) / 8);
            clip->length_ = bps > 0 ? static_cast<float>(len) / static_cast<float>(bps) : 0.f;
            SDL_FreeWAV(buf);
            return clip;
        }
    }
    if (!clip->chunk_) {
        Log::Warning("Audio: cannot decode clip " + name + ": " + SDL_GetError());
        return nullptr;
    }
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::LoadFromFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Log::Warning("Audio: cannot open clip " + file.string());
        return nullptr;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return LoadFromMemory(bytes.str(), file.stem().string());
}

AudioClip::~AudioClip() {
    if (chunk_) Mix_FreeChunk(chunk_);  // also halts any channel still playing it
}

// ---- AudioSource ----

AudioSource::~AudioSource() { HaltChannel(); }

void AudioSource::HaltChannel() {
    Audio::ReleaseAll(this);
    channel_ = -1;
    if (tail_) {
        Mix_FreeChunk(tail_);  // a view into the clip's buffer; frees only itself
        tail_ = nullptr;
    }
}

void AudioSource::setClip(std::shared_ptr<AudioClip> clip) {
    if (clip == clip_) return;
    Stop();
    clip_ = std::move(clip);
}

float AudioSource::Elapsed() const {
    if (state_ == State::Paused) return offset_;
    return offset_ + static_cast<float>(Time::unscaledTime() - startClock_);
}

// A sound ends by the engine's clock, on a channel or not: the device's thread plays in real
// time, and what the game sees of its sounds must not hang on how fast its frames run.
bool AudioSource::Finished() const {
    if (state_ != State::Playing || !clip_) return state_ == State::Stopped;
    return !loop_ && Elapsed() >= clip_->length();
}

void AudioSource::StartAt(float seconds) {
    HaltChannel();
    const float length = clip_->length();
    offset_ = length > 0 ? std::clamp(seconds, 0.f, length) : 0.f;
    startClock_ = Time::unscaledTime();
    state_ = State::Playing;
    Mix_Chunk* whole = clip_->chunk_;
    if (!whole) return;  // no device: the clock alone plays it
    Mix_Chunk* chunk = whole;
    if (offset_ > 0) {
        int freq = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&freq, &format, &channels);
        const Uint32 frame = static_cast<Uint32>(channels * (SDL_AUDIO_BITSIZE(format) / 8));
        Uint32 skip = static_cast<Uint32>(offset_ * static_cast<float>(freq)) * frame;
        skip = std::min(skip, whole->alen - whole->alen % frame);
        tail_ = Mix_QuickLoad_RAW(whole->abuf + skip, whole->alen - skip);
        chunk = tail_;
    }
    // A tail plays once; Update then loops the whole clip.
    channel_ = Audio::Play(chunk, loop_ && !tail_ ? -1 : 0, this);
    if (channel_ >= 0) Mix_Volume(channel_, MixVolume(volume_));
}

void AudioSource::Play() {
    if (!clip_) return;
    if (!isActiveAndEnabled()) {
        Log::Warning("Audio: cannot play on a switched-off source " + name());
        return;
    }
    StartAt(state_ == State::Stopped ? offset_ : 0.f);
}

void AudioSource::Pause() {
    if (state_ != State::Playing || Finished()) return;
    offset_ = time();
    state_ = State::Paused;
    if (channel_ >= 0) Mix_Pause(channel_);
}

void AudioSource::UnPause() {
    if (state_ != State::Paused) return;
    startClock_ = Time::unscaledTime();
    state_ = State::Playing;
    if (channel_ >= 0) Mix_Resume(channel_);
}

void AudioSource::Stop() {
    HaltChannel();
    state_ = State::Stopped;
    offset_ = 0;
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
    if (!clip || !isActiveAndEnabled()) return;
    const int channel = Audio::Play(clip->chunk_, 0, this);
    if (channel >= 0) Mix_Volume(channel, MixVolume(volume_ * volumeScale));
}

bool AudioSource::isPlaying() const { return state_ == State::Playing && !Finished(); }

void AudioSource::setLoop(bool on) {
    if (on == loop_) return;
    loop_ = on;
    // The mixer fixes the loop count at start; carry on from the same place with the new one.
    if (state_ == State::Playing && !Finished()) StartAt(time());
}

void AudioSource::setVolume(float v) {
    volume_ = std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f);
    if (channel_ >= 0 && Audio::Owns(channel_, this)) Mix_Volume(channel_, MixVolume(volume_));
}

float AudioSource::time() const {
    if (!clip_ || state_ == State::Stopped) return state_ == State::Stopped ? offset_ : 0.f;
    if (Finished()) return 0.f;
    const float length = clip_->length();
    const float t = Elapsed();
    if (length <= 0) return 0.f;
    if (loop_) return std::fmod(t, length);
    return std::min(t, length);
}

void AudioSource::setTime(float seconds) {
    if (!clip_) return;
    if (state_ == State::Playing && !Finished()) {
        StartAt(seconds);
    } else {
        const float length = clip_->length();
        offset_ = std::clamp(seconds, 0.f, length);
        if (state_ == State::Paused) {
            StartAt(offset_);
            Pause();
        }
    }
}

void AudioSource::Update() {
    // The tail after a seek has ended: the loop goes on with the whole clip.
    if (state_ == State::Playing && tail_ && loop_ && !Audio::Owns(channel_, this)) StartAt(0.f);
}

void AudioSource::OnDisable() { Stop(); }
void AudioSource::OnDestroy() { Stop(); }

}  // namespace engine
