#pragma once
#include <string>
#include <string_view>

namespace engine {

// MD5 of the bytes of `data` as 32 upper-case hexadecimal digits, two per byte in byte order.
std::string Md5Hex(std::string_view data);

}  // namespace engine
