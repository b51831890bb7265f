#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/Png.h"

namespace engine {

// Packs images into one atlas image (shelves, tallest first) and gives each its rect.
// False when they do not fit the largest texture size.
bool PackAtlas(const std::vector<std::pair<std::string, RgbaImage>>& sprites, int padding, RgbaImage& atlas,
               std::vector<SpriteInfo>& rects);

// Turns a source folder ("assets/") into packaged bundles and their manifest.
//
// Bundle names are the lower-case source paths, starting with the source folder's name:
//   x.json with "kind": "template" (and a "root" node)  -> ".../x.prefab", main asset a template
//   x.json with "kind": "scene" (and "roots")           -> ".../x.scene", main asset a scene
//   a folder named *_Atlas with PNG files               -> ".../<folder>.spriteatlas", main asset
//        the atlas (sprites named by file stem; an optional sprites.json gives pivots and borders)
//   tables/x.csv (directly under the source folder) -> ".../vxlsxassets/x.asset", a text asset
//   .png -> texture; .csv .txt .ini -> text; .wav .ogg -> audio clip; .ttf .ttc .otf -> font; others raw
// Hidden files, .md notes and folders named *_src (sources of build steps) are left out.
// Several source folders pack as if their contents lay in the first one (build steps add their
// outputs that way); a bundle name found twice is an error.
// Template and scene fields referring to {"atlas": ...} or {"asset": ...} make the bundle
// depend on the bundle holding that asset; an unknown reference is an error.
class PackageBuilder {
public:
    struct Bundle {
        std::string name;
        std::string bytes;
        std::vector<std::string> dependencies;
    };

    // Reads and checks every source; false with every problem in `errors`.
    bool Scan(const std::filesystem::path& sourceDir);
    bool Scan(const std::vector<std::filesystem::path>& sourceDirs);
    // The bundles and the manifest (hashes and digests) from the last successful Scan.
    const std::vector<Bundle>& bundles() const { return bundles_; }
    std::shared_ptr<BundleManifest> MakeManifest() const;
    // The manifest bundle's bytes.
    std::string ManifestBundleBytes() const;
    // Replaces <packageDir>/bundle_resources/ with the bundles and the manifest bundle.
    bool Write(const std::filesystem::path& packageDir);

    const std::vector<std::string>& errors() const { return errors_; }

    // Scan + Write.
    static bool Build(const std::filesystem::path& sourceDir, const std::filesystem::path& packageDir,
                      std::vector<std::string>& errors);
    static bool Build(const std::vector<std::filesystem::path>& sourceDirs, const std::filesystem::path& packageDir,
                      std::vector<std::string>& errors);

private:
    void Error(std::string text) { errors_.push_back(std::move(text)); }
    std::vector<Bundle> bundles_;
    std::vector<std::string> errors_;
};

}  // namespace engine
