#pragma once
// GET requests over HTTPS only: certificates checked, redirects followed only to https, answers
// read piece by piece so that a large body never has to sit in memory.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"

namespace quorvel {

struct HttpsSettings {
    std::string user_agent;
    long connect_timeout_seconds = 10;
    long request_timeout_seconds = 600;  // from connecting to the last byte of the answer
    long max_redirects = 5;
    // Trust anchors in place of the built-in public roots; tests use a certificate made on the spot.
    std::optional<std::filesystem::path> ca_file;
    // none: requests go direct, whatever the environment says.
    std::optional<std::string> proxy;
};

// The body of an answer whose status was below 400.
class HttpsBody {
public:
    virtual ~HttpsBody() = default;
    // Up to `size` bytes; 0 once the answer is complete.
    virtual Result<size_t> read(uint8_t* buffer, size_t size) = 0;
    // The length the server announced for the body, when it did.
    virtual std::optional<uint64_t> announced_size() const { return std::nullopt; }
};

class HttpsClient {
public:
    explicit HttpsClient(HttpsSettings settings);
    // Connects and waits for the answer to start; a connection, certificate or time-out
    // failure, a refused redirect or a status of 400 or more is an error.
    Result<std::unique_ptr<HttpsBody>> get(const std::string& url) const;
    const HttpsSettings& settings() const { return settings_; }

private:
    HttpsSettings settings_;
};

inline constexpr size_t kMaxTextAnswer = 10'485'760;

// The rest of the body as UTF-8 text of at most `limit` bytes.
Result<std::string> read_text(HttpsBody& body, size_t limit = kMaxTextAnswer);

// The https address with `suffix` added to its parsed path, without query or fragment; none
// when the text is not an https address.
std::optional<std::string> https_url_with_path_suffix(std::string_view url, std::string_view suffix);

// Whether the client takes the value as a proxy address (http, https or socks schemes, or none).
bool is_acceptable_proxy(std::string_view value);

using EnvironmentReader = std::function<std::optional<std::string>(const char* name)>;
// The first of ALL_PROXY, all_proxy, HTTPS_PROXY, https_proxy, HTTP_PROXY, http_proxy that is set
// and acceptable; a rejected value is passed over.
std::optional<std::string> proxy_from_environment(const EnvironmentReader& getenv);
std::optional<std::string> proxy_from_environment();

}  // namespace quorvel
