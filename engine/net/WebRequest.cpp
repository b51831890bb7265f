/*
 * Runs HTTP, HTTPS and file transfers on one shared curl multi handle without blocking the caller.
 * A request is made by Get, Post or Download, configured, and sent once; Send prepares its curl
 * handle and puts it in the active list. Poll must be called regularly: it drives curl, moves
 * finished requests to the pending list and then calls their completions. Failures and aborts
 * after Send take the same path, unless AbortAll drops them. The lists hold shared pointers that
 * keep sent requests alive, and the shared state has no lock, so it all belongs on one thread.
 */
#include "engine/net/WebRequest.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "engine/runtime/Log.h"

namespace engine {

namespace {

enum class Kind { Get, Post, Download };

struct State {
    CURLM* multi = nullptr;
    WebSettings settings;
    std::vector<std::shared_ptr<WebRequest>> active;   // handed to curl
    std::vector<std::shared_ptr<WebRequest>> pending;  // finished, completion not yet delivered
    // Set while Poll runs, so that a completion calling Poll returns at once instead of delivering
    // recursively.
    bool polling = false;
};

// Never destroyed: requests may still be alive during static destruction.
State& S() {
    static State* state = new State;
    return *state;
}

CURLM* Multi() {
    State& s = S();
    if (!s.multi) {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        s.multi = curl_multi_init();
    }
    return s.multi;
}

std::string UrlPart(CURLU* u, CURLUPart part) {
    char* text = nullptr;
    // Flags of 0 leave percent-escapes as they stand in the URL, so a part can be searched for in
    // other texts. A missing part and a failure both give an empty string.
    if (curl_url_get(u, part, &text, 0) != CURLUE_OK || !text) return {};
    std::string out = text;
    curl_free(text);
    return out;
}

// Header lines arrive with their line end: "HTTP/1.1 404 Not Found\r\n" loses the last two
// characters.
std::string TrimLine(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.pop_back();
    return line;
}

void EraseAll(std::string& text, const std::string& piece) {
    // An empty piece would be found again at the same place forever.
    if (piece.empty()) return;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at))
        text.erase(at, piece.size());
}

}  // namespace

// The curl side of a request and its results. Curl keeps the address of this struct and of
// errorBuffer while the easy handle lives, so it must not move; WebRequest holds it on the heap
// for that.
struct WebRequest::Impl {
    Kind kind = Kind::Get;
    std::string url;
    WebForm form;
    std::filesystem::path target;
    std::filesystem::path tempPath;
    std::FILE* file = nullptr;
    double timeoutSeconds = 0;
    Completion completion;

    CURL* easy = nullptr;
    curl_mime* mime = nullptr;
    curl_slist* headers = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    bool sent = false;
    bool done = false;
    bool networkError = false;
    bool httpError = false;
    long responseCode = 0;
    std::string error;
    std::string statusLine;
    std::string localError;  // set by our callbacks when they stop the transfer
    std::vector<uint8_t> body;
    uint64_t received = 0;
    // Zero while the size is unknown.
    uint64_t expected = 0;

    // The easy handle leaves the multi before its cleanup, and the mime parts and headers it
    // refers to are freed after it. Each pointer is nulled, so a second call does nothing.
    void ReleaseHandles() {
        if (easy) {
            curl_multi_remove_handle(Multi(), easy);
            curl_easy_cleanup(easy);
            easy = nullptr;
        }
        if (mime) curl_mime_free(mime);
        mime = nullptr;
        if (headers) curl_slist_free_all(headers);
        headers = nullptr;
    }

    // Deletes a partial download. After a successful one Finish has already cleared tempPath, so
    // nothing is removed.
    void DropTempFile() {
        if (file) std::fclose(file);
        file = nullptr;
        if (!tempPath.empty()) {
            std::error_code ec;
            std::filesystem::remove(tempPath, ec);
            tempPath.clear();
        }
    }

    // Clears httpError so that at most one of the two error flags is set.
    void Fail(std::string why) {
        networkError = true;
        httpError = false;
        error = std::move(why);
    }

    // Query strings and credentials never leave the request through error texts.
    std::string Sanitized(std::string text) const {
        CURLU* u = curl_url();
        if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
            EraseAll(text, UrlPart(u, CURLUPART_QUERY));
            EraseAll(text, UrlPart(u, CURLUPART_PASSWORD));
            EraseAll(text, UrlPart(u, CURLUPART_USER));
        }
        curl_url_cleanup(u);
        return text;
    }

    // Any return value other than n makes curl stop the transfer; localError then carries the
    // reason to Finish.
    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        const size_t n = size * count;
        if (self->kind == Kind::Download) {
            if (std::fwrite(data, 1, n, self->file) != n) {
                self->localError = "cannot write the downloaded file";
                return 0;
            }
        } else {
            // Also catches bodies whose size was not announced. With a limit of 100 and 90 bytes
            // held, 10 more fit, while 20 more stop the transfer and leave the 90 in place.
            if (self->body.size() + n > S().settings.maxBodyBytes) {
                self->localError =
                    "response body larger than " + std::to_string(S().settings.maxBodyBytes) + " bytes";
                return 0;
            }
            self->body.insert(self->body.end(), data, data + n);
        }
        self->received += n;
        return n;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        const size_t n = size * count;
        // Each response of a redirect chain sends its own status line; the last one wins, so
        // errors describe the final response. The length is tested first because data has no
        // terminator.
        if (n >= 5 && std::memcmp(data, "HTTP/", 5) == 0) self->statusLine = TrimLine(std::string(data, n));
        return n;
    }

    static int OnProgress(void* user, curl_off_t dltotal, curl_off_t, curl_off_t, curl_off_t) {
        auto* self = static_cast<Impl*>(user);
        // Curl passes 0 until it knows the size.
        if (dltotal > 0) self->expected = static_cast<uint64_t>(dltotal);
        return 0;
    }

    // Builds the curl handle; an empty answer means it is ready to run.
    std::string Prepare() {
        CURLU* u = curl_url();
        const bool parsed =
            curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
        std::string scheme = parsed ? UrlPart(u, CURLUPART_SCHEME) : "";
        curl_url_cleanup(u);
        // A URL that does not parse has an empty scheme and is refused here too.
        if (scheme != "http" && scheme != "https" && scheme != "file") return "unsupported URL";

        easy = curl_easy_init();
        if (!easy) return "cannot create a transfer";
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
        // Keeps curl from using signals, which act on the whole process, for its timeouts.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
        // Redirects stay within the scheme asked for: no https -> http, no http -> file.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, scheme == "file" ? 0L : 1L);
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, scheme.c_str());
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, S().settings.maxRedirects);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Impl::OnProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
        // Curl calls the progress function only with this set to 0; otherwise expected would stay
        // 0.
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        // The request's own timeout wins over the default, and with neither above zero no limit is
        // set. It covers the whole transfer; 1.5 seconds become 1500 ms.
        const double seconds = timeoutSeconds > 0 ? timeoutSeconds : S().settings.defaultTimeoutSeconds;
        if (seconds > 0)
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(seconds * 1000.0 + 0.5));
        // Refuses a body whose announced size is too large before it is read. Downloads go to disk
        // and have no size limit.
        if (kind != Kind::Download)
            curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                             static_cast<curl_off_t>(S().settings.maxBodyBytes));

        if (kind == Kind::Post) {
            mime = curl_mime_init(easy);
            for (const auto& part : form.parts()) {
                curl_mimepart* p = curl_mime_addpart(mime);
                curl_mime_name(p, part.name.c_str());
                // The explicit length lets data contain zero bytes.
                curl_mime_data(p, part.data.data(), part.data.size());
                if (part.isFile) {
                    curl_mime_filename(p, part.fileName.c_str());
                    curl_mime_type(p, part.contentType.c_str());
                }
            }
            curl_easy_setopt(easy, CURLOPT_MIMEPOST, mime);
            // No "Expect: 100-continue" round trip for uploads.
            headers = curl_slist_append(headers, "Expect:");
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        }

        if (kind == Kind::Download) {
            std::error_code ec;
            // An error here is not reported by itself; the fopen below then fails and gives the
            // answer.
            if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
            static std::atomic<unsigned> counter{0};
            tempPath = target;
            // Process id and counter keep parallel downloads of one target apart: "a.bin" in
            // process 42 first gives "a.bin.download-42-0". Staying in the target's directory lets
            // Finish put the file in place with a plain rename.
            tempPath += ".download-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
            file = std::fopen(tempPath.c_str(), "wb");
            if (!file) {
                tempPath.clear();
                return "cannot create the download file";
            }
        }
        return {};
    }

    // Called once when curl is finished with the transfer.
    void Finish(CURLcode result) {
        // Read before ReleaseHandles frees the handle. File transfers have no HTTP status and give
        // 0, so they cannot count as HTTP errors.
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &responseCode);
        if (result != CURLE_OK) {
            // Our own reason comes first, since curl would only report a general write error for a
            // stopped callback.
            if (!localError.empty())
                Fail(localError);
            else if (result == CURLE_FILESIZE_EXCEEDED)
                Fail("response body larger than " + std::to_string(S().settings.maxBodyBytes) + " bytes");
            else
                Fail(Sanitized(errorBuffer[0] ? errorBuffer : curl_easy_strerror(result)));
        } else if (responseCode >= 400) {
            // The transfer itself worked, so a Get or Post keeps the body of an error page for
            // data(). Without a status line a 404 reads "HTTP 404".
            httpError = true;
            error = statusLine.empty() ? "HTTP " + std::to_string(responseCode) : statusLine;
        }
        ReleaseHandles();

        if (kind == Kind::Download) {
            if (!networkError && !httpError) {
                // The data reaches the disk before the rename, so the target name does not come to
                // stand for a half-written file. An older target stays untouched if any step
                // fails.
                const bool flushed = std::fflush(file) == 0 && ::fsync(fileno(file)) == 0;
                const bool closed = std::fclose(file) == 0;
                // Already closed, even if fclose failed; DropTempFile must not close it again.
                file = nullptr;
                std::error_code ec;
                if (flushed && closed) std::filesystem::rename(tempPath, target, ec);
                if (!flushed || !closed || ec)
                    Fail("cannot write the downloaded file");
                else
                    tempPath.clear();
            }
            DropTempFile();
        }
        done = true;
    }
};

void WebForm::AddField(std::string name, std::string value) {
    parts_.push_back(Part{std::move(name), std::move(value), false, {}, {}});
}

void WebForm::AddBinaryData(std::string name, std::vector<uint8_t> bytes, std::string fileName,
                            std::string contentType) {
    parts_.push_back(Part{std::move(name), std::string(bytes.begin(), bytes.end()), true, std::move(fileName),
                          std::move(contentType)});
}

WebRequest::WebRequest() : impl_(std::make_unique<Impl>()) {}

WebRequest::~WebRequest() {
    impl_->ReleaseHandles();
    impl_->DropTempFile();
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    std::shared_ptr<WebRequest> r(new WebRequest);
    r->impl_->url = std::move(url);
    return r;
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, WebForm form) {
    auto r = Get(std::move(url));
    r->impl_->kind = Kind::Post;
    r->impl_->form = std::move(form);
    return r;
}

std::shared_ptr<WebRequest> WebRequest::Download(std::string url, std::filesystem::path target) {
    auto r = Get(std::move(url));
    r->impl_->kind = Kind::Download;
    r->impl_->target = std::move(target);
    return r;
}

// Escapes one query value, not a whole query: "a b&c" becomes "a%20b%26c".
std::string WebRequest::EscapeQuery(const std::string& text) {
    if (text.empty()) return {};
    char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    std::string out = escaped ? escaped : "";
    curl_free(escaped);
    return out;
}

std::string WebRequest::FileUrl(const std::filesystem::path& path) {
    const std::string text = std::filesystem::absolute(path).lexically_normal().generic_string();
    std::string out = "file://";
    size_t start = 0;
    // Escapes segment by segment so the slashes survive. For "/a b/c" the segments are empty, "a
    // b" and "c", and "/a%20b/c" is appended. The last search finds no slash and is cut to the
    // text's length, which ends the loop.
    while (start <= text.size()) {
        const size_t slash = std::min(text.find('/', start), text.size());
        if (slash > start) {  // a length of 0 would mean "up to the terminator"
            char* escaped = curl_easy_escape(nullptr, text.data() + start, static_cast<int>(slash - start));
            out += escaped ? escaped : "";
            curl_free(escaped);
        }
        if (slash < text.size()) out += '/';
        start = slash + 1;
    }
    return out;
}

// Zero, also used for negative values, selects the default timeout from the settings.
void WebRequest::setTimeout(double seconds) { impl_->timeoutSeconds = seconds < 0 ? 0 : seconds; }
double WebRequest::timeout() const { return impl_->timeoutSeconds; }
// Must be set before the Poll that delivers the request; one set later is not called.
void WebRequest::setCompletion(Completion completion) { impl_->completion = std::move(completion); }

// False means the request was already sent or aborted. A request that cannot be prepared still
// returns true and reports its failure through the completion.
bool WebRequest::Send() {
    Impl& d = *impl_;
    if (d.sent || d.done) return false;
    d.sent = true;
    State& s = S();
    CURLM* multi = Multi();
    if (std::string why = d.Prepare(); !why.empty()) {
        d.ReleaseHandles();
        d.DropTempFile();
        d.Fail(std::move(why));
        d.done = true;
        Log::Info("web request failed: " + logUrl() + " (" + d.error + ")");
        // Queued rather than reported here, so that the completion does not run inside Send.
        s.pending.push_back(shared_from_this());
        return true;
    }
    // Only registers the transfer; data moves when Poll runs curl.
    curl_multi_add_handle(multi, d.easy);
    s.active.push_back(shared_from_this());
    return true;
}

void WebRequest::Abort() {
    Impl& d = *impl_;
    if (d.done) return;
    d.ReleaseHandles();
    d.DropTempFile();
    d.Fail("Request aborted");
    d.done = true;
    // An unsent request is just closed: no completion is called, and a later Send returns false.
    if (!d.sent) return;
    State& s = S();
    // Taken before the erase, since the active list may hold the last reference.
    auto self = shared_from_this();
    std::erase(s.active, self);
    s.pending.push_back(self);
}

const std::string& WebRequest::url() const { return impl_->url; }

// Leaves out user, password, query and fragment so that the result can be logged. The port appears
// only if the URL names one.
std::string WebRequest::logUrl() const {
    CURLU* u = curl_url();
    std::string out = "(bad URL)";
    if (curl_url_set(u, CURLUPART_URL, impl_->url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        const std::string port = UrlPart(u, CURLUPART_PORT);
        out = UrlPart(u, CURLUPART_SCHEME) + "://" + UrlPart(u, CURLUPART_HOST) +
              (port.empty() ? "" : ":" + port) + UrlPart(u, CURLUPART_PATH);
    }
    curl_url_cleanup(u);
    return out;
}

bool WebRequest::isSent() const { return impl_->sent; }
bool WebRequest::isDone() const { return impl_->done; }
bool WebRequest::isNetworkError() const { return impl_->networkError; }
bool WebRequest::isHttpError() const { return impl_->httpError; }
long WebRequest::responseCode() const { return impl_->responseCode; }
const std::string& WebRequest::error() const { return impl_->error; }
const std::vector<uint8_t>& WebRequest::data() const { return impl_->body; }
std::string WebRequest::text() const { return std::string(impl_->body.begin(), impl_->body.end()); }
uint64_t WebRequest::downloadedBytes() const { return impl_->received; }

float WebRequest::downloadProgress() const {
    const Impl& d = *impl_;
    // A successful request reads 1 even if its size was never known. While running, 50 of 200
    // bytes give 0.25.
    if (d.done && !d.networkError && !d.httpError) return 1.f;
    if (d.expected == 0) return 0.f;
    return std::clamp(static_cast<float>(static_cast<double>(d.received) / static_cast<double>(d.expected)),
                      0.f, 1.f);
}

void WebRequests::Poll() {
    State& s = S();
    if (s.polling || (s.active.empty() && s.pending.empty())) return;
    s.polling = true;
    if (!s.active.empty()) {
        int running = 0;
        curl_multi_perform(Multi(), &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(Multi(), &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            WebRequest::Impl* impl = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &impl);
            // Copied out first, because msg is no longer valid once Finish has removed the handle
            // from the multi.
            const CURLcode result = msg->data.result;
            auto it = std::find_if(s.active.begin(), s.active.end(),
                                   [impl](const auto& r) { return r->impl_.get() == impl; });
            if (it == s.active.end()) continue;
            // Holds the request while it changes lists; without it the erase could free impl
            // before Finish.
            auto request = *it;
            s.active.erase(it);
            impl->Finish(result);
            if (impl->networkError || impl->httpError)
                Log::Info("web request failed: " + request->logUrl() + " (" + impl->error + ")");
            s.pending.push_back(std::move(request));
        }
    }
    // Completions may send new requests; those run from the next Poll on.
    auto finished = std::move(s.pending);
    // A moved-from vector has no guaranteed content, and completions may add to it during the
    // loop.
    s.pending.clear();
    for (auto& request : finished) {
        // Moving the completion out makes it run at most once and frees what it captured after the
        // call, even if that is the request itself.
        if (auto completion = std::move(request->impl_->completion)) completion(*request);
    }
    s.polling = false;
}

// Includes finished requests not yet delivered, but not the batch whose completions Poll is
// calling.
std::size_t WebRequests::InFlight() { return S().active.size() + S().pending.size(); }

void WebRequests::AbortAll() {
    State& s = S();
    // Moved out because Abort erases from the active list. Abort also queues each request as
    // pending, and the clear below drops them all, so their completions are not called.
    auto active = std::move(s.active);
    s.active.clear();
    for (auto& request : active) request->Abort();
    s.pending.clear();
}

// Limits are read when used: a new body limit also affects OnBody in running transfers, while
// timeout and redirects are fixed at Send.
WebSettings& WebRequests::Settings() { return S().settings; }

}  // namespace engine
