/*
 * Launches the game in this process once for each screen shape, photographs every catalogue panel
 * and lays the pictures out on one sheet. A Session brings the engine up from an empty data folder
 * and takes it down again, while the catalogue's Show drives the panels through the session's
 * frames. Each full-size screenshot goes to disk, is read back and shrunk to a Thumb, and the
 * thumbs of one shape go to WriteSheet. The game and the sheet both use the one global Display, so
 * the session must be stopped before the sheet is drawn.
 */
#include "tools/contact_sheet/PanelSheet.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/FirstScene.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/Png.h"
#include "engine/core/World.h"
#include "engine/net/WebRequest.h"
#include "engine/render/Display.h"
#include "engine/render/Draw.h"
#include "engine/render/Font.h"
#include "engine/render/Texture.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Input.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Loop.h"
#include "engine/runtime/Random.h"
#include "engine/runtime/Time.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Screen.h"
#include "framework/core/VConfig.h"
#include "framework/core/VLaunchManager.h"
#include "framework/core/VLogSwitch.h"
#include "game/data/MEntry.h"
#include "game/screens/MFirstLoadingPanel.h"
#include "tools/contact_sheet/PanelCatalogue.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

struct Shape {
    int w, h;
};
constexpr Shape kShapes[] = {{540, 960}, {1080, 2340}, {768, 1024}};
// Thumbs share this height, and their width follows the shape: 270 for 540x960, 221 for 1080x2340
// and 360 for 768x1024.
constexpr int kThumbHeight = 480;
constexpr int kColumns = 12;
constexpr int kMargin = 16;
constexpr int kLabel = 30;

struct Thumb {
    std::string name;
    RgbaImage image;  // empty when the panel never opened
};

// A box-filtered copy `height` pixels high.
RgbaImage Shrink(const RgbaImage& src, int height) {
    // The source must have a height above zero, as it is a divisor. The width keeps the
    // proportions, rounded down but never below one pixel.
    RgbaImage out;
    out.height = height;
    out.width = std::max(1, src.width * height / src.height);
    out.pixels.resize(static_cast<size_t>(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // The source box for one output pixel, with the end excluded. Neighbouring boxes meet
            // without gap or overlap when shrinking: from 1080 to 221 pixels, x = 0 takes columns
            // 0 to 3 and x = 1 takes 4 to 8. The max keeps at least one source pixel in the box,
            // so the division by n below cannot be by zero.
            const int x0 = x * src.width / out.width, x1 = std::max(x0 + 1, (x + 1) * src.width / out.width);
            const int y0 = y * src.height / out.height,
                      y1 = std::max(y0 + 1, (y + 1) * src.height / out.height);
            unsigned sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += src.pixels[(static_cast<size_t>(sy) * src.width + sx) * 4 + c];
            const unsigned n = static_cast<unsigned>((x1 - x0) * (y1 - y0));
            // Each channel, alpha included, is averaged on its own and rounded down.
            for (int c = 0; c < 4; ++c)
                out.pixels[(static_cast<size_t>(y) * out.width + x) * 4 + c] =
                    static_cast<uint8_t>(sum[c] / n);
        }
    return out;
}

// One run of the game at a time. The calls go Launch, any number of Frame, then Stop, and the
// cycle can be repeated. Stop also follows a Launch that returned false, because that may have
// left the engine partly up.
class Session {
  public:
    Session(std::string package, fs::path data) : package_(std::move(package)), data_(std::move(data)) {}

    bool Launch(const Shape& s, const std::string& language) {
        DisplayConfig cfg;
        cfg.headless = true;
        cfg.width = s.w;
        cfg.height = s.h;
        if (!Display::Open(cfg)) return false;
        Screen::SetSize(s.w, s.h);
        // Whatever an earlier shape saved is wiped, so each launch begins from the same state. The
        // folder must be one that belongs to this tool alone.
        fs::remove_all(data_);
        fs::create_directories(data_);
        Application::setPersistentDataPath(data_.string());
        PlayerPrefs::Open(data_ / "prefs.json");
        PlayerPrefs::DeleteAll();
        // The clock, its start time and the random seed are the same for each launch, so panels
        // that depend on time or chance look alike from run to run.
        Time::Reset();
        WallClock::TimePoint start;
        WallClock::ParseLocal("2024-05-01 10:00:00", start);
        WallClock::SetStart(start);
        Input::Reset();
        Random::Seed(1);
        // Must come after the preferences are opened and emptied, which would otherwise discard
        // it, and before the first scene loads, so that the game starts with it.
        panelsheet::PrepareSave();
        if (!LoadFirstScene(package_, "assets/scenes/launch.scene")) return false;
        loop_ = Loop();
        loop_.render = [] { Display::RenderFrame(); };
        // Up to 1200 frames, 20 seconds of game time, for loading. It stops as soon as the entry
        // reports completion.
        for (int i = 0; i < 1200 && !Loaded(); ++i) Frame();
        if (!Loaded()) return false;
        for (int i = 0; i < 400; ++i) Frame();  // the first loading screen's splashes
        // The language can change only now, when the entry exists, and before any panel is opened
        // and fetches its texts. A value other than en or zh keeps the language the game started
        // in.
        if (language == "en") framework::VEntry::instance()->config().ChangeLanguage(SystemLanguage::English);
        if (language == "zh")
            framework::VEntry::instance()->config().ChangeLanguage(SystemLanguage::ChineseSimplified);
        return true;
    }
    // A constant step, so animations advance equally per frame however long a frame really takes.
    void Frame() { loop_.RunFrame(1.f / 60.f); }
    void Stop() {
        // The entry is missing when a launch failed early. It goes first, while the world, assets
        // and display it may use are still there; bundles are unloaded after the world is reset,
        // and the display closes last.
        if (framework::VEntry::instance()) framework::VEntry::instance()->VDestroy();
        WebRequests::AbortAll();
        World::Reset();
        framework::VLaunchManager::ResetWaiting();
        AssetSystem::Reset();
        for (auto& b : AssetBundle::GetAllLoadedAssetBundles()) b->Unload(true);
        PlayerPrefs::Open(fs::path());
        Screen::SetSize(0, 0);
        Display::Close();
    }

  private:
    // False until the current entry is an MEntry that has finished loading, so it can be polled
    // from the first frame on.
    static bool Loaded() {
        auto* entry = TypeCast<MEntry>(framework::VEntry::instance());
        return entry && entry->IsLoadCompleted();
    }
    std::string package_;
    fs::path data_;
    Loop loop_;
};

bool WriteSheet(const Shape& s, const std::vector<Thumb>& thumbs, const std::string& path) {
    // For 540x960 a cell is 270 + 16 = 286 wide. The 46 shows take (46 + 11) / 12 = 4 rows, which
    // gives a sheet of 3448 by 2170 pixels.
    const int cellW = kThumbHeight * s.w / s.h + kMargin;
    const int rows = (static_cast<int>(thumbs.size()) + kColumns - 1) / kColumns;
    DisplayConfig cfg;
    cfg.headless = true;
    cfg.width = kMargin + kColumns * cellW;
    cfg.height = kMargin + 50 + rows * (kThumbHeight + kLabel + kMargin);
    if (!Display::Open(cfg)) return false;
    auto title = Font::Default(30), label = Font::Default(18);
    std::vector<std::shared_ptr<Sprite>> sprites;
    // One entry for each thumb, null where there is no picture, so that the same index serves both
    // lists.
    for (const Thumb& t : thumbs)
        sprites.push_back(
            t.image.width ? Sprite::Create(Texture::FromPixels(t.image.width, t.image.height, t.image.pixels))
                          : nullptr);
    const std::string heading = std::to_string(s.w) + " x " + std::to_string(s.h);
    // The drawer holds references to locals of this function and must be removed before they go.
    // It draws only on the call without a camera, so the sheet is painted once over the whole
    // target.
    int drawer = Display::AddOverlayDrawer([&](Camera* camera) {
        if (camera || !title || !label) return;
        DrawFilledRect({0, 0, float(cfg.width), float(cfg.height)}, Color::FromRgba8(24, 26, 40));
        DrawText(*title, heading, {float(kMargin), 8, float(cfg.width), 44}, Color{}, TextAlign::Left);
        for (size_t i = 0; i < thumbs.size(); ++i) {
            const float x = kMargin + float(i % kColumns) * cellW;
            const float y = kMargin + 50 + float(i / kColumns) * (kThumbHeight + kLabel + kMargin);
            const float w = float(cellW - kMargin);
            if (sprites[i])
                DrawSprite(*sprites[i], {x, y, w, float(kThumbHeight)});
            else
                DrawFilledRect({x, y, w, float(kThumbHeight)}, Color::FromRgba8(120, 30, 40));
            DrawText(*label, thumbs[i].name, {x, y + kThumbHeight + 4, w, float(kLabel)},
                     Color::FromRgba8(220, 224, 240), TextAlign::Center);
        }
    });
    Display::RenderFrame();
    const bool ok = Display::SaveScreenshot(path);
    // The result is already in ok, so the drawer and the display can go before returning.
    Display::RemoveOverlayDrawer(drawer);
    Display::Close();
    return ok;
}

}  // namespace

int DrawPanelSheets(const std::string& packageDir, const std::string& outPrefix,
                    const std::string& language) {
    Log::SetConsole(std::getenv("CONTACT_SHEET_LOG") != nullptr);
    framework::SetShowLog(false);
    Application::setPackagePath(packageDir);
    MFirstLoadingPanel::setSplashTime(0);
    RegisterLaunchComponents();
    MEntry::RegisterComponent();
    // The process id keeps two runs at the same time from wiping each other's data.
    const fs::path data = fs::temp_directory_path() / ("contact_sheet_" + std::to_string(::getpid()));
    Session session(packageDir, data);
    // Counts over all shapes. A failed panel does not stop the run: its cell is drawn red and the
    // exit code becomes 1 at the end.
    int failed = 0;
    for (const Shape& s : kShapes) {
        std::vector<Thumb> thumbs;
        const std::string tag = std::to_string(s.w) + "x" + std::to_string(s.h);
        const fs::path folder = outPrefix + "_" + tag;
        fs::create_directories(folder);
        if (!session.Launch(s, language)) {
            std::fprintf(stderr, "contact_sheet: the game did not start at %dx%d\n", s.w, s.h);
            session.Stop();
            return 1;
        }
        for (const auto& show : panelsheet::Catalogue()) {
            Thumb t{show.name, {}};
            const fs::path shot = folder / (show.name + ".png");
            if (panelsheet::Show(show, [&] { session.Frame(); })) {
                Display::RenderFrame();
                RgbaImage full;
                // The thumb is made from the file just written, so a screenshot that cannot be
                // saved or read back leaves the image empty and counts as a failure too.
                if (Display::SaveScreenshot(shot.string()) &&
                    LoadPngPixels(shot.string(), full.width, full.height, full.pixels))
                    t.image = Shrink(full, kThumbHeight);
            }
            if (!t.image.width) {
                std::fprintf(stderr, "contact_sheet: %s did not open at %dx%d\n", show.name.c_str(), s.w,
                             s.h);
                ++failed;
            }
            thumbs.push_back(std::move(t));
        }
        // Frees the display for WriteSheet, which opens it again at the size of the sheet.
        session.Stop();
        const std::string path = outPrefix + "_" + tag + ".png";
        if (!WriteSheet(s, thumbs, path)) return 1;
        std::printf("contact_sheet: %zu panels at %dx%d drawn into %s\n", thumbs.size(), s.w, s.h,
                    path.c_str());
    }
    fs::remove_all(data);
    return failed ? 1 : 0;
}
