#include "engine/storage/PlayerPrefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <variant>

#include "engine/runtime/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using Value = std::variant<int, float, std::string>;

struct Store {
    std::mutex mutex;
    std::map<std::string, Value, std::less<>> values;
    fs::path file;
    bool dirty = false;
    std::optional<std::size_t> writeFault;
};

Store& S() {
    static Store* store = new Store();  // never destroyed: a save may run during static teardown
    return *store;
}

// Writes all of `data` to `fd`, or only `limit` bytes when a fault is injected.
bool WriteAll(int fd, const std::string& data, std::optional<std::size_t> limit) {
    std::size_t total = limit ? std::min(*limit, data.size()) : data.size();
    std::size_t done = 0;
    while (done < total) {
        ssize_t n = ::write(fd, data.data() + done, total - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return !limit.has_value();
}

void SyncDirectory(const fs::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Temporary file in the same folder, flushed to disk, then renamed over the target, so
// readers only ever see a complete file.
bool WriteAtomically(const fs::path& file, const std::string& data, std::optional<std::size_t> fault,
                     std::string& error) {
    std::error_code ec;
    fs::path dir = file.parent_path();
    if (!dir.empty()) fs::create_directories(dir, ec);
    fs::path tmp = file;
    tmp += ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = WriteAll(fd, data, fault);
    if (!ok) {
        error = fault ? "write interrupted" : std::strerror(errno);
        ::close(fd);
        return false;  // a torn temp file may stay behind; it is never read as the store
    }
    if (::fsync(fd) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    SyncDirectory(dir);
    return true;
}

std::string Serialize(const std::map<std::string, Value, std::less<>>& values) {
    nlohmann::json ints = nlohmann::json::object();
    nlohmann::json floats = nlohmann::json::object();
    nlohmann::json strings = nlohmann::json::object();
    for (const auto& [key, value] : values) {
        if (const int* i = std::get_if<int>(&value)) {
            ints[key] = *i;
        } else if (const float* f = std::get_if<float>(&value)) {
            floats[key] = *f;
        } else {
            strings[key] = std::get<std::string>(value);
        }
    }
    nlohmann::json root = {{"ints", ints}, {"floats", floats}, {"strings", strings}};
    // Invalid UTF-8 in a key or text would make the whole save throw; replace it instead.
    return root.dump(1, '\t', false, nlohmann::json::error_handler_t::replace);
}

// Throws on any malformed content; the caller turns that into an empty store.
std::map<std::string, Value, std::less<>> Parse(const std::string& text) {
    std::map<std::string, Value, std::less<>> values;
    nlohmann::json root = nlohmann::json::parse(text);
    if (!root.is_object()) throw std::runtime_error("not an object");
    const nlohmann::json ints = root.value("ints", nlohmann::json::object());
    if (!ints.is_object()) throw std::runtime_error("ints is not an object");
    for (const auto& [key, v] : ints.items()) {
        if (!v.is_number_integer()) throw std::runtime_error("int expected for " + key);
        constexpr std::int64_t kMin = std::numeric_limits<int>::min();
        constexpr std::int64_t kMax = std::numeric_limits<int>::max();
        const bool fits = v.is_number_unsigned()
                              ? v.get<std::uint64_t>() <= static_cast<std::uint64_t>(kMax)
                              : v.get<std::int64_t>() >= kMin && v.get<std::int64_t>() <= kMax;
        if (!fits) throw std::runtime_error("int out of range for " + key);
        values[key] = static_cast<int>(v.get<std::int64_t>());
    }
    const nlohmann::json floats = root.value("floats", nlohmann::json::object());
    if (!floats.is_object()) throw std::runtime_error("floats is not an object");
    for (const auto& [key, v] : floats.items()) {
        // A non-finite float is written as null; it comes back as NaN.
        if (v.is_null()) {
            values[key] = std::nanf("");
            continue;
        }
        if (!v.is_number()) throw std::runtime_error("number expected for " + key);
        values[key] = v.get<float>();
    }
    const nlohmann::json strings = root.value("strings", nlohmann::json::object());
    if (!strings.is_object()) throw std::runtime_error("strings is not an object");
    for (const auto& [key, v] : strings.items()) {
        if (!v.is_string()) throw std::runtime_error("text expected for " + key);
        values[key] = v.get<std::string>();
    }
    return values;
}

bool SaveLocked(Store& s) {
    if (s.file.empty()) return false;
    if (!s.dirty) return true;
    std::optional<std::size_t> fault = s.writeFault;
    s.writeFault.reset();
    std::string error;
    if (!WriteAtomically(s.file, Serialize(s.values), fault, error)) {
        Log::Error("PlayerPrefs: cannot write " + s.file.string() + ": " + error);
        return false;
    }
    s.dirty = false;
    return true;
}

void Set(std::string_view key, Value value) {
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.values.find(key);
    if (it == s.values.end()) {
        s.values.emplace(std::string(key), std::move(value));
    } else {
        it->second = std::move(value);
    }
    s.dirty = true;
}

template <class T>
std::optional<T> Get(std::string_view key) {
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.values.find(key);
    if (it == s.values.end()) return std::nullopt;
    if (const T* v = std::get_if<T>(&it->second)) return *v;
    return std::nullopt;
}

}  // namespace

bool PlayerPrefs::Open(const fs::path& file) {
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.file = file;
    s.values.clear();
    s.dirty = false;

    std::error_code ec;
    if (!fs::exists(file, ec)) return !ec;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) {
        Log::Warning("PlayerPrefs: cannot read " + file.string() + ", starting empty");
        return false;
    }
    try {
        s.values = Parse(text.str());
    } catch (const std::exception& e) {
        Log::Warning("PlayerPrefs: corrupt file " + file.string() + " (" + e.what() + "), starting empty");
        s.values.clear();
        return false;
    }
    return true;
}

fs::path PlayerPrefs::Path() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().file;
}

void PlayerPrefs::SetInt(std::string_view key, int value) { Set(key, value); }
void PlayerPrefs::SetFloat(std::string_view key, float value) { Set(key, value); }
void PlayerPrefs::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) {
    return Get<int>(key).value_or(defaultValue);
}
float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
    return Get<float>(key).value_or(defaultValue);
}
std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    auto v = Get<std::string>(key);
    return v ? *v : std::string(defaultValue);
}

bool PlayerPrefs::HasKey(std::string_view key) {
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.values.find(key) != s.values.end();
}

void PlayerPrefs::DeleteKey(std::string_view key) {
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.values.find(key);
    if (it == s.values.end()) return;
    s.values.erase(it);
    s.dirty = true;
}

void PlayerPrefs::DeleteAll() {
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.values.empty()) return;
    s.values.clear();
    s.dirty = true;
}

bool PlayerPrefs::Save() {
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    return SaveLocked(s);
}

bool PlayerPrefs::HasUnsavedChanges() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().dirty;
}

void PlayerPrefs::InjectWriteFault(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().writeFault = bytes;
}

}  // namespace engine
