// Build step: turns the source folder assets/ into the packaged bundle_resources/.
//   asset_tool <source folder> <package folder>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/assets/PackageBuilder.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <source folder> <package folder>\n", argv[0]);
        return 2;
    }
    engine::PackageBuilder builder;
    if (!builder.Scan(argv[1]) || !builder.Write(argv[2])) {
        for (const auto& e : builder.errors()) std::fprintf(stderr, "asset_tool: error: %s\n", e.c_str());
        return 1;
    }
    std::printf("asset_tool: %zu bundles and the manifest written to %s/bundle_resources\n", builder.bundles().size(),
                argv[2]);
    return 0;
}
