#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace framework {

// Base of every table row. Rows are plain records: public fields, no behaviour.
struct VRowData {
    int32_t key = 0;

    // True for a text that is neither empty nor exactly "0".
    static bool isValidString(const std::string& str) { return !str.empty() && str != "0"; }
};

// Wrappers that make a list of lists storable: a column of BaseIntList holds one inner list
// per element.
struct BaseByteList {
    std::vector<uint8_t> list;
    bool operator==(const BaseByteList&) const = default;
};
struct BaseIntList {
    std::vector<int32_t> list;
    bool operator==(const BaseIntList&) const = default;
};
struct BaseFloatList {
    std::vector<float> list;
    bool operator==(const BaseFloatList&) const = default;
};
struct BaseBoolList {
    std::vector<bool> list;
    bool operator==(const BaseBoolList&) const = default;
};
struct BaseStringList {
    std::vector<std::string> list;
    bool operator==(const BaseStringList&) const = default;
};
struct BaseByteListList {
    std::vector<BaseByteList> list;
};
struct BaseIntListList {
    std::vector<BaseIntList> list;
};
struct BaseFloatListList {
    std::vector<BaseFloatList> list;
};
struct BaseBoolListList {
    std::vector<BaseBoolList> list;
};
struct BaseStringListList {
    std::vector<BaseStringList> list;
};

// Colour and vector cells that the engine's math has no type for.
struct Color32 {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    bool operator==(const Color32&) const = default;
};
struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
    bool operator==(const Vec4&) const = default;
};

}  // namespace framework
