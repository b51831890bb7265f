#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"

struct Mix_Chunk;

namespace engine {

class AudioSource;

// The sound output device. Open at start, Close at the end of the run. Headless runs name the
// silent driver (SDL_AUDIODRIVER=dummy) before Open. Without any device everything still runs:
// sources play "virtually", following the engine's unscaled clock, and make no sound.
class Audio {
  public:
    // True when a device is open (also when it already was). A failure is logged.
    static bool Open();
    static void Close();
    static bool isOpen();

  private:
    friend class AudioSource;
    friend class AudioClip;
    // A mixer channel playing `chunk` for `owner`, or -1 when none could be had.
    static int Play(Mix_Chunk* chunk, int loops, const AudioSource* owner);
    // True while `channel` plays (or holds paused) a sound started for `owner`.
    static bool Owns(int channel, const AudioSource* owner);
    static void Release(int channel, const AudioSource* owner);
    static void ReleaseAll(const AudioSource* owner);
};

// Decoded sound data (WAV or OGG), shared by the sources that play it.
class AudioClip : public Object {
    ENGINE_TYPE(AudioClip, Object)
  public:
    // Null (logged) when the bytes are not a sound the mixer can decode. Without a device only
    // WAV can be read, for its length.
    static std::shared_ptr<AudioClip> LoadFromMemory(std::string_view bytes, std::string name);
    static std::shared_ptr<AudioClip> LoadFromFile(const std::filesystem::path& file);
    ~AudioClip() override;

    // Seconds of sound.
    float length() const { return length_; }

  private:
    friend class AudioSource;
    AudioClip() = default;
    Mix_Chunk* chunk_ = nullptr;  // null when loaded without a device
    float length_ = 0;
};

// Plays clips on its scene object. Switching it off (or its object) stops it.
class AudioSource : public Behaviour {
    ENGINE_TYPE(AudioSource, Behaviour)
  public:
    ~AudioSource() override;

    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    // A new clip stops what was playing.
    void setClip(std::shared_ptr<AudioClip> clip);

    // Starts the clip from the position set by setTime (0 after a stop). Restarts when playing.
    void Play();
    void Pause();
    void UnPause();
    // Stops the clip and every one-shot, and rewinds.
    void Stop();
    // Plays `clip` once over whatever plays, at volume x volumeScale; it has no position.
    void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1.0f);

    // False while paused.
    bool isPlaying() const;
    bool loop() const { return loop_; }
    void setLoop(bool on);
    float volume() const { return volume_; }
    void setVolume(float v);  // clamped to 0..1
    // Kept for callers that mark a fading sound; the mixer plays every clip at its own rate.
    float pitch() const { return pitch_; }
    void setPitch(float p) { pitch_ = p; }
    // Playback position in seconds, within 0..length.
    float time() const;
    void setTime(float seconds);

    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    enum class State { Stopped, Playing, Paused };
    void StartAt(float seconds);
    void HaltChannel();
    float Elapsed() const;
    bool Finished() const;

    std::shared_ptr<AudioClip> clip_;
    State state_ = State::Stopped;
    bool loop_ = false;
    float volume_ = 1;
    float pitch_ = 1;
    int channel_ = -1;
    Mix_Chunk* tail_ = nullptr;  // the rest of the clip after a seek; the whole clip follows when looping
    double startClock_ = 0;      // unscaled time at which `offset_` was playing
    float offset_ = 0;
};

// Where sounds are heard from. One per scene; the mixer has no positional sound, so it only
// marks the hearing object.
class AudioListener : public Behaviour {
    ENGINE_TYPE(AudioListener, Behaviour)
};

}  // namespace engine
