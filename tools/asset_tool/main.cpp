// Build step: turns the source folder assets/ (and the folders build steps generate beside it)
// into the packaged bundle_resources/.
//   asset_tool <source folder>... <package folder>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/PackageBuilder.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <source folder>... <package folder>\n", argv[0]);
        return 2;
    }
    std::vector<std::filesystem::path> sources(argv + 1, argv + argc - 1);
    const char* package = argv[argc - 1];
    engine::PackageBuilder builder;
    if (!builder.Scan(sources) || !builder.Write(package)) {
        for (const auto& e : builder.errors()) std::fprintf(stderr, "asset_tool: error: %s\n", e.c_str());
        return 1;
    }
    std::printf("asset_tool: %zu bundles and the manifest written to %s/bundle_resources\n", builder.bundles().size(),
                package);
    return 0;
}
