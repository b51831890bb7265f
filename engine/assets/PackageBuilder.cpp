/*
 * Turns source folders into serialized bundles and a manifest that versions them. Scan walks the
 * folders, sorts what it finds, builds one Source per atlas folder or file, and only then resolves
 * references, since a reference may point at a bundle built later in the list. The result lands in
 * bundles_, which MakeManifest, ManifestBundleBytes and Write read, so a successful Scan has to
 * come first. Scan gathers problems in errors_ instead of stopping at the first, and a single one
 * leaves bundles_ empty.
 */
#include "engine/assets/PackageBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleFile.h"
#include "engine/assets/Prefab.h"
#include "engine/runtime/Digest.h"

namespace engine {
namespace fs = std::filesystem;
namespace {

constexpr int kMaxAtlasSize = 4096;
constexpr int kAtlasPadding = 2;

// The smallest power of two not below v: 300 gives 512, 512 stays 512, and 1 or less gives 1.
int NextPow2(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

// An empty file counts as read: inserting an empty buffer sets the fail bit on ss, not on the
// input stream, so the result is true with empty text.
bool ReadFile(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return !in.bad();
}

// Bundle names contain slashes, so the parent folders are made first. A failure there is not
// tested by itself; the stream then cannot open and the final state check reports it. The flush
// makes late write errors show before that check.
bool WriteFile(const fs::path& path, const std::string& bytes) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    return static_cast<bool>(out);
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Compares in lower case only, so the caller lowers the extension first. JSON sources are handled
// before this is asked.
std::string KindOfExtension(const std::string& ext) {
    if (ext == ".png") return AssetKind::kTexture;
    if (ext == ".csv" || ext == ".txt" || ext == ".ini") return AssetKind::kText;
    if (ext == ".wav" || ext == ".ogg") return AssetKind::kAudioClip;
    if (ext == ".ttf" || ext == ".ttc" || ext == ".otf") return AssetKind::kFont;
    return AssetKind::kRaw;
}

// What a scanned source turns into, before hashes are known.
struct Source {
    std::string bundle;
    std::string display;  // source path for messages
    // The empty name is a placeholder; Scan assigns a writer made with the real bundle name before
    // adding assets.
    BundleWriter writer{""};
    // Reference objects collected from template and scene nodes, kept until all sources are known
    // and can be searched.
    std::vector<nlohmann::json> references;
    std::string atlasName;             // atlases: the folder name as written
    std::set<std::string> spriteNames;  // atlases
};

}  // namespace

// Tries a width, lays out shelves, and doubles the width while the height is too large. Sprites of
// 60x60 and 28x28 with padding 2 take cells of 64x64 and 32x32: the area 5120 has a root of about
// 71.6, so the width is 128. Both cells share one shelf, the height becomes 64, and the second
// rect starts at (66, 2). On failure rects is empty and atlas is untouched.
bool PackAtlas(const std::vector<std::pair<std::string, RgbaImage>>& sprites, int padding, RgbaImage& atlas,
               std::vector<SpriteInfo>& rects) {
    rects.clear();
    std::vector<size_t> order(sprites.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorting indices rather than sprites keeps the returned rects in input order. The stable sort
    // keeps equal heights in input order too, so the same input gives the same layout.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return sprites[a].second.height > sprites[b].second.height; });
    long area = 0;
    int widest = 1;
    for (const auto& [name, img] : sprites) {
        area += static_cast<long>(img.width + 2 * padding) * (img.height + 2 * padding);
        widest = std::max(widest, img.width + 2 * padding);
    }
    // The root of the padded area is the side of a square without waste, a sensible first guess.
    // Taking the widest cell into account ensures that each sprite fits on an empty shelf; a cell
    // wider than the limit skips the loop and the call fails.
    int width = NextPow2(std::max(widest, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(area))))));
    for (; width <= kMaxAtlasSize; width *= 2) {
        std::vector<SpriteInfo> placed(sprites.size());
        int x = 0, y = 0, shelf = 0;
        for (size_t i : order) {
            const RgbaImage& img = sprites[i].second;
            int w = img.width + 2 * padding, h = img.height + 2 * padding;
            // The row is full, so a new shelf opens below. Thanks to the sort, the first cell of a
            // shelf is its tallest and sets the shelf's height.
            if (x + w > width) {
                x = 0;
                y += shelf;
                shelf = 0;
            }
            placed[i].name = sprites[i].first;
            placed[i].rect = {static_cast<float>(x + padding), static_cast<float>(y + padding),
                              static_cast<float>(img.width), static_cast<float>(img.height)};
            x += w;
            shelf = std::max(shelf, h);
        }
        // The last shelf is still open here, so its height is added to y. The floor of 1 covers a
        // call without sprites.
        int height = NextPow2(std::max(1, y + shelf));
        if (height > kMaxAtlasSize) continue;
        atlas.width = width;
        atlas.height = height;
        // Zero filling makes padding and unused space fully transparent.
        atlas.pixels.assign(static_cast<size_t>(width) * height * 4, 0);
        for (size_t i = 0; i < sprites.size(); ++i) {
            const RgbaImage& img = sprites[i].second;
            int px = static_cast<int>(placed[i].rect.x), py = static_cast<int>(placed[i].rect.y);
            // Copied row by row because a sprite's row is shorter than or equal to the atlas's, so
            // the two buffers step differently.
            for (int row = 0; row < img.height; ++row)
                std::memcpy(&atlas.pixels[(static_cast<size_t>(py + row) * width + px) * 4],
                            &img.pixels[static_cast<size_t>(row) * img.width * 4], static_cast<size_t>(img.width) * 4);
        }
        rects = std::move(placed);
        return true;
    }
    return false;
}

bool PackageBuilder::Scan(const fs::path& sourceDir) { return Scan(std::vector<fs::path>{sourceDir}); }

bool PackageBuilder::Scan(const std::vector<fs::path>& sourceDirs) {
    // Old results go first, so a failing scan cannot leave bundles of an earlier one behind.
    bundles_.clear();
    errors_.clear();
    std::error_code ec;
    if (sourceDirs.empty()) {
        Error("no source folder");
        return false;
    }
    std::string top;
    // Each file or atlas folder with the source folder it was found in.
    std::vector<std::pair<fs::path, fs::path>> files, atlasDirs;
    for (const fs::path& sourceDir : sourceDirs) {
        if (!fs::is_directory(sourceDir, ec)) {
            Error("source folder " + sourceDir.string() + " does not exist");
            continue;
        }
        // Resolving the path gives a real folder name even for "." or "..", which the bundle names
        // need as their first part.
        fs::path base = fs::weakly_canonical(sourceDir, ec);
        // The first folder names the root for all of them; names of later folders do not appear in
        // bundle names.
        if (top.empty()) top = base.filename().string();
        for (auto it = fs::recursive_directory_iterator(base, ec); it != fs::recursive_directory_iterator(); ++it) {
            const fs::path& p = it->path();
            std::string name = ToLower(p.filename().string());
            // Hidden files, notes and the sources of build steps (folders named *_src) are not packed.
            bool skip = name.starts_with(".") || (it->is_directory() ? EndsWith(name, "_src") : EndsWith(name, ".md"));
            if (skip) {
                // Passing over the folder entry alone would still visit the files inside it.
                if (it->is_directory()) it.disable_recursion_pending();
                continue;
            }
            if (it->is_directory()) {
                if (EndsWith(name, "_atlas")) {
                    atlasDirs.emplace_back(p, base);
                    // The atlas folder is handled as a whole below; descending would also pack its
                    // PNG files as separate textures.
                    it.disable_recursion_pending();
                }
            } else if (it->is_regular_file()) {
                files.emplace_back(p, base);
            }
        }
    }
    if (!errors_.empty()) return false;
    // With the first folder "Assets", the file "UI/Panel.json" in any of the folders becomes
    // "assets/ui/panel.json". The generic form gives forward slashes on each platform.
    auto bundlePath = [&](const std::pair<fs::path, fs::path>& e) {
        return ToLower((fs::path(top) / fs::relative(e.first, e.second)).generic_string());
    };
    // Directory iteration has no defined order. Sorting keeps the order of bundles and messages
    // the same between runs.
    std::sort(files.begin(), files.end());
    std::sort(atlasDirs.begin(), atlasDirs.end());

    std::vector<Source> sources;
    std::set<std::string> names;
    // Names are already lower-case, so paths differing only in case collide. So do a template
    // "a.json" and a raw file "a.prefab" in the same folder, as both become "a.prefab".
    auto add = [&](Source s) {
        if (!names.insert(s.bundle).second) {
            Error(s.display + ": bundle name " + s.bundle + " is used twice");
            return;
        }
        sources.push_back(std::move(s));
    };

    for (const auto& entry : atlasDirs) {
        const fs::path& dir = entry.first;
        Source s;
        s.atlasName = dir.filename().string();
        s.bundle = bundlePath(entry) + ".spriteatlas";
        s.display = dir.string();
        s.writer = BundleWriter(s.bundle);
        std::string main = AssetBundle::MainAssetName(s.bundle);
        nlohmann::json options = nlohmann::json::object();
        std::vector<fs::path> pngs;
        for (const auto& e : fs::directory_iterator(dir, ec)) {
            if (!e.is_regular_file()) continue;
            if (e.path().filename() == "sprites.json") {
                std::string text;
                ReadFile(e.path(), text);
                // With exceptions off, bad text yields a discarded value. A file that could not be
                // read leaves the text empty, which is not valid JSON either and ends in the same
                // message.
                options = nlohmann::json::parse(text, nullptr, false);
                if (options.is_discarded() || !options.is_object()) {
                    Error(e.path().string() + ": not a JSON object of sprite settings");
                    // Put back to an empty object so that the loops over the settings below still
                    // work and further problems are found.
                    options = nlohmann::json::object();
                }
            } else if (ToLower(e.path().extension().string()) == ".png") {
                pngs.push_back(e.path());
            } else {
                Error(e.path().string() + ": an atlas folder holds only PNG files and sprites.json");
            }
        }
        std::sort(pngs.begin(), pngs.end());
        if (pngs.empty()) Error(dir.string() + ": atlas folder without PNG files");
        std::vector<std::pair<std::string, RgbaImage>> images;
        for (const auto& p : pngs) {
            std::string bytes;
            std::optional<RgbaImage> img;
            if (ReadFile(p, bytes)) img = DecodePng(bytes);
            if (!img) {
                Error(p.string() + ": not a readable PNG");
                continue;
            }
            images.emplace_back(p.stem().string(), std::move(*img));
            // Stems keep their case, so sprites.json and references must spell a sprite exactly as
            // its file.
            s.spriteNames.insert(p.stem().string());
        }
        RgbaImage atlas;
        std::vector<SpriteInfo> rects;
        if (!images.empty() && !PackAtlas(images, kAtlasPadding, atlas, rects)) {
            Error(dir.string() + ": sprites do not fit one " + std::to_string(kMaxAtlasSize) + " atlas");
            continue;
        }
        for (auto& r : rects) {
            if (!options.contains(r.name)) continue;
            const auto& o = options[r.name];
            // The settings go through SpritesFromJson, the parser for sprite lists, inside a
            // one-sprite list with a dummy rect. Only pivot and borders are copied back, so the
            // rect found by PackAtlas stays.
            nlohmann::json probe = nlohmann::json::array({{{"name", r.name}, {"rect", {0, 0, 0, 0}}}});
            if (o.contains("pivot")) probe[0]["pivot"] = o["pivot"];
            if (o.contains("border")) probe[0]["border"] = o["border"];
            std::vector<SpriteInfo> parsed;
            if (!o.is_object() || !SpriteAtlasAsset::SpritesFromJson(probe, parsed)) {
                Error(dir.string() + "/sprites.json: settings of " + r.name + " malformed");
                continue;
            }
            r.pivot = parsed[0].pivot;
            r.borderLeft = parsed[0].borderLeft;
            r.borderBottom = parsed[0].borderBottom;
            r.borderRight = parsed[0].borderRight;
            r.borderTop = parsed[0].borderTop;
        }
        // Catches settings left over from a renamed or misspelled sprite, which the loop above
        // would pass over silently.
        for (const auto& [name, o] : options.items())
            if (!s.spriteNames.count(name)) Error(dir.string() + "/sprites.json: no sprite " + name);
        std::string png = images.empty() ? std::string{} : EncodePng(atlas);
        if (!images.empty() && png.empty()) Error(dir.string() + ": atlas image could not be encoded");
        // The bundle holds two assets: the main one carries the rects as JSON and names the
        // texture, and the texture carries the encoded image.
        s.writer.Add({main, AssetKind::kSpriteAtlas, {{"texture", main + "_texture"}, {"atlas", s.atlasName}},
                      SpriteAtlasAsset::SpritesToJson(rects).dump()});
        s.writer.Add({main + "_texture", AssetKind::kTexture, {{"width", atlas.width}, {"height", atlas.height}}, png});
        add(std::move(s));
    }

    for (const auto& entry : files) {
        const fs::path& file = entry.first;
        std::string ext = ToLower(file.extension().string());
        std::string rel = bundlePath(entry);
        std::string bytes;
        if (!ReadFile(file, bytes)) {
            Error(file.string() + ": unreadable");
            continue;
        }
        Source s;
        s.display = file.string();
        if (ext == ".json") {
            nlohmann::json j = nlohmann::json::parse(bytes, nullptr, false);
            if (j.is_discarded() || !j.is_object()) {
                Error(file.string() + ": not a JSON object");
                continue;
            }
            std::string kind = j.value("kind", std::string{});
            std::string stem = rel.substr(0, rel.size() - ext.size());
            std::string error;
            if (kind == "template") {
                s.bundle = stem + ".prefab";
                // The contains test must come first: indexing a missing key of a non-const object
                // would insert a null "root". It also picks the message, as error is filled only
                // when validation ran.
                if (!j.contains("root") || !ObjectTree::Validate(j["root"], &error)) {
                    Error(file.string() + ": " + (j.contains("root") ? error : "a template needs a \"root\" node"));
                    continue;
                }
                ObjectTree::CollectReferences(j["root"], s.references);
                s.writer = BundleWriter(s.bundle);
                s.writer.Add({AssetBundle::MainAssetName(s.bundle), AssetKind::kTemplate, nlohmann::json::object(),
                              j["root"].dump()});
            } else if (kind == "scene") {
                s.bundle = stem + ".scene";
                // Parsed only as a check; the result is discarded. The bundle stores just "roots",
                // so other keys of the file are not shipped.
                if (!SceneAsset::FromJson(j, &error)) {
                    Error(file.string() + ": " + error);
                    continue;
                }
                for (const auto& r : j["roots"]) ObjectTree::CollectReferences(r, s.references);
                s.writer = BundleWriter(s.bundle);
                s.writer.Add({AssetBundle::MainAssetName(s.bundle), AssetKind::kScene, nlohmann::json::object(),
                              nlohmann::json{{"roots", j["roots"]}}.dump()});
            } else {
                Error(file.string() + ": \"kind\" must be \"template\" or \"scene\"");
                continue;
            }
        } else {
            s.bundle = rel;
            // Data tables ship where the launch loader looks for them.
            const std::string tables = ToLower(top) + "/tables/";
            // Here "assets/tables/items.csv" becomes "assets/vxlsxassets/items.asset". A further
            // slash, as in "assets/tables/old/items.csv", means a subfolder, and that file keeps
            // its plain name.
            if (ext == ".csv" && rel.starts_with(tables) && rel.find('/', tables.size()) == std::string::npos)
                s.bundle = ToLower(top) + "/vxlsxassets/" + rel.substr(tables.size(), rel.size() - tables.size() - ext.size()) +
                           ".asset";
            s.writer = BundleWriter(s.bundle);
            std::string kind = KindOfExtension(ext);
            nlohmann::json meta = nlohmann::json::object();
            if (kind == AssetKind::kTexture) {
                // Decoded to prove it readable and to get its size; the file's own bytes are what
                // is packed.
                auto img = DecodePng(bytes);
                if (!img) {
                    Error(file.string() + ": not a readable PNG");
                    continue;
                }
                meta = {{"width", img->width}, {"height", img->height}};
            }
            // The bytes are moved into the asset, so nothing after this may read them.
            s.writer.Add({AssetBundle::MainAssetName(s.bundle), kind, meta, std::move(bytes)});
        }
        add(std::move(s));
    }

    // References become dependencies on the bundles that hold the named assets.
    std::map<std::string, const Source*> byMain;
    // Main asset names are compared without case; if two bundles share one, the later wins. The
    // pointers stay valid because sources no longer grows.
    for (const auto& s : sources) byMain[ToLower(AssetBundle::MainAssetName(s.bundle))] = &s;
    for (auto& s : sources) {
        std::set<std::string> deps;
        for (const auto& ref : s.references) {
            const Source* target = nullptr;
            // The forms are tried in this order: "bundle" must equal the lower-case bundle name,
            // "atlas" matches the folder name in either case, and "asset" matches a main asset
            // name in either case.
            if (ref.contains("bundle") && ref["bundle"].is_string()) {
                for (const auto& o : sources)
                    if (o.bundle == ref["bundle"].get<std::string>()) target = &o;
            } else if (ref.contains("atlas")) {
                for (const auto& o : sources)
                    if (!o.atlasName.empty() && EqualsIgnoreCase(o.atlasName, ref["atlas"].get<std::string>())) target = &o;
            } else if (auto it = byMain.find(ToLower(ref["asset"].get<std::string>())); it != byMain.end()) {
                target = it->second;
            }
            if (!target) {
                Error(s.display + ": reference " + ref.dump() + " names no asset of the package");
                continue;
            }
            if (ref.contains("atlas") && ref.contains("sprite") &&
                (!ref["sprite"].is_string() || !target->spriteNames.count(ref["sprite"].get<std::string>()))) {
                Error(s.display + ": atlas " + target->atlasName + " has no sprite " + ref["sprite"].dump());
                continue;
            }
            // A reference to an asset in the same bundle needs no dependency. The set drops
            // repeats and gives a sorted list.
            if (target != &s) deps.insert(target->bundle);
        }
        bundles_.push_back({s.bundle, s.writer.Serialize(), {deps.begin(), deps.end()}});
    }
    // All or nothing: bundles were added even for sources with bad references, so one error
    // discards the lot.
    if (!errors_.empty()) bundles_.clear();
    return errors_.empty();
}

std::shared_ptr<BundleManifest> PackageBuilder::MakeManifest() const {
    std::map<std::string, const Bundle*> byName;
    for (const auto& b : bundles_) byName[b.name] = &b;
    std::map<std::string, Hash128> hashes;
    std::set<std::string> visiting;
    // A version covers the bundle's bytes and its dependencies' versions; cycles are cut.
    std::function<Hash128(const Bundle&)> hashOf = [&](const Bundle& b) -> Hash128 {
        // Each finished version is kept, so a bundle shared by many others is hashed once.
        if (auto it = hashes.find(b.name); it != hashes.end()) return it->second;
        std::string input = b.bytes;
        visiting.insert(b.name);
        // If A depends on B and B on C, C's version is part of B's input and B's of A's, so a
        // change in C gives all three new versions. If A and B depend on each other and A comes
        // first, B is hashed from its own bytes alone, then A with B's version. The lookup finds
        // each name because Scan takes dependencies from its own bundles.
        for (const auto& d : b.dependencies)
            if (!visiting.count(d)) input += hashOf(*byName.at(d)).ToString();
        visiting.erase(b.name);
        Hash128 h = Hash128::Compute(input);
        hashes[b.name] = h;
        return h;
    };
    auto m = std::make_shared<BundleManifest>();
    m->setName(kManifestAssetName);
    // The digest covers the bundle's bytes alone, so it stays the same when only a dependency
    // changes, while the version does not.
    for (const auto& b : bundles_) m->Add({b.name, hashOf(b), Md5Hex(b.bytes), b.dependencies});
    return m;
}

// The manifest lists the bundles from Scan, not the bundle that carries it.
std::string PackageBuilder::ManifestBundleBytes() const {
    BundleWriter w(kManifestBundleName);
    w.Add({kManifestAssetName, AssetKind::kManifest, nlohmann::json::object(), MakeManifest()->ToJson().dump(1)});
    return w.Serialize();
}

// Everything is written to a ".new" folder beside the target and swapped in at the end, so a
// failed write leaves the existing package as it was.
bool PackageBuilder::Write(const fs::path& packageDir) {
    std::error_code ec;
    fs::path final = packageDir / kManifestBundleName;
    fs::path tmp = packageDir / (std::string(kManifestBundleName) + ".new");
    // Clears what an interrupted run may have left, or stale files would end up in the package.
    fs::remove_all(tmp, ec);
    bool ok = true;
    for (const auto& b : bundles_) ok = ok && WriteFile(tmp / b.name, b.bytes);
    ok = ok && WriteFile(tmp / kManifestBundleName, ManifestBundleBytes());
    if (!ok) {
        Error("cannot write " + tmp.string());
        fs::remove_all(tmp, ec);
        return false;
    }
    // A folder cannot be renamed onto one that still has files, so the old one goes first. The
    // rename sets ec anew, so the test below reports the rename.
    fs::remove_all(final, ec);
    fs::rename(tmp, final, ec);
    if (ec) {
        Error("cannot move " + tmp.string() + " to " + final.string() + ": " + ec.message());
        return false;
    }
    return true;
}

bool PackageBuilder::Build(const fs::path& sourceDir, const fs::path& packageDir, std::vector<std::string>& errors) {
    return Build(std::vector<fs::path>{sourceDir}, packageDir, errors);
}

bool PackageBuilder::Build(const std::vector<fs::path>& sourceDirs, const fs::path& packageDir,
                           std::vector<std::string>& errors) {
    PackageBuilder b;
    // Write runs only after a successful Scan. The caller's error list is replaced either way, and
    // is empty on success.
    bool ok = b.Scan(sourceDirs) && b.Write(packageDir);
    errors = b.errors();
    return ok;
}

}  // namespace engine
