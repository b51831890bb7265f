/*
 * Times the launch clip on the unscaled clock and fits its surface and camera to the screen. Start
 * subscribes to the player's end notification before enabling the player, whose Update raises it
 * once the clip's length has passed. The launch video then marks itself complete and destroys its
 * object, which it also does at once when there is no clip.
 */
#include "framework/core/VLaunchVideo.h"

#include "engine/core/World.h"
#include "engine/render/Display.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "framework/core/VLogSwitch.h"

namespace framework {

void VVideoPlayer::OnEnable() {
    // Enabling again neither restarts a running clip nor replays a finished one.
    if (_playing || _ended || !clip) return;
    _playing = true;
    _startTime = engine::Time::unscaledTime();
}

void VVideoPlayer::Update() {
    if (!_playing || engine::Time::unscaledTime() - _startTime < clip->length) return;
    _playing = false;
    _ended = true;
    loopPointReached(this);
}

VLaunchVideo::Fit VLaunchVideo::FitToScreen(int clipWidth, int clipHeight, int screenWidth, int screenHeight) {
    const float w = static_cast<float>(clipWidth), h = static_cast<float>(clipHeight);
    Fit fit{{w / 1000.f, 1.f, h / 1000.f}, h / 1000.f * 0.5f * 10.f};
    const float rw = static_cast<float>(screenWidth) / w;
    const float rh = static_cast<float>(screenHeight) / h;
    // A 1920 by 1080 clip on a 2400 by 1080 screen: rw is 1.25 and rh 1, so the scale grows from
    // 1.92, 1, 1.08 to 2.4, 1.25, 1.35. The camera size stays 5.4, so the picture's extra height
    // falls outside the view.
    if (rw > rh) {
        const float k = rw / rh;
        fit.scale = {fit.scale.x * k, fit.scale.y * k, fit.scale.z * k};
    }
    return fit;
}

void VLaunchVideo::Start() {
    VVideoPlayer* player = _videoPlayer.get();
    if (player && player->clip) {
        const Fit fit = FitToScreen(player->clip->width, player->clip->height, engine::Display::width(),
                                    engine::Display::height());
        player->transform().setLocalScale(fit.scale);
        if (engine::Camera* camera = _camera.get()) camera->orthographicSize = fit.orthographicSize;
        player->loopPointReached.Add([this](VVideoPlayer* source) { VideoPlayerOnLoopPointReached(source); });
        player->setEnabled(true);
        return;
    }
    engine::Log::Error("缺少 VideoClip……");
    // Set without a clip too, or whoever waits for the video would never go on.
    _isVedioComplete = true;
    engine::World::Destroy(gameObject());
}

void VLaunchVideo::VideoPlayerOnLoopPointReached(VVideoPlayer* /*source*/) {
    _isVedioComplete = true;
    engine::World::Destroy(gameObject());
    LogInfo("启动视频播放完成……");
}

}  // namespace framework
