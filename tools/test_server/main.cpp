// Local HTTP server for tests. Serves a content folder on the loopback interface and speaks the
// archive upload/download and time services. Failure modes (error statuses, stalls, truncated
// bodies) are set on the command line or at run time through /__control, so one server can
// take a test through several cases.
//
//   test_server --root DIR [--port N] [--archive-dir DIR] [--fail CODE[:PATH]]
//               [--stall SECONDS[:PATH]] [--truncate half|short[:PATH]] [--time TEXT]
//               [--stop-on-eof]
//
// Port 0 (the default) picks a free port. The first stdout line is always "PORT <n>".
// A switch without PATH applies to every path; a PATH switch wins over the global one.
//
//   GET /__control?fail=500&path=/a.bin     fail=0 clears; stall=SECONDS; truncate=half|short|off;
//                                          time=TEXT (empty: the real clock); reset=1 clears all
//   GET /__stats[?path=/a.bin]              request counts per path
//   GET /__stats?queries=1                  queries of the statistics requests answered, in order
//   GET /statistics?...                     the statistics service: answers 200 "OK"
//   GET /__redirect?to=URL                  302 to URL (for redirect policy tests)
#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

enum class Truncate { Off, Half, Short };

struct Switches {
    std::map<std::string, int> fail;  // "" = every path
    std::map<std::string, double> stall;
    std::map<std::string, Truncate> truncate;
    std::optional<std::string> fixedTime;
    std::map<std::string, long> hits;
    std::vector<std::string> statistics;  // raw queries, in arrival order
};

std::mutex g_mutex;
std::condition_variable g_stopCv;
bool g_stopping = false;
Switches g_switches;
fs::path g_root;
fs::path g_archiveDir;

template <class T>
std::optional<T> Lookup(const std::map<std::string, T>& rules, const std::string& path) {
    if (auto it = rules.find(path); it != rules.end()) return it->second;
    if (auto it = rules.find(""); it != rules.end()) return it->second;
    return std::nullopt;
}

template <class T>
void SetRule(std::map<std::string, T>& rules, const std::string& path, T value, bool clear) {
    if (clear)
        rules.erase(path);
    else
        rules[path] = value;
}

std::optional<Truncate> ParseTruncate(const std::string& text) {
    if (text == "half") return Truncate::Half;
    if (text == "short") return Truncate::Short;
    if (text == "off" || text.empty()) return Truncate::Off;
    return std::nullopt;
}

// Applies one switch; `value` may carry ":PATH". False on a malformed value.
bool ApplySwitch(const std::string& name, const std::string& value, std::string path) {
    try {
        if (name == "fail") {
            const int code = std::stoi(value);
            if (code != 0 && (code < 400 || code > 599)) return false;
            SetRule(g_switches.fail, path, code, code == 0);
        } else if (name == "stall") {
            const double seconds = std::stod(value);
            if (seconds < 0) return false;
            SetRule(g_switches.stall, path, seconds, seconds == 0);
        } else if (name == "truncate") {
            const auto mode = ParseTruncate(value);
            if (!mode) return false;
            SetRule(g_switches.truncate, path, *mode, *mode == Truncate::Off);
        } else if (name == "time") {
            if (value.empty())
                g_switches.fixedTime.reset();
            else
                g_switches.fixedTime = value;
        } else {
            return false;
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// "VALUE:PATH" or "VALUE".
std::pair<std::string, std::string> SplitPath(const std::string& arg) {
    const auto colon = arg.find(':');
    if (colon == std::string::npos) return {arg, ""};
    return {arg.substr(0, colon), arg.substr(colon + 1)};
}

// A file below `base` for a request path, or nothing when the path leaves it or is not a file.
std::optional<fs::path> Resolve(const fs::path& base, const std::string& requestPath) {
    fs::path rel = fs::path(requestPath).relative_path();
    for (const auto& part : rel)
        if (part == ".." || part == ".") return std::nullopt;
    const fs::path full = base / rel;
    std::error_code ec;
    if (!fs::is_regular_file(full, ec)) return std::nullopt;
    return full;
}

// One path component given by a client: no separators, no dot names.
bool SafeName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

void ServeFile(const fs::path& file, const std::string& requestPath, httplib::Response& res) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    auto bytes = std::make_shared<std::string>(buffer.str());

    Truncate mode;
    {
        std::lock_guard lock(g_mutex);
        mode = Lookup(g_switches.truncate, requestPath).value_or(Truncate::Off);
    }
    const std::string type = "application/octet-stream";
    if (mode == Truncate::Short) {
        res.set_content(bytes->substr(0, bytes->size() / 2), type);
    } else if (mode == Truncate::Half) {
        // Announce every byte, send half, then drop the connection.
        const size_t half = bytes->size() / 2;
        res.set_content_provider(bytes->size(), type,
                                 [bytes, half](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset < half) sink.write(bytes->data() + offset, half - offset);
                                     return offset < half;
                                 });
    } else {
        res.set_content(*bytes, type);
    }
}

void HandleGet(const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/time.php" || EndsWith(req.path, "/time.php")) {
        std::string answer;
        {
            std::lock_guard lock(g_mutex);
            answer =
                g_switches.fixedTime.value_or(std::to_string(static_cast<long long>(std::time(nullptr))));
        }
        res.set_content(answer, "text/plain");
        return;
    }
    auto file = Resolve(g_root, req.path);
    if (!file && g_archiveDir != g_root) file = Resolve(g_archiveDir, req.path);
    if (!file) {
        res.status = 404;
        res.set_content("not found\n", "text/plain");
        return;
    }
    ServeFile(*file, req.path, res);
}

void HandleUpload(const httplib::Request& req, httplib::Response& res) {
    auto fail = [&](const char* why) {
        res.status = 400;
        res.set_content(std::string(why) + "\n", "text/plain");
    };
    if (!req.is_multipart_form_data()) return fail("expected multipart/form-data");
    if (!req.has_file("gameName") || !req.has_file("accountPlatform") || !req.has_file("archive"))
        return fail("missing gameName, accountPlatform or archive");
    const std::string game = req.get_file_value("gameName").content;
    const std::string platform = req.get_file_value("accountPlatform").content;
    const auto archive = req.get_file_value("archive");
    if (!SafeName(game) || !SafeName(platform) || !SafeName(archive.filename))
        return fail("bad gameName, accountPlatform or file name");

    // Stored where the matching download GET finds it: <prefix><game>/<platform>/<file>.
    const std::string prefix =
        req.path.substr(0, req.path.size() - std::string("upload_data_file.php").size());
    fs::path rel = fs::path(prefix).relative_path();
    for (const auto& part : rel)
        if (part == ".." || part == ".") return fail("bad path");
    const fs::path dir = g_archiveDir / rel / game / platform;
    std::error_code ec;
    fs::create_directories(dir, ec);
    const fs::path target = dir / archive.filename;
    const fs::path temp = dir / (archive.filename + ".uploading");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(archive.content.data(), static_cast<std::streamsize>(archive.content.size()));
        if (!out.flush()) {
            res.status = 500;
            res.set_content("cannot store\n", "text/plain");
            return;
        }
    }
    fs::rename(temp, target, ec);
    if (ec) {
        res.status = 500;
        res.set_content("cannot store\n", "text/plain");
        return;
    }
    res.set_content("OK", "text/plain");
}

void HandleControl(const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(g_mutex);
    if (req.has_param("reset")) {
        auto hits = std::move(g_switches.hits);
        auto statistics = std::move(g_switches.statistics);
        g_switches = Switches{};
        g_switches.hits = std::move(hits);
        g_switches.statistics = std::move(statistics);
    }
    const std::string path = req.get_param_value("path");
    for (const char* name : {"fail", "stall", "truncate", "time"}) {
        if (!req.has_param(name)) continue;
        if (!ApplySwitch(name, req.get_param_value(name), path)) {
            res.status = 400;
            res.set_content(std::string("bad value for ") + name + "\n", "text/plain");
            return;
        }
    }
    res.set_content("OK", "text/plain");
}

void HandleRedirect(const httplib::Request& req, httplib::Response& res) {
    if (!req.has_param("to")) {
        res.status = 400;
        return;
    }
    res.set_redirect(req.get_param_value("to"), 302);
}

void HandleStatistics(const httplib::Request& req, httplib::Response& res) {
    const auto q = req.target.find('?');
    {
        std::lock_guard lock(g_mutex);
        g_switches.statistics.push_back(q == std::string::npos ? std::string() : req.target.substr(q + 1));
    }
    res.set_content("OK", "text/plain");
}

void HandleStats(const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(g_mutex);
    if (req.has_param("queries")) {
        std::string text;
        for (const auto& query : g_switches.statistics) text += query + "\n";
        res.set_content(text, "text/plain");
        return;
    }
    if (req.has_param("path")) {
        const auto it = g_switches.hits.find(req.get_param_value("path"));
        res.set_content(std::to_string(it == g_switches.hits.end() ? 0 : it->second), "text/plain");
        return;
    }
    std::string text;
    for (const auto& [path, count] : g_switches.hits)
        text += "hits " + path + " " + std::to_string(count) + "\n";
    res.set_content(text, "text/plain");
}

// Counts the request, holds it while a stall applies and answers it when a failure applies.
httplib::Server::HandlerResponse PreRoute(const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/__control" || req.path == "/__stats")
        return httplib::Server::HandlerResponse::Unhandled;
    std::unique_lock lock(g_mutex);
    ++g_switches.hits[req.path];
    if (const auto stall = Lookup(g_switches.stall, req.path)) {
        g_stopCv.wait_for(lock, std::chrono::duration<double>(*stall), [] { return g_stopping; });
    }
    if (const auto code = Lookup(g_switches.fail, req.path)) {
        res.status = *code;
        res.set_content("failed by switch\n", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
}

int Usage() {
    std::cerr << "usage: test_server --root DIR [--port N] [--archive-dir DIR] [--fail CODE[:PATH]]\n"
                 "                   [--stall SECONDS[:PATH]] [--truncate half|short[:PATH]] [--time TEXT]\n"
                 "                   [--stop-on-eof]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int port = 0;
    bool stopOnEof = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        if (arg == "--stop-on-eof") {
            stopOnEof = true;
            continue;
        }
        const auto value = next();
        if (!value) return Usage();
        if (arg == "--root") {
            g_root = *value;
        } else if (arg == "--archive-dir") {
            g_archiveDir = *value;
        } else if (arg == "--port") {
            port = std::atoi(value->c_str());
        } else if (arg == "--fail" || arg == "--stall" || arg == "--truncate") {
            const auto [v, path] = SplitPath(*value);
            if (!ApplySwitch(arg.substr(2), v, path)) return Usage();
        } else if (arg == "--time") {
            ApplySwitch("time", *value, "");
        } else {
            return Usage();
        }
    }
    std::error_code ec;
    if (g_root.empty() || !fs::is_directory(g_root, ec)) return Usage();
    if (g_archiveDir.empty()) g_archiveDir = g_root;

    // Signals are taken by one thread with sigwait; block them before any thread starts.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    // A body sent after its headers would otherwise wait for the client's delayed
    // acknowledgement, about 40 ms: hundreds of frames of a headless run.
    server.set_tcp_nodelay(true);
    server.set_pre_routing_handler(PreRoute);
    server.Get("/__control", HandleControl);
    server.Get("/__stats", HandleStats);
    server.Get("/__redirect", HandleRedirect);
    server.Get("/statistics", HandleStatistics);
    server.Post(R"(.*/upload_data_file\.php)", HandleUpload);
    server.Get(".*", HandleGet);

    const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1")
                                : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        std::cerr << "test_server: cannot bind 127.0.0.1:" << port << "\n";
        return 1;
    }
    std::printf("PORT %d\n", bound);
    std::fflush(stdout);

    auto stop = [&server] {
        {
            std::lock_guard lock(g_mutex);
            g_stopping = true;
        }
        g_stopCv.notify_all();
        server.stop();
        // Keep-alive connections of clients would hold the worker pool for its read time-out;
        // nothing is left to flush (uploads land by rename), so leave now.
        std::fflush(stdout);
        std::_Exit(0);
    };
    std::thread([stopSignals, stop] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        stop();
    }).detach();
    if (stopOnEof) {
        // The parent holds our stdin open; when it goes away, so do we.
        std::thread([stop] {
            char buf[256];
            while (::read(STDIN_FILENO, buf, sizeof buf) > 0) {
            }
            stop();
        }).detach();
    }

    server.listen_after_bind();
    return 0;
}
