#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

// Kinds of asset a bundle file holds, as written in its index.
namespace AssetKind {
inline constexpr const char* kTemplate = "Template";        // JSON object tree
inline constexpr const char* kScene = "Scene";              // JSON list of root objects
inline constexpr const char* kTexture = "Texture";          // PNG bytes; meta: width, height
inline constexpr const char* kSpriteAtlas = "SpriteAtlas";  // JSON: texture asset name and sprites
inline constexpr const char* kText = "Text";                // text or table bytes
inline constexpr const char* kAudioClip = "AudioClip";      // WAV/OGG bytes
inline constexpr const char* kFont = "Font";                // font file bytes
inline constexpr const char* kManifest = "Manifest";        // JSON bundle list
inline constexpr const char* kRaw = "Raw";                  // anything else
}  // namespace AssetKind

// One named asset of a bundle file.
struct BundleEntry {
    std::string name;
    std::string kind;
    nlohmann::json meta = nlohmann::json::object();
    std::string bytes;
};

// File layout: "BNDL", format version (u32 LE), index size (u32 LE), the JSON index, then the
// asset bytes back to back. The index names each asset's kind, offset and size and the total
// size of the data, so a truncated or padded file is recognised before anything is used.
class BundleWriter {
public:
    explicit BundleWriter(std::string bundleName) : bundleName_(std::move(bundleName)) {}
    void Add(BundleEntry entry) { entries_.push_back(std::move(entry)); }
    const std::vector<BundleEntry>& entries() const { return entries_; }
    const std::string& bundleName() const { return bundleName_; }
    // Same entries give the same bytes.
    std::string Serialize() const;

private:
    std::string bundleName_;
    std::vector<BundleEntry> entries_;
};

struct BundleContents {
    std::string bundleName;
    std::vector<BundleEntry> entries;
};

class BundleReader {
public:
    // Whole, well-formed bundle bytes -> contents; nullopt and `error` otherwise.
    static std::optional<BundleContents> Parse(std::string_view bytes, std::string* error = nullptr);
};

// Case-insensitive equality, used for asset names.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
std::string ToLower(std::string_view s);

}  // namespace engine
