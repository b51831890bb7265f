// Pictures for a reviewer: every packaged atlas, sprite by sprite with its name, in one PNG; or
// every game panel at three screen shapes, one PNG a shape.
//   contact_sheet <package folder> <out.png>
//   contact_sheet --panels <package folder> <out prefix> [zh|en]
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetTypes.h"
#include "engine/assets/BundleFile.h"
#include "engine/render/Display.h"
#include "engine/render/Draw.h"
#include "engine/render/Font.h"
#include "engine/render/Texture.h"
#include "tools/contact_sheet/PanelSheet.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// With eight cells of 150 and a margin on both sides the image is 1240 pixels wide, whatever the
// atlases hold; only the height grows.
constexpr int kColumns = 8;
constexpr int kCell = 150;  // one sprite's cell: the picture, its name and size below
// Room for a picture centred 64 below the cell's top, at most from 9 to 119, and a two-line
// caption from 128 to 172.
constexpr int kCellHeight = 176;
constexpr int kPicture = 110;  // the largest drawn side of a sprite
constexpr int kHeader = 56;
constexpr int kMargin = 20;

// One atlas on the picture. The info stays beside its sprite because drawing needs the name, the
// rectangle and the borders as well.
struct Sheet {
    std::string atlas;
    std::vector<std::pair<SpriteInfo, std::shared_ptr<Sprite>>> sprites;
};

// Rounds up, so 17 sprites take (17 + 7) / 8 = 3 rows and an empty atlas takes none.
int Rows(const Sheet& s) { return (static_cast<int>(s.sprites.size()) + kColumns - 1) / kColumns; }

// The atlas name as the packer wrote it (the bundle name is lower case).
std::string AtlasName(const fs::path& file) {
    // Reads the whole bundle file and takes the name from the first atlas entry that carries one.
    // A file that does not parse, or has no such entry, falls back to its file name without the
    // extension.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (auto contents = BundleReader::Parse(bytes.str()))
        for (const auto& e : contents->entries)
            if (e.kind == AssetKind::kSpriteAtlas && e.meta.contains("atlas"))
                return e.meta["atlas"].get<std::string>();
    return file.stem().string();
}

}  // namespace

int main(int argc, char** argv) {
    // The argument count is tested first, so argv[1] is read only when it exists. Without a
    // language argument an empty string is passed on, which selects neither zh nor en.
    if (argc >= 4 && argc <= 5 && std::string(argv[1]) == "--panels")
        return DrawPanelSheets(argv[2], argv[3], argc == 5 ? argv[4] : "");
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: %s <package folder> <out.png>\n       %s --panels <package folder> <out prefix> "
                     "[zh|en]\n",
                     argv[0], argv[0]);
        return 2;
    }
    fs::path root = fs::path(argv[1]) / "bundle_resources";
    std::vector<fs::path> atlasFiles;
    std::error_code ec;
    // With the error code a missing folder yields the end iterator instead of an exception, and
    // the run ends in the message about no atlases below.
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file() && it->path().extension() == ".spriteatlas")
            atlasFiles.push_back(it->path());
    // A directory walk has no promised order; sorting keeps the atlases in the same place from run
    // to run.
    std::sort(atlasFiles.begin(), atlasFiles.end());
    if (atlasFiles.empty()) {
        std::fprintf(stderr, "contact_sheet: no atlases in %s\n", root.string().c_str());
        return 1;
    }

    // Holds on to each loaded bundle until main returns, past the moment its sprites are drawn.
    std::vector<std::shared_ptr<AssetBundle>> bundles;
    std::vector<Sheet> sheets;
    for (const auto& file : atlasFiles) {
        std::string error;
        auto bundle = AssetBundle::LoadFromFile(file.string(), &error);
        // One bundle that fails to load ends the run, so a finished picture never silently lacks
        // it.
        if (!bundle) {
            std::fprintf(stderr, "contact_sheet: %s: %s\n", file.string().c_str(), error.c_str());
            return 1;
        }
        bundles.push_back(bundle);
        // The atlas is the bundle's main asset, found by a name derived from the bundle's own. A
        // bundle without it is skipped and gets no heading.
        auto atlas = bundle->LoadAsset<SpriteAtlasAsset>(AssetBundle::MainAssetName(bundle->bundleName()));
        if (!atlas) continue;
        Sheet sheet;
        sheet.atlas = AtlasName(file);
        std::vector<SpriteInfo> infos = atlas->sprites();
        // Works on a copy of the list, so the atlas keeps its own order while the sheet is
        // alphabetical.
        std::sort(infos.begin(), infos.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
        for (const auto& info : infos) {
            auto obj = atlas->GetSprite(info.name);
            // GetSprite returns a more general type, so the cast is checked before the pointer is
            // converted. Sprites that are missing or of another type are left out and take no
            // cell.
            auto sprite =
                obj && TypeCast<Sprite>(obj.get()) ? std::static_pointer_cast<Sprite>(obj) : nullptr;
            if (sprite) sheet.sprites.emplace_back(info, sprite);
        }
        sheets.push_back(std::move(sheet));
    }

    // Adds up the same steps by which the drawer moves y, so the two must change together or the
    // last atlas is cut off. A single atlas of 17 sprites needs 20 + 56 + 3 * 176 + 20 = 624
    // pixels.
    int height = kMargin;
    for (const auto& s : sheets) height += kHeader + Rows(s) * kCellHeight + kMargin;
    DisplayConfig cfg;
    cfg.headless = true;
    cfg.width = kMargin * 2 + kColumns * kCell;
    cfg.height = height;
    if (!Display::Open(cfg)) return 1;
    auto title = Font::Default(30), label = Font::Default(15);
    if (!title || !label) return 1;

    // Captures the sheets and the configuration by reference, which holds because the drawing
    // happens in RenderFrame below, while main still owns them.
    Display::AddOverlayDrawer([&](Camera* camera) {
        if (camera) return;
        DrawFilledRect({0, 0, float(cfg.width), float(cfg.height)}, Color::FromRgba8(24, 26, 40));
        float y = kMargin;
        for (const auto& s : sheets) {
            DrawText(*title, s.atlas, {float(kMargin), y + 8, float(cfg.width), float(kHeader)}, Color{},
                     TextAlign::Left);
            y += kHeader;
            for (size_t i = 0; i < s.sprites.size(); ++i) {
                const auto& [info, sprite] = s.sprites[i];
                // Cells fill from left to right, then down: sprite 10 is in column 2 of the second
                // row, at x = 20 + 300 and 176 below y.
                float cx = kMargin + float(i % kColumns) * kCell, cy = y + float(i / kColumns) * kCellHeight;
                // A checker behind the picture shows its transparent parts.
                for (int k = 0; k < 4; ++k)
                    DrawFilledRect(
                        {cx + 10 + (k % 2) * 65.f, cy + 4 + (k / 2) * 60.f, 65, 60},
                        (k == 0 || k == 3) ? Color::FromRgba8(52, 54, 70) : Color::FromRgba8(40, 42, 56));
                float w = info.rect.width, h = info.rect.height;
                // Large sprites shrink to fit and small ones keep their size: 220x100 is drawn at
                // 110x50, while 40x40 stays as it is.
                float scale = std::min(1.f, float(kPicture) / std::max(w, h));
                // Centred on the point 75 right and 64 down from the cell's corner, which is also
                // the middle of the checker.
                Rect dst{cx + kCell * 0.5f - w * scale * 0.5f, cy + 64 - h * scale * 0.5f, w * scale,
                         h * scale};
                DrawSprite(*sprite, dst);
                // A border on any side marks the sprite as sliced in its caption, which gives the
                // sprite's own size and not the drawn one.
                bool sliced = info.borderLeft + info.borderRight + info.borderTop + info.borderBottom > 0;
                std::string caption = info.name + "\n" + std::to_string(int(w)) + "x" +
                                      std::to_string(int(h)) + (sliced ? " sliced" : "");
                DrawText(*label, caption, {cx, cy + 128, float(kCell), 44}, Color::FromRgba8(220, 224, 240),
                         TextAlign::Center);
            }
            // Moves past this atlas by the amount counted for it in the image height.
            y += Rows(s) * kCellHeight + kMargin;
        }
    });
    Display::RenderFrame();
    // Saved before the display closes, since the picture is in the display until then.
    bool ok = Display::SaveScreenshot(argv[2]);
    Display::Close();
    if (ok) std::printf("contact_sheet: %zu atlases drawn into %s\n", sheets.size(), argv[2]);
    return ok ? 0 : 1;
}
