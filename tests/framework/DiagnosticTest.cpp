/*
 * Checks the frame rate overlay and the cache cleaning panel by stepping the engine with chosen
 * frame times, so the expected figures can be worked out exactly. The fixture gives each of its
 * tests an emptied world and a temporary folder for data and preferences. The entry object's
 * show_gui switch decides whether the overlay is drawn and whether the panel may wipe saved data,
 * so tests that depend on it create the entry before the first frame. The panel is built from a
 * JSON template and operated by invoking its buttons' click events.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/assets/BundleCache.h"
#include "engine/assets/Png.h"
#include "engine/assets/Prefab.h"
#include "engine/core/World.h"
#include "engine/render/Display.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Loop.h"
#include "engine/runtime/Time.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/storage/SaveFile.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/core/VEntry.h"
#include "framework/ui_data/VCleanCacheTools.h"
#include "framework/ui_data/VFPSTool.h"
#include "framework/ui_data/VUIBehaviourFactories.h"
#include "framework/ui_data/VUIComponentFactories.h"

namespace {

using namespace framework;
namespace fs = std::filesystem;

// An entry object that only carries the configuration.
class ConfigOnlyEntry : public VEntry {
    ENGINE_TYPE(ConfigOnlyEntry, VEntry)
  public:
    // Left empty so that RunStarts in Frame does not run VEntry's own start-up.
    void Start() override {}
};

class DiagnosticTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::World::Reset();
        engine::Time::Reset();
        // The test's name keeps the folders of different tests apart, and the removal below clears
        // whatever an interrupted run left behind.
        dir = fs::temp_directory_path() /
              ("diag_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The data path is shared by the whole process, so the old one is kept for TearDown to put
        // back.
        previousData = engine::Application::persistentDataPath();
        engine::Application::setPersistentDataPath(dir.string());
        engine::PlayerPrefs::Open(dir / "prefs");
    }
    void TearDown() override {
        engine::World::Reset();
        // The time scale is global too, and the rate test ends with it at 2.
        engine::Time::setTimeScale(1);
        // Preferences and data path are turned away from the folder before it is deleted.
        engine::PlayerPrefs::Open({});
        engine::Application::setPersistentDataPath(previousData);
        fs::remove_all(dir);
    }
    void MakeEntry(bool showGui) {
        auto go = engine::GameObject::Create("entry");
        auto* entry = go->AddComponent<ConfigOnlyEntry>();
        ASSERT_NE(entry, nullptr);
        entry->config().show_gui = showGui;
    }
    // Time advances first so that updates see the new step, and starts run before updates so that
    // a component added since the last frame is started before it is updated. Destroyed objects
    // are flushed last, after the GUI pass.
    void Frame(float dt) {
        engine::Time::BeginFrame(dt);
        engine::World::Get().RunStarts();
        engine::World::Get().RunUpdate();
        engine::World::Get().RunLateUpdate();
        engine::World::Get().RunGUI();
        engine::World::Get().FlushDestroyed();
    }

    fs::path dir;
    std::string previousData;
};

TEST_F(DiagnosticTest, RateIsFramesPerRealSecondEvenWhilePaused) {
    struct Case {
        float dt, timeScale;
        int rate;
    };
    // The rate is 1 / dt whatever the scale: 0.05 s gives 20 even when paused. Measured in scaled
    // time, the 1/60 s case at scale 4 would read 15 and not 60.
    for (const Case c : {Case{0.05f, 1, 20}, Case{0.05f, 0, 20}, Case{1.f / 60, 4, 60}, Case{0.04f, 2, 25}}) {
        SCOPED_TRACE(c.timeScale);
        engine::World::Reset();
        engine::Time::Reset();
        engine::Time::setTimeScale(c.timeScale);
        auto* fps = engine::GameObject::Create("fps")->AddComponent<VFPSTool>();
        for (int i = 0; i < 9; ++i) Frame(c.dt);
        EXPECT_TRUE(fps->_cacheFrameRateQueue.empty()) << "fewer than 10 frames measure nothing";
        Frame(c.dt);
        EXPECT_EQ(fps->currentRate, c.rate);
        ASSERT_EQ(fps->_cacheFrameRateQueue.size(), 1u);
    }
}

TEST_F(DiagnosticTest, KeepsTheLastTwentyRates) {
    auto* fps = engine::GameObject::Create("fps")->AddComponent<VFPSTool>();
    // Each block of 10 equal frames fills one measurement, giving the rates 10 to 34. Of these 25
    // the first five drop out, which leaves 15 at the front and 34 at the back.
    for (int m = 0; m < 25; ++m)
        for (int i = 0; i < 10; ++i) Frame(1.f / float(10 + m));
    ASSERT_EQ(fps->_cacheFrameRateQueue.size(), 20u);
    EXPECT_EQ(fps->_cacheFrameRateQueue.front(), 15);
    EXPECT_EQ(fps->_cacheFrameRateQueue.back(), 34);
    EXPECT_EQ(fps->currentRate, 34);
}

// Red text pixels in the overlay's corner of a rendered frame.
int RedPixelsInCorner(const fs::path& png) {
    std::ifstream in(png, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    auto img = engine::DecodePng(bytes.str());
    // -1 fails both the "more than 20" and the "exactly 0" check, so an unreadable screenshot
    // cannot pass as a missing overlay.
    if (!img) return -1;
    int red = 0;
    // Scans the last 40 rows and the first 160 columns, four bytes per pixel. The picture must be
    // at least that large, as the indexes are not checked.
    for (int y = img->height - 40; y < img->height; ++y)
        for (int x = 0; x < 160; ++x) {
            const uint8_t* p = &img->pixels[(y * img->width + x) * 4];
            // Low green and blue are required as well, so white or grey pixels do not count as
            // red.
            if (p[0] > 180 && p[1] < 80 && p[2] < 80) ++red;
        }
    return red;
}

TEST_F(DiagnosticTest, OverlayIsDrawnOnlyWithTheGuiSwitchOn) {
    engine::DisplayConfig cfg;
    cfg.headless = true;
    ASSERT_TRUE(engine::Display::Open(cfg));
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        engine::World::Reset();
        engine::Time::Reset();
        MakeEntry(on);
        auto* fps = engine::GameObject::Create("fps")->AddComponent<VFPSTool>();
        engine::Loop loop;
        loop.render = [] { engine::Display::RenderFrame(); };
        // The first rate is ready after 10 frames; the other two leave time for the label to be
        // drawn before the screenshot.
        for (int i = 0; i < 12; ++i) loop.RunFrame(1.f / 60);
        const fs::path shot = dir / (on ? "on.png" : "off.png");
        ASSERT_TRUE(engine::Display::SaveScreenshot(shot.string()));
        if (on) {
            EXPECT_EQ(fps->label(), "FPS: 60");
            // Searching backwards from position 0 can match only at the very start, which makes
            // this a prefix test.
            EXPECT_EQ(fps->timesLabel().rfind("draw ", 0), 0u) << fps->timesLabel();
            EXPECT_NE(fps->timesLabel().find(" ms  logic "), std::string::npos) << fps->timesLabel();
            EXPECT_GT(RedPixelsInCorner(shot), 20);
        } else {
            EXPECT_EQ(fps->label(), "");
            EXPECT_EQ(RedPixelsInCorner(shot), 0);
        }
    }
    // Empties the world while the display is still open; TearDown would do so only after Close.
    engine::World::Reset();
    engine::Display::Close();
}

// The cache panel as a template carries it: a label and two buttons below its object.
std::shared_ptr<engine::GameObject> MakeCachePanel() {
    // The template names its components by type, so the types are registered before it is read.
    RegisterUITemplateComponents();
    RegisterUIBehaviourComponents();
    auto widget = [](const char* name, const char* type) {
        return nlohmann::json{{"name", name},
                              {"components", {{{"type", "RectTransform"}}, {{"type", type}}}}};
    };
    // The panel's fields refer to its children by name, so "_cache_btn": "cache" has to match the
    // widget called "cache". A doubled brace around a key and value makes an object, and a list of
    // those makes an array.
    nlohmann::json tree = {
        {"name", "clean_cache_comp"},
        {"components",
         {{{"type", "RectTransform"}},
          {{"type", "VCleanCacheTools"},
           {"_label", "label"},
           {"_cache_btn", "cache"},
           {"_data_btn", "data"}}}},
        {"children", {widget("label", "Text"), widget("cache", "Button"), widget("data", "Button")}}};
    auto prefab = engine::Prefab::FromJson(tree);
    return prefab ? prefab->Instantiate() : nullptr;
}

TEST_F(DiagnosticTest, CachePanelShowsMegabytesAndClearsTheCache) {
    MakeEntry(false);
    fs::create_directories(engine::BundleCache::Root());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the panel measures the cache. The extra 100 bytes vanish in rounding.
    std::ofstream(fs::path(engine::BundleCache::Root()) / "some.bundle", std::ios::binary)
        << std::string(3 * 1024 * 1024 + 100, 'x');
    auto panel = MakeCachePanel();
    ASSERT_NE(panel, nullptr);
    Frame(1.f / 60);
    auto* tools = panel->GetComponent<VCleanCacheTools>();
    ASSERT_NE(tools, nullptr);
    ASSERT_NE(tools->_label.get(), nullptr);
    ASSERT_NE(tools->_cache_btn.get(), nullptr);
    EXPECT_EQ(tools->_label->text, "当前缓存:3Mb");
    // No frame runs between the click and the checks, so the handler itself must clear the cache
    // and refresh the label. It does so with show_gui off, unlike the data wipe.
    tools->_cache_btn->onClick.Invoke();
    EXPECT_EQ(VCleanCacheTools::CacheBytes(), 0u);
    EXPECT_EQ(tools->_label->text, "当前缓存:0Mb");
}

TEST_F(DiagnosticTest, DataWipeOnlyWithTheGuiSwitchOn) {
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        engine::World::Reset();
        MakeEntry(on);
        ASSERT_TRUE(engine::SaveFile::Default().Save("coins", 200).ok());
        engine::PlayerPrefs::SetInt("MSuperAim", 1);
        // Puts the value on disk, so that reopening the preferences below finds it unless the wipe
        // removed it there too.
        engine::PlayerPrefs::Save();
        auto panel = MakeCachePanel();
        ASSERT_NE(panel, nullptr);
        Frame(1.f / 60);
        auto* tools = panel->GetComponent<VCleanCacheTools>();
        ASSERT_NE(tools->_data_btn.get(), nullptr);
        EXPECT_EQ(tools->_data_btn->interactable(), on);
        // Invoke calls the handler directly, even on a button that is not interactable. With the
        // switch off, the handler itself must therefore refuse to wipe.
        tools->_data_btn->onClick.Invoke();
        EXPECT_EQ(engine::SaveFile::Default().Exists(), !on);
        EXPECT_EQ(engine::PlayerPrefs::HasKey("MSuperAim"), !on);
        // What was written to disk agrees.
        engine::PlayerPrefs::Open(dir / "prefs");
        EXPECT_EQ(engine::PlayerPrefs::HasKey("MSuperAim"), !on);
    }
}

TEST(CacheLabel, RoundsPlainMegabytes) {
    EXPECT_EQ(VCleanCacheTools::CacheLabel(0), "当前缓存:0Mb");
    // This is 2.5 MB, and the half rounds up to 3; cutting off or rounding to even would give 2.
    EXPECT_EQ(VCleanCacheTools::CacheLabel(1024 * 1024 * 5 / 2), "当前缓存:3Mb");
    EXPECT_EQ(VCleanCacheTools::CacheLabel(1024 * 1024 * 12), "当前缓存:12Mb");
}

}  // namespace
