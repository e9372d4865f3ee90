/*
 * Fetches https addresses with libcurl and lets the caller pull the answer piece by piece.
 * HttpsClient::get() configures a CurlBody and runs it until the first bytes arrive or the
 * transfer ends; after that the transfer moves on only inside read(). Curl pushes data through
 * on_write(), which keeps one chunk and pauses curl while that chunk is unread, so a slow reader
 * does not make memory grow. The remaining functions collect a body as text, extend an address and
 * choose a proxy from environment variables.
 */
#include "platform/https_client.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/language.h"
#include "core/utf8.h"
#include "platform/root_certificates.h"

namespace quorvel {
namespace {

// Several entry points call this, and call_once makes sure that curl's process-wide setup runs a
// single time, even with several threads.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Curl holds pointers to this object and to its error buffer, so it must stay at one address; that
// is why copying is deleted and get() creates it on the heap.
class CurlBody final : public HttpsBody {
public:
    CurlBody() : easy_(curl_easy_init()), multi_(curl_multi_init()) { error_[0] = '\0'; }
    ~CurlBody() override {
        // The easy handle has to leave the multi handle before either is cleaned up. added_ is
        // false when start() stopped early, and then there is nothing to remove.
        if (multi_ != nullptr && easy_ != nullptr && added_) curl_multi_remove_handle(multi_, easy_);
        if (easy_ != nullptr) curl_easy_cleanup(easy_);
        if (multi_ != nullptr) curl_multi_cleanup(multi_);
    }
    CurlBody(const CurlBody&) = delete;
    CurlBody& operator=(const CurlBody&) = delete;

    Result<void> start(const std::string& url, const HttpsSettings& s) {
        if (easy_ == nullptr || multi_ == nullptr) return fail(tr("cannot start a request", "tidak bisa memulai permintaan"));
        CURL* e = easy_;
        curl_easy_setopt(e, CURLOPT_URL, url.c_str());
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        // Keeps curl from using signals for its timeouts, which would affect the whole process and
        // its other threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // A library that cannot hold these to https with checked certificates gets no request.
        if (curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https") != CURLE_OK ||
            curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https") != CURLE_OK ||
            curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L) != CURLE_OK ||
            curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L) != CURLE_OK)
            return fail(tr("cannot start a request", "tidak bisa memulai permintaan"));
        if (!set_trust_anchors(e, s)) return fail(tr("cannot start a request", "tidak bisa memulai permintaan"));
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, s.max_redirects);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, s.connect_timeout_seconds);
        // Limits the whole transfer, not one read, so time the caller spends between reads counts
        // as well.
        curl_easy_setopt(e, CURLOPT_TIMEOUT, s.request_timeout_seconds);
        curl_easy_setopt(e, CURLOPT_USERAGENT, s.user_agent.c_str());
        // An empty proxy switches off curl's own reading of the environment.
        proxy_ = s.proxy.value_or("");
        curl_easy_setopt(e, CURLOPT_PROXY, proxy_.c_str());
        // A status of 400 or above ends the transfer as an error instead of delivering the
        // server's error page as content.
        curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 65536L);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_.data());
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CurlBody::on_write);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
        if (curl_multi_add_handle(multi_, e) != CURLM_OK)
            return fail(tr("cannot start a request", "tidak bisa memulai permintaan"));
        added_ = true;
        // The answer has started once its first bytes are here, or it ended.
        return drive();
    }

    // Serves waiting bytes first and touches the network only when there are none. It may return
    // fewer bytes than asked for; 0 for a non-empty buffer means that the answer ended without
    // error.
    Result<size_t> read(uint8_t* buffer, size_t size) override {
        if (size == 0) return size_t{0};
        if (pending_pos_ >= pending_.size()) {
            if (paused_) {
                // Reset before curl is resumed, because on_write may run inside that call and set
                // it again: the first held-back chunk fills pending_, and a second one pauses curl
                // once more.
                paused_ = false;
                // May hand over the held-back bytes at once, through on_write.
                curl_easy_pause(easy_, CURLPAUSE_CONT);
            }
            if (auto ok = drive(); !ok) return std::unexpected(ok.error());
        }
        if (pending_pos_ < pending_.size()) {
            const size_t n = std::min(size, pending_.size() - pending_pos_);
            std::memcpy(buffer, pending_.data() + pending_pos_, n);
            pending_pos_ += n;
            return n;
        }
        return size_t{0};
    }

    std::optional<uint64_t> announced_size() const override {
        curl_off_t length = -1;
        // Curl reports -1 when the server gave no length.
        if (curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0)
            return std::nullopt;
        return static_cast<uint64_t>(length);
    }

private:
    // Only the built-in public roots, or the file given in their place: the library's default
    // bundle and folder (the system's store, with any locally added root) are cleared, for the
    // server and for an HTTPS proxy alike.
    static bool set_trust_anchors(CURL* e, const HttpsSettings& s) {
        bool ok = curl_easy_setopt(e, CURLOPT_CAPATH, nullptr) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_PROXY_CAPATH, nullptr) == CURLE_OK;
        if (s.ca_file) {
            return ok && curl_easy_setopt(e, CURLOPT_CAINFO, s.ca_file->c_str()) == CURLE_OK &&
                   curl_easy_setopt(e, CURLOPT_PROXY_CAINFO, s.ca_file->c_str()) == CURLE_OK;
        }
        const std::string_view roots = built_in_root_certificates();
        // With NOCOPY curl refers to these bytes instead of copying them, so they have to stay in
        // place for as long as the handle uses them.
        curl_blob blob{const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_NOCOPY};
        return ok && curl_easy_setopt(e, CURLOPT_CAINFO, nullptr) == CURLE_OK &&
               curl_easy_setopt(e, CURLOPT_PROXY_CAINFO, nullptr) == CURLE_OK &&
               curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob) == CURLE_OK &&
               curl_easy_setopt(e, CURLOPT_PROXY_CAINFO_BLOB, &blob) == CURLE_OK;
    }

    static size_t on_write(char* data, size_t, size_t count, void* user) {
        auto* self = static_cast<CurlBody*>(user);
        if (self->pending_pos_ < self->pending_.size()) {
            // Hold curl back until the reader has taken what it has.
            self->paused_ = true;
            // Pausing means that none of this chunk was taken; curl delivers the same bytes again
            // after it is resumed, so nothing is lost.
            return CURL_WRITEFUNC_PAUSE;
        }
        // Replaces the old chunk, which has been read to its end by now. Curl passes a unit size
        // of 1, so count is the number of bytes.
        self->pending_.assign(data, data + count);
        self->pending_pos_ = 0;
        return count;
    }

    bool has_pending() const { return pending_pos_ < pending_.size(); }

    // Runs the transfer until bytes are waiting or it has ended.
    Result<void> drive() {
        // A paused transfer must not be waited for here, since only read() can resume it.
        while (!done_ && !has_pending() && !paused_) {
            int running = 0;
            if (CURLMcode mc = curl_multi_perform(multi_, &running); mc != CURLM_OK) return fail(curl_multi_strerror(mc));
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
                if (msg->msg == CURLMSG_DONE) {
                    // The end may be reported while the last chunk is still unread, so done_ alone
                    // does not mean that the reader has everything.
                    done_ = true;
                    result_ = msg->data.result;
                }
            }
            if (done_ || has_pending() || paused_) break;
            // Sleeps until a socket is ready or 1000 ms have passed, then lets curl work again, so
            // that its timeouts are noticed on a silent connection too.
            if (CURLMcode mc = curl_multi_poll(multi_, nullptr, 0, 1000, nullptr); mc != CURLM_OK)
                return fail(curl_multi_strerror(mc));
        }
        // A failure waits until the received bytes are read. If the connection breaks with 300
        // bytes waiting, read() first hands out those 300, and the call after that returns the
        // error.
        if (done_ && result_ != CURLE_OK && !has_pending()) return fail(error_text());
        return {};
    }

    std::string error_text() const {
        // Curl's error buffer usually tells more than the general text for the code, but it can be
        // empty.
        if (error_[0] != '\0') return std::string(error_.data());
        return curl_easy_strerror(result_);
    }

    CURL* easy_ = nullptr;
    CURLM* multi_ = nullptr;
    bool added_ = false;
    bool done_ = false;
    bool paused_ = false;
    CURLcode result_ = CURLE_OK;
    std::vector<uint8_t> pending_;
    size_t pending_pos_ = 0;
    std::string proxy_;
    std::array<char, CURL_ERROR_SIZE> error_{};
};

}  // namespace

HttpsClient::HttpsClient(HttpsSettings settings) : settings_(std::move(settings)) { global_init(); }

Result<std::unique_ptr<HttpsBody>> HttpsClient::get(const std::string& url) const {
    auto body = std::make_unique<CurlBody>();
    // On failure body is destroyed on return, which also takes the handle out of curl.
    if (auto started = body->start(url, settings_); !started) return std::unexpected(started.error());
    return std::unique_ptr<HttpsBody>(std::move(body));
}

Result<std::string> read_text(HttpsBody& body, size_t limit) {
    std::string text;
    std::array<uint8_t, 16384> buffer{};
    for (;;) {
        auto n = body.read(buffer.data(), buffer.size());
        if (!n) return std::unexpected(n.error());
        if (*n == 0) break;
        // Tested before appending, so text never exceeds the limit, and an answer of exactly limit
        // bytes passes. With a limit of 20000, 16384 bytes fit, but 5000 more would make 21384 and
        // fail.
        if (text.size() + *n > limit)
            return fail(fmt::format(fmt::runtime(tr("the answer is longer than {} bytes", "jawaban lebih dari {} bita")), limit));
        text.append(reinterpret_cast<const char*>(buffer.data()), *n);
    }
    // Checked on the whole text, because a character of several bytes may be split between two
    // reads.
    if (!is_valid_utf8(text)) return fail(tr("the answer is not valid UTF-8", "jawaban bukan UTF-8 yang valid"));
    return text;
}

std::optional<std::string> https_url_with_path_suffix(std::string_view url, std::string_view suffix) {
    global_init();
    CURLU* parsed = curl_url();
    if (parsed == nullptr) return std::nullopt;
    std::optional<std::string> out;
    const std::string text(url);
    char* scheme = nullptr;
    char* path = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && std::string_view(scheme) == "https" &&
        curl_url_get(parsed, CURLUPART_PATH, &path, 0) == CURLUE_OK) {
        // The suffix is joined as it stands, without adding or removing a slash: "/v1" and
        // "/models" give "/v1/models". Query and fragment are then dropped, so the suffix ends the
        // address.
        const std::string new_path = std::string(path) + std::string(suffix);
        char* joined = nullptr;
        if (curl_url_set(parsed, CURLUPART_PATH, new_path.c_str(), 0) == CURLUE_OK &&
            curl_url_set(parsed, CURLUPART_QUERY, nullptr, 0) == CURLUE_OK &&
            curl_url_set(parsed, CURLUPART_FRAGMENT, nullptr, 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_URL, &joined, 0) == CURLUE_OK)
            out = std::string(joined);
        // All three strings start as null, which curl_free accepts, so the cleanup is right
        // whichever step failed.
        curl_free(joined);
    }
    curl_free(scheme);
    curl_free(path);
    curl_url_cleanup(parsed);
    return out;
}

bool is_acceptable_proxy(std::string_view value) {
    if (value.empty()) return false;
    global_init();
    CURLU* url = curl_url();
    if (url == nullptr) return false;
    const std::string text(value);
    // Guessing the scheme lets a bare "host:8080" through as http. The second flag makes the
    // parser accept schemes it does not support itself; the list below then decides.
    bool ok = curl_url_set(url, CURLUPART_URL, text.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
    if (ok) {
        char* scheme = nullptr;
        char* host = nullptr;
        ok = curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
             curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK && host != nullptr && host[0] != '\0';
        if (ok) {
            std::string s(scheme);
            // Lower case first, so that "SOCKS5" matches its entry in the list.
            for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            static constexpr std::array<std::string_view, 6> kSchemes{"http", "https", "socks4", "socks4a", "socks5", "socks5h"};
            ok = std::find(kSchemes.begin(), kSchemes.end(), s) != kSchemes.end();
        }
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(url);
    return ok;
}

std::optional<std::string> proxy_from_environment(const EnvironmentReader& getenv) {
    static constexpr std::array<const char*, 6> kNames{"ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy", "HTTP_PROXY",
                                                      "http_proxy"};
    // The first acceptable value wins, in this order. An empty or unusable ALL_PROXY does not end
    // the search: the next names are still tried, and the value found is returned as written.
    for (const char* name : kNames) {
        if (auto value = getenv(name); value && is_acceptable_proxy(*value)) return value;
    }
    return std::nullopt;
}

std::optional<std::string> proxy_from_environment() {
    return proxy_from_environment([](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    });
}

}  // namespace quorvel
