#pragma once
// Reading the shipped source content (tables, templates) from tests.
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

// The bytes of a file under the source tree, e.g. "assets/tables/TextSheetData.csv"; empty
// when it cannot be read.
inline std::string ReadSourceFile(const std::string& relative) {
    std::ifstream in(std::string(BOUNCE_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace testsupport
