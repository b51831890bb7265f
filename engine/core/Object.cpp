/*
 * Gives each Object an id from one atomic counter, starting at 1.
 */
#include "engine/core/Object.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<int> g_nextId{1};
}
Object::Object() : id_(g_nextId++) {}
}  // namespace engine
