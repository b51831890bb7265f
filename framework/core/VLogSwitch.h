#pragma once
#include <string_view>

namespace framework {

// The framework's log switch: information lines pass only while it is on; warnings and
// errors always pass. The locator V exposes it as its log flag.
bool IsShowLog();
void SetShowLog(bool on);
void LogInfo(std::string_view text);

}  // namespace framework
