/*
 * Keeps one process-wide atomic flag, on at start, which LogInfo reads anew for each line.
 */
#include "framework/core/VLogSwitch.h"

#include <atomic>

#include "engine/runtime/Log.h"

namespace framework {
namespace {
std::atomic<bool> g_showLog{true};
}

bool IsShowLog() { return g_showLog.load(); }
void SetShowLog(bool on) { g_showLog.store(on); }
void LogInfo(std::string_view text) {
    if (g_showLog.load()) engine::Log::Info(text);
}

}  // namespace framework
