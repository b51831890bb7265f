#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Limits shared by every request. Changing them affects requests sent afterwards.
struct WebSettings {
    // A request without a time-out of its own gets this one (seconds; 0 = none), so a hung
    // server cannot hold a caller's queue for the whole run.
    double defaultTimeoutSeconds = 60;
    // Bodies kept in memory fail beyond this size; downloads to a file are not capped.
    std::size_t maxBodyBytes = 64u * 1024u * 1024u;
    // Redirects are followed up to this count and only within the request's own scheme.
    long maxRedirects = 5;
};

// A multipart/form-data body: text fields and file parts, sent in the order added.
class WebForm {
  public:
    struct Part {
        std::string name;
        std::string data;
        bool isFile = false;
        std::string fileName;
        std::string contentType;
    };
    void AddField(std::string name, std::string value);
    void AddBinaryData(std::string name, std::vector<uint8_t> bytes, std::string fileName,
                       std::string contentType = "application/octet-stream");
    const std::vector<Part>& parts() const { return parts_; }

  private:
    std::vector<Part> parts_;
};

// One GET, POST or download over http://, https:// or file://, run by WebRequests::Poll on
// the main thread. Create, configure, Send; then watch isDone or take the completion
// callback, which always runs inside a later Poll, never inside Send or Abort.
// A sent request is kept alive until its completion has been delivered.
class WebRequest : public std::enable_shared_from_this<WebRequest> {
  public:
    using Completion = std::function<void(WebRequest&)>;

    static std::shared_ptr<WebRequest> Get(std::string url);
    static std::shared_ptr<WebRequest> Post(std::string url, WebForm form);
    // Streams the body to a temporary file beside `target` and renames it over `target` only
    // when the whole body arrived without error; a failed download leaves `target` as it was.
    static std::shared_ptr<WebRequest> Download(std::string url, std::filesystem::path target);

    // A text as one query value: every byte but letters, digits and -._~ as %XX.
    static std::string EscapeQuery(const std::string& text);
    // "file://" URL for a local path, escaped.
    static std::string FileUrl(const std::filesystem::path& path);

    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // Whole-request time-out in seconds; 0 leaves the settings' default. Before Send.
    void setTimeout(double seconds);
    double timeout() const;
    void setCompletion(Completion completion);

    // Starts the request; false when it was already sent or aborted.
    bool Send();
    // Stops the transfer. The request is done at once with a network error; a sent request's
    // completion still runs, in the next Poll.
    void Abort();

    const std::string& url() const;
    // scheme://host[:port]/path without credentials, query or fragment: safe to log.
    std::string logUrl() const;
    bool isSent() const;
    bool isDone() const;
    // The transfer failed: no connection, time-out, truncated body, abort, local write error.
    bool isNetworkError() const;
    // The transfer worked and the server answered with a status of 400 or more.
    bool isHttpError() const;
    // HTTP status of the final response; 0 when none arrived and for file:// URLs.
    long responseCode() const;
    // Empty on success; else why it failed (for HTTP errors the status line).
    const std::string& error() const;
    // Response body of a GET or POST (empty for downloads).
    const std::vector<uint8_t>& data() const;
    std::string text() const;
    // Fraction of the body received, 0..1; 1 once finished successfully; 0 while the length is
    // unknown.
    float downloadProgress() const;
    uint64_t downloadedBytes() const;

  private:
    struct Impl;
    WebRequest();
    std::unique_ptr<Impl> impl_;
    friend class WebRequests;
};

// The set of requests in flight, driven by the frame loop.
class WebRequests {
  public:
    // Advances every transfer without blocking and delivers completions. Once per frame, main
    // thread only.
    static void Poll();
    // Sent requests whose completion has not been delivered yet.
    static std::size_t InFlight();
    // Aborts everything in flight and drops pending completions without calling them
    // (shutdown and test isolation).
    static void AbortAll();
    static WebSettings& Settings();
};

}  // namespace engine
