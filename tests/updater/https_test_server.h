/*
 * Serves canned answers over TLS from one background thread, so that client code can be tested
 * over real sockets. The constructor writes the certificate, builds the TLS context, binds a port
 * and then starts serve(), which hands each connection with a completed handshake to answer().
 * Tests change the routes and read the request log from their own thread, so mutex_ guards
 * routes_, requests_ and user_agent_. The destructor stops and joins the thread before it releases
 * the socket and the context the thread uses.
 */
#pragma once
// A small HTTPS server on 127.0.0.1 for the updater's tests, with a self-signed certificate made
// when it starts. One connection at a time, "Connection: close" on every answer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quorvel::test {

struct TestResponse {
    // Not explicit, so tests can write {200, body} or {302, "", {{"Location", url}}} where a
    // response is expected.
    TestResponse(int status_ = 200, std::string body_ = {}, std::vector<std::pair<std::string, std::string>> headers_ = {},
                 bool cut_short_ = false, bool endless_ = false)
        : status(status_), body(std::move(body_)), headers(std::move(headers_)), cut_short(cut_short_), endless(endless_) {}
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool cut_short = false;  // promise more bytes than sent, then drop the connection
    bool endless = false;    // no length; the body repeats until the client hangs up
};

class TestHttpsServer {
public:
    explicit TestHttpsServer(const std::filesystem::path& folder) {
        // A client that hangs up must not end the test binary.
        ::signal(SIGPIPE, SIG_IGN);
        make_certificate(folder / "test-ca.pem");
        listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port, which getsockname reads back below; servers
        // running side by side do not collide.
        addr.sin_port = 0;
        if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listen_fd_, 8) != 0)
            throw std::runtime_error("test server cannot listen");
        socklen_t len = sizeof addr;
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last, because serve() uses listen_fd_ and ctx_ without a lock and both must be
        // set by then.
        thread_ = std::thread([this] { serve(); });
    }
    ~TestHttpsServer() {
        stop_ = true;
        // An idle serve() notices stop_ within its 50 ms poll; one busy with a stalled client can
        // hold the join up to the socket timeouts.
        thread_.join();
        ::close(listen_fd_);
        SSL_CTX_free(ctx_);
    }
    TestHttpsServer(const TestHttpsServer&) = delete;
    TestHttpsServer& operator=(const TestHttpsServer&) = delete;

    void route(const std::string& path, TestResponse response) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(response);
    }
    void remove(const std::string& path) {
        std::lock_guard lock(mutex_);
        routes_.erase(path);
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string base() const { return "https://" + host(); }
    const std::filesystem::path& ca_file() const { return ca_file_; }
    // Returns a copy, so the caller can walk the list while the server thread adds to it.
    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::string last_user_agent() const {
        std::lock_guard lock(mutex_);
        return user_agent_;
    }
    void clear_requests() {
        std::lock_guard lock(mutex_);
        requests_.clear();
    }

private:
    // Makes a certificate that is both its own root and the server's certificate, so a client
    // given this one file as its CA accepts the server. The key stays in memory; the file holds
    // the certificate alone.
    void make_certificate(const std::filesystem::path& path) {
        ca_file_ = path;
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* cert = X509_new();
        // The version field counts from zero: 2 means X.509 version 3, the one that has
        // extensions.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), static_cast<long>(::getpid()));
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        X509V3_CTX v3;
        X509V3_set_ctx_nodb(&v3);
        // The certificate is its own issuer and subject here. The "hash" extension is computed
        // from the subject's public key, so the key must already be set.
        X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
        for (auto [nid, value] : {std::pair{NID_basic_constraints, "critical,CA:TRUE"},
                                  std::pair{NID_key_usage, "critical,digitalSignature,keyCertSign"},
                                  std::pair{NID_subject_key_identifier, "hash"},
                                  std::pair{NID_subject_alt_name, "IP:127.0.0.1"}}) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
            // X509_add_ext stores a copy, so the extension is freed here.
            X509_add_ext(cert, ext, -1);
            X509_EXTENSION_free(ext);
        }
        // The signature covers all the fields above, so nothing may change after it.
        X509_sign(cert, key, EVP_sha256());
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) throw std::runtime_error("cannot write the test certificate");
        PEM_write_X509(f, cert);
        std::fclose(f);

        ctx_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(ctx_, cert);
        SSL_CTX_use_PrivateKey(ctx_, key);
        // The context holds its own references to both, so these can go.
        X509_free(cert);
        EVP_PKEY_free(key);
    }

    void serve() {
        while (!stop_) {
            pollfd p{listen_fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            // One stalled client would otherwise block the single thread, and with it the
            // destructor, for good.
            timeval timeout{5, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
            SSL* ssl = SSL_new(ctx_);
            SSL_set_fd(ssl, fd);
            // A client that rejects the certificate ends the handshake, so its request never
            // reaches requests_; tests rely on an empty log to show a refusal.
            if (SSL_accept(ssl) == 1) answer(ssl);
            SSL_free(ssl);
            ::close(fd);
            // OpenSSL's error queue belongs to the thread, and leftovers from this connection
            // could be mistaken for errors of the next.
            ERR_clear_error();
        }
    }

    void answer(SSL* ssl) {
        std::string request;
        char buf[4096];
        // Reads up to the blank line that ends the headers. A request body is not waited for.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            const int n = SSL_read(ssl, buf, sizeof buf);
            if (n <= 0) return;
            request.append(buf, static_cast<size_t>(n));
        }
        const size_t sp1 = request.find(' ');
        const size_t sp2 = request.find(' ', sp1 + 1);
        // For "GET /plain HTTP/1.1" the spaces are at 3 and 10, so this takes 6 characters from
        // position 4: "/plain".
        const std::string path = request.substr(sp1 + 1, sp2 - sp1 - 1);
        TestResponse response;
        response.status = 404;
        {
            // The response is copied under the lock and written after it is released, so an
            // endless answer does not block route().
            std::lock_guard lock(mutex_);
            requests_.push_back(path);
            const std::string key = "\r\nUser-Agent: ";
            if (size_t at = request.find(key); at != std::string::npos)
                user_agent_ = request.substr(at + key.size(), request.find("\r\n", at + key.size()) - at - key.size());
            if (auto it = routes_.find(path); it != routes_.end()) response = it->second;
        }
        std::string head = "HTTP/1.1 " + std::to_string(response.status) + " X\r\n";
        // A cut-short body of 200000 bytes is announced as 300000, so the client sees the
        // connection end too early.
        const size_t length = response.body.size() + (response.cut_short ? 100000 : 0);
        if (!response.endless) head += "Content-Length: " + std::to_string(length) + "\r\n";
        head += "Connection: close\r\n";
        for (const auto& [k, v] : response.headers) head += k + ": " + v + "\r\n";
        head += "\r\n";
        write_all(ssl, head);
        if (response.endless) {
            // An empty body would make write_all succeed at once forever, hence the check.
            while (!stop_ && !response.body.empty() && write_all(ssl, response.body)) {
            }
            return;
        }
        write_all(ssl, response.body);
        if (!response.cut_short) SSL_shutdown(ssl);
    }

    static bool write_all(SSL* ssl, const std::string& data) {
        size_t done = 0;
        while (done < data.size()) {
            // SSL_write may take less than it is offered, so the loop goes on from done.
            const int n = SSL_write(ssl, data.data() + done, static_cast<int>(std::min<size_t>(data.size() - done, 16384)));
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    SSL_CTX* ctx_ = nullptr;
    std::filesystem::path ca_file_;
    int listen_fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<std::string, TestResponse> routes_;
    std::vector<std::string> requests_;
    std::string user_agent_;
};

}  // namespace quorvel::test
