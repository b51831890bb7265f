/*
 * Spawns the test server, learns its port from the first line it prints, and sends it small
 * requests to steer and query it. Two pipes tie the child to the object: its stdout is read once
 * for the port, and the write end of its stdin stays open until Stop. A failed spawn or a missing
 * port line does not throw but leaves ok() false, so check ok() before using Url(). Control, Hits
 * and StatisticsQueries all go through RawGet and need a running server.
 */
#pragma once
// Runs tools/test_server as a child process on a free loopback port for the life of the object.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Passed to posix_spawn so that the child inherits the test's environment.
extern char** environ;

namespace testsupport {

class TestServer {
  public:
    struct Response {
        int status = 0;  // 0: no answer
        std::string body;
    };

    // `args` are extra switches (e.g. {"--fail", "500:/a.bin"}). Without `root` a fresh
    // temporary folder is served and removed again by the destructor.
    explicit TestServer(std::vector<std::string> args = {}, std::filesystem::path root = {}) {
        if (root.empty()) {
            static std::atomic<int> counter{0};
            // The process id separates test binaries running side by side and the counter
            // separates servers within one, as in test_server_4242_0 and test_server_4242_1.
            root = std::filesystem::temp_directory_path() /
                   ("test_server_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
            // An earlier process with the same id may have left a folder of this name.
            std::filesystem::remove_all(root);
            std::filesystem::create_directories(root);
            // Set only for a folder made here, so that Stop never deletes one the caller passed
            // in.
            ownsRoot_ = true;
        }
        root_ = root;
        Start(args);
    }
    ~TestServer() { Stop(); }
    // A copy would stop the same child and close the same descriptor a second time.
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    bool ok() const { return port_ > 0; }
    int port() const { return port_; }
    const std::filesystem::path& root() const { return root_; }
    std::string Url(std::string_view path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }

    // Changes switches at run time, e.g. Control("fail=404&path=/a.bin") or Control("reset=1").
    bool Control(std::string_view query) { return RawGet("/__control?" + std::string(query)).status == 200; }
    // How many requests the server has seen for `path` (failed and stalled ones included).
    long Hits(std::string_view path) {
        const auto r = RawGet("/__stats?path=" + std::string(path));
        // -1 keeps a failed query apart from a path with 0 hits.
        return r.status == 200 ? std::stol(r.body) : -1;
    }

    // A plain HTTP/1.0 GET over a socket, independent of the client code under test.
    // Queries of the statistics requests the server answered, in arrival order.
    std::vector<std::string> StatisticsQueries() const {
        std::vector<std::string> out;
        const auto r = RawGet("/__stats?queries=1");
        size_t start = 0;
        while (start < r.body.size()) {
            // The min covers a last line without a newline: for "a=1\nb=2" the second find gives
            // npos, end becomes 7, and start moves to 8, past the end.
            const size_t end = std::min(r.body.find('\n', start), r.body.size());
            out.push_back(r.body.substr(start, end - start));
            start = end + 1;
        }
        return out;
    }

    Response RawGet(const std::string& target) const {
        Response out;
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return out;
        // Five seconds for each blocking send or receive, not for the whole exchange.
        timeval tv{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port_));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string reply;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            // Under HTTP/1.0 without keep-alive the server closes the connection after its reply,
            // so the loop below reads to end of stream and needs no Content-Length.
            const std::string request = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
            // MSG_NOSIGNAL turns a write to a closed connection into an error; SIGPIPE would end
            // the test binary.
            if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
                static_cast<ssize_t>(request.size())) {
                char buf[4096];
                ssize_t n;
                while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) reply.append(buf, static_cast<size_t>(n));
            }
        }
        ::close(fd);
        const auto headerEnd = reply.find("\r\n\r\n");
        if (reply.rfind("HTTP/", 0) != 0 || headerEnd == std::string::npos) return out;
        // In "HTTP/1.0 200 OK" the first space is at 8, so atoi starts at 9 and stops after 200.
        out.status = std::atoi(reply.c_str() + reply.find(' ') + 1);
        out.body = reply.substr(headerEnd + 4);
        return out;
    }

  private:
    void Start(const std::vector<std::string>& extra) {
        int outPipe[2], inPipe[2];
        // Close-on-exec keeps the child from inheriting the parent's ends. If it held a copy of
        // inPipe[1], its stdin would never reach end of file. The dup2 copies made below do not
        // carry the flag.
        if (::pipe2(outPipe, O_CLOEXEC) != 0) return;
        if (::pipe2(inPipe, O_CLOEXEC) != 0) {
            ::close(outPipe[0]);
            ::close(outPipe[1]);
            return;
        }
        std::vector<std::string> args = {BOUNCE_TEST_SERVER, "--root", root_.string(),
                                         "--port",           "0",      "--stop-on-eof"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        // These pointers lead into the strings of args, so args must not change from here until
        // the spawn.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
        const int rc = posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, argv.data(), environ);
        // The child's ends are closed next in the parent, so that ReadPort sees end of file if the
        // child dies before printing.
        posix_spawn_file_actions_destroy(&actions);
        ::close(outPipe[1]);
        ::close(inPipe[0]);
        stdinWrite_ = inPipe[1];  // held open: the server stops when it closes
        if (rc != 0) {
            // The pid is unspecified after a failed spawn; -1 keeps Stop from signalling it. Stop
            // still closes stdinWrite_.
            pid_ = -1;
            ::close(outPipe[0]);
            return;
        }
        port_ = ReadPort(outPipe[0]);
        ::close(outPipe[0]);
    }

    // The first stdout line is "PORT <n>"; bounded wait.
    static int ReadPort(int fd) {
        std::string line;
        // Fixed once, so output arriving in small pieces cannot stretch the wait: after 4 seconds
        // the next poll gets at most 11.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (line.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) return -1;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) return -1;
            char buf[64];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) return -1;
            line.append(buf, static_cast<size_t>(n));
        }
        if (line.rfind("PORT ", 0) != 0) return -1;
        return std::atoi(line.c_str() + 5);
    }

    void Stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            // waitpid gives 0 while the child runs; its pid once reaped, or -1 on an error, ends
            // the loop. After 5 seconds SIGKILL follows, with a blocking wait that leaves no
            // zombie.
            while (::waitpid(pid_, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > deadline) {
                    ::kill(pid_, SIGKILL);
                    ::waitpid(pid_, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            pid_ = -1;
        }
        if (stdinWrite_ >= 0) ::close(stdinWrite_);
        stdinWrite_ = -1;
        if (ownsRoot_) {
            // The error code form does not throw on file system errors, which would end the
            // program from a destructor. The child has been waited for by now, so it no longer
            // writes here.
            std::error_code ec;
            std::filesystem::remove_all(root_, ec);
        }
    }

    std::filesystem::path root_;
    bool ownsRoot_ = false;
    pid_t pid_ = -1;
    int port_ = -1;
    int stdinWrite_ = -1;
};

}  // namespace testsupport
