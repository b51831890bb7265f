#pragma once
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "framework/core/VCallBackModule.h"

namespace framework {

// The 2D renderer plays no video: a clip is its picture size and its length, and playing it
// means waiting that long.
class VVideoClip : public engine::Object {
    ENGINE_TYPE(VVideoClip, engine::Object)
public:
    VVideoClip(int width, int height, float length) : width(width), height(height), length(length) {}
    int width;
    int height;
    float length;  // seconds
};

// Plays its clip once from the moment it is enabled, on the real clock, then raises
// loopPointReached.
class VVideoPlayer : public engine::Behaviour {
    ENGINE_TYPE(VVideoPlayer, engine::Behaviour)
public:
    std::shared_ptr<VVideoClip> clip;
    VMulticast<VVideoPlayer*> loopPointReached;

    bool isPlaying() const { return _playing; }
    void OnEnable() override;
    void Update() override;

private:
    bool _playing = false;
    bool _ended = false;
    double _startTime = 0;
};

// The launch video on the entry template: fitted to the screen, played once, then its object
// goes; the entry object waits for that before it starts.
class VLaunchVideo : public engine::Behaviour {
    ENGINE_TYPE(VLaunchVideo, engine::Behaviour)
public:
    struct Fit {
        engine::Vec3 scale;
        float orthographicSize;
    };
    // The surface is 10 by 10 units seen face-on, so the clip's height fills the camera's view;
    // a screen wider than the clip widens it so the full width is covered.
    static Fit FitToScreen(int clipWidth, int clipHeight, int screenWidth, int screenHeight);

    bool isVedioComplete() const { return _isVedioComplete; }

    void Start() override;
    void VideoPlayerOnLoopPointReached(VVideoPlayer* source);

    engine::Ref<engine::Camera> _camera;
    engine::Ref<VVideoPlayer> _videoPlayer;

private:
    bool _isVedioComplete = false;
};

}  // namespace framework
