/*
 * Runs the whole update check against a local HTTPS server: asking for the latest version, reading
 * the changelog, and for an installed copy fetching the checksum, downloading, verifying and
 * offering the installer. A test sets routes with offer() and publish(), calls run(), and looks at
 * the returned error, the messages drained by take(), the server's request log and the files on
 * disk. UpdateCheckState lives on between runs, so a prepared installer changes what the next run
 * does. The last two tests put the same check inside update_thread, driven by its interval and by
 * requests.
 */
#include "test_language.h"
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/language.h"
#include "https_test_server.h"
#include "platform/scoped_env.h"
#include "platform/sha256.h"
#include "updater/installer_download.h"
#include "updater/update_check.h"
#include "updater/update_thread.h"

namespace quorvel {
namespace {

namespace m = update_message;

using quorvel::test::LanguageScope;

// Makes a new folder on each call. The caller has to remove it, as the fixture's destructor does.
std::filesystem::path make_temp_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-updater-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    return pattern;
}

// A file that cannot be opened reads as empty, so a comparison with expected contents still fails.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string sha256_hex(const std::string& data) {
    Sha256 sha;
    sha.update(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    return hex_lower(sha.finish());
}

// Starts and ends with a slash, so it fits between the server's base address and a file name.
constexpr const char* kFolder = "/apps/office/quorvel/windows/";

// Gives each test its own folder, server, settings and message channel. The state starts as that
// of a portable copy; tests of the download set check.installed.
class UpdateCheck : public ::testing::Test {
protected:
    UpdateCheck() : root(make_temp_folder()), server(root) {
        settings.service_host = server.host();
        settings.download_host = server.host();
        settings.https = default_https_settings();
        // The server's own certificate is the root the client accepts; tests about refused
        // certificates replace this.
        settings.https.ca_file = server.ca_file();
        // Requests must go straight to the loopback server, whatever proxy the environment names.
        settings.https.proxy = std::nullopt;
        settings.https.request_timeout_seconds = 20;
        // Keeps downloads inside the test's folder, where the destructor removes them.
        settings.temp_folder = root;
        settings.blocked_marker = root / "local" / "Quorvel" / "pembaruan-diblokir.txt";
        auto [tx, rx] = make_channel<UpdateMessage>();
        messages = std::move(tx);
        received = std::move(rx);
    }
    ~UpdateCheck() override {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // Without an address the answer carries a JSON null. Both strings go in unescaped, so they
    // must not hold characters that JSON needs escaped.
    void offer(const std::string& version, std::optional<std::string> url = std::nullopt) {
        std::string body = "{\"versi\":\"" + version + "\",\"url_pemasang\":" + (url ? "\"" + *url + "\"" : "null") + "}";
        server.route("/api/aplikasi/quorvel", {200, body});
    }
    std::string folder_url() const { return server.base() + kFolder; }
    // Sets two routes, the file and its checksum. A checksum passed in is served exactly as given;
    // otherwise the body is the digest, two spaces, the name and a line feed. Calling it again
    // replaces both routes.
    void publish(const std::string& name, const std::string& bytes, std::optional<std::string> checksum = std::nullopt) {
        server.route(std::string(kFolder) + name, {200, bytes});
        server.route(std::string(kFolder) + name + ".sha256", {200, checksum.value_or(sha256_hex(bytes) + "  " + name + "\n")});
    }
    // The folder the updater is expected to use, named after the effective user id.
    std::filesystem::path downloads() const { return root / ("Quorvel-" + std::to_string(geteuid())); }

    // Runs one check on the calling thread, so messages and repaints are complete when it returns.
    Result<void> run(bool manual) {
        return check_for_update(check, manual, messages, [this] { ++repaints; }, settings);
    }
    // Empties the channel, so a later call sees only newer messages. It does not wait.
    std::vector<UpdateMessage> take() {
        std::vector<UpdateMessage> out;
        std::optional<UpdateMessage> m;
        while (received.try_receive(m) == ReceiveStatus::Item) out.push_back(std::move(*m));
        return out;
    }
    // Compares the full path, so the checksum's address does not count as the installer's.
    size_t requests_for(const std::string& path) const {
        size_t n = 0;
        for (const std::string& r : server.requests()) n += r == path;
        return n;
    }

    // Must stay above server: members are initialised in this order, and the server writes its
    // certificate into this folder.
    std::filesystem::path root;
    test::TestHttpsServer server;
    UpdateSettings settings;
    // Carries what one run leaves for the next. Once prepared is set, a further run for that
    // version skips the download, so tests that want another download reset it.
    UpdateCheckState check;
    Sender<UpdateMessage> messages;
    Receiver<UpdateMessage> received;
    // A plain int: where the update thread raises it, the test reads it after joining that thread.
    int repaints = 0;
};

TEST_F(UpdateCheck, ANewerVersionIsOfferedWithItsNotesToAPortableCopy) {
    offer("1.3.0", folder_url() + "setup-1.3.0.exe");
    server.route(std::string(kFolder) + "changelog.json",
                 {200, R"([{"versi":"1.1.0","en":["a"],"id":["a"]},{"versi":"1.2.0","en":[],"id":[]},
                           {"versi":"1.2.5","en":["fix"],"id":["perbaikan"]},{"versi":"1.3.0","en":["new"],"id":["baru"]},
                           {"versi":"1.4.0","en":["x"],"id":["x"]}])"});
    ASSERT_TRUE(run(false).has_value());
    auto got = take();
    ASSERT_EQ(got.size(), 1u);
    auto* available = std::get_if<m::Available>(&got[0]);
    ASSERT_NE(available, nullptr);
    EXPECT_EQ(available->version, "1.3.0");
    // The running version is 1.2.0, so the notes span what is above it up to the offered 1.3.0,
    // newest first. That leaves two of the five entries.
    ASSERT_EQ(available->notes.size(), 2u);
    EXPECT_EQ(available->notes[0], (Notes{"1.3.0", {"new"}, {"baru"}}));
    EXPECT_EQ(available->notes[1].version, "1.2.5");
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(server.last_user_agent(), "Quorvel/1.2.0 (pembaruan)");
    EXPECT_EQ(requests_for(std::string(kFolder) + "setup-1.3.0.exe"), 0u);  // portable: never downloads
}

// An automatic check that finds nothing new stays silent, while a manual one answers UpToDate. The
// four spellings all equal the running version.
TEST_F(UpdateCheck, TheSameVersionIsOnlyReportedToTheUser) {
    for (const char* version : {"1.2.0", "1.2", "v1.2.0", " 1.2.0 "}) {
        offer(version);
        ASSERT_TRUE(run(false).has_value());
        EXPECT_TRUE(take().empty()) << version;
        ASSERT_TRUE(run(true).has_value());
        auto got = take();
        ASSERT_EQ(got.size(), 1u) << version;
        EXPECT_TRUE(std::holds_alternative<m::UpToDate>(got[0]));
    }
    // The changelog is fetched only when there is something newer to describe.
    EXPECT_EQ(requests_for(std::string(kFolder) + "changelog.json"), 0u);
}

TEST_F(UpdateCheck, ADamagedAnswerIsAnErrorUnderItsContext) {
    // A cut-off object, a byte-order mark and a repeated key each fail as JSON, so all three carry
    // the same context.
    for (const std::string& body : {std::string("{\"versi\":"), std::string("\xEF\xBB\xBF{\"versi\":\"1.3.0\"}"),
                                   std::string("{\"versi\":\"1.3\",\"versi\":\"1.4\"}")}) {
        server.route("/api/aplikasi/quorvel", {200, body});
        auto r = run(true);
        ASSERT_FALSE(r.has_value()) << body;
        EXPECT_EQ(r.error().chain.front(), "reading the API answer") << r.error().message();
        EXPECT_TRUE(take().empty());
    }
    // 0xC3 opens a two-byte UTF-8 sequence that 0x28 cannot continue. The encoding is judged
    // before the JSON, so the error comes without the reading context.
    server.route("/api/aplikasi/quorvel", {200, "{\"versi\":\"\xC3\x28\"}"});
    auto r = run(true);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "the answer is not valid UTF-8");
}

TEST_F(UpdateCheck, ABadChangelogGivesEmptyNotesAndTheOfferStillGoesOut) {
    offer("1.3.0");
    // The entry lacks "id", which spoils the whole list, yet the notes are an extra and the offer
    // does not depend on them.
    server.route(std::string(kFolder) + "changelog.json", {200, R"([{"versi":"1.3.0","en":["a"]}])"});
    ASSERT_TRUE(run(false).has_value());
    auto got = take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(std::get<m::Available>(got[0]).notes.empty());
    server.remove(std::string(kFolder) + "changelog.json");  // 404
    ASSERT_TRUE(run(false).has_value());
    got = take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(std::get<m::Available>(got[0]).notes.empty());
}

TEST_F(UpdateCheck, RedirectsAreFollowedOnlyToHttps) {
    // The target holds a valid record, but a redirect must not leave HTTPS. The second half
    // redirects within HTTPS, to show that redirects as such are followed.
    server.route("/api/aplikasi/quorvel", {302, "", {{"Location", "http://" + server.host() + "/plain"}}});
    server.route("/plain", {200, R"({"versi":"1.3.0"})"});
    auto r = run(true);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().chain.front(), "checking the latest version");
    EXPECT_EQ(requests_for("/plain"), 0u);

    server.route("/api/aplikasi/quorvel", {302, "", {{"Location", server.base() + "/moved"}}});
    server.route("/moved", {200, R"({"versi":"1.3.0"})"});
    ASSERT_TRUE(run(false).has_value());
    EXPECT_EQ(take().size(), 1u);
}

TEST_F(UpdateCheck, StatusesFromFourHundredFail) {
    server.route("/api/aplikasi/quorvel", {500, "oops"});
    auto r = run(true);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().chain.front(), "checking the latest version");
    // The status number has to reach the message.
    EXPECT_NE(r.error().message().find("500"), std::string::npos) << r.error().message();
}

TEST_F(UpdateCheck, AnUntrustedCertificateIsRefused) {
    settings.https.ca_file = root / "nothing.pem";
    // An empty file holds no root, so no certificate can be accepted.
    std::ofstream(*settings.https.ca_file) << "";
    offer("1.3.0");
    auto r = run(true);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().chain.front(), "checking the latest version");
    // An empty log shows that the client broke off in the handshake, before it sent its request.
    EXPECT_TRUE(server.requests().empty());
}

// A CA folder as the system keeps one: the certificate under its subject hash.
std::filesystem::path hashed_ca_folder(const std::filesystem::path& ca_file, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    FILE* f = std::fopen(ca_file.c_str(), "rb");
    if (f == nullptr) throw std::runtime_error("cannot read the test certificate");
    X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    if (cert == nullptr) throw std::runtime_error("the test certificate is not PEM");
    char name[16];
    // OpenSSL finds a root in a folder by the hash of its subject name, with .0 for the first one
    // under that hash. Eight digits, the suffix and the terminator take 11 bytes.
    std::snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(cert));
    X509_free(cert);
    std::filesystem::copy_file(ca_file, folder / name);
    return folder;
}

TEST_F(UpdateCheck, ARootTrustedOnlyTheWayTheSystemStoreIsIsRefused) {
    // The built-in public roots decide; the variables that point OpenSSL and curl at other
    // roots change nothing.
    settings.https.ca_file = std::nullopt;
    ScopedEnv env;
    // Each of the three would make the test server acceptable if it were read.
    env.set("SSL_CERT_FILE", server.ca_file().string());
    env.set("SSL_CERT_DIR", hashed_ca_folder(server.ca_file(), root / "certs").string());
    env.set("CURL_CA_BUNDLE", server.ca_file().string());
    // The offer is a valid one, so the certificate is the only thing left that can fail the check.
    offer("1.3.0");
    auto r = run(true);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().chain.front(), "checking the latest version");
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(take().empty());
}

// In a mount namespace of its own, a child process puts the test root in place of the system's
// bundle and CA folder: a request with the library's defaults then succeeds, the client's fails.
TEST_F(UpdateCheck, TheSystemsCertificateStoreIsNotRead) {
    constexpr const char* kBundle = "/etc/ssl/certs/ca-certificates.crt";
    const auto folder = hashed_ca_folder(server.ca_file(), root / "certs");
    std::filesystem::copy_file(server.ca_file(), folder / "ca-certificates.crt");
    const std::string url = latest_release_url(settings);
    // A route has to exist, since a 404 would fail both of the child's requests. The version
    // itself does not matter.
    offer("1.2.0");
    // fork copies only the calling thread, so the server thread goes on in the parent and answers
    // the child's requests.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must leave through _exit. Returning would run the fixture's destructors, which
    // delete the parent's folder and join a thread that does not exist here. Its exit code is the
    // result: 77 for no mounts, 2 if the control request fails, 1 if the client accepts the
    // system's store, 0 if it refuses.
    if (child == 0) {
        // Without the right to mount, a user namespace of its own grants it.
        const bool own_mounts = ::unshare(CLONE_NEWNS) == 0 || ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0;
        // Making all mounts private first keeps the bind mount from spreading back to the rest of
        // the system.
        if (!own_mounts || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(folder.c_str(), "/etc/ssl/certs", nullptr, MS_BIND, nullptr) != 0)
            ::_exit(77);
        HttpsSettings system_store = settings.https;
        system_store.ca_file = kBundle;  // what the library reads when left to itself
        // The control: unless this succeeds, a failure of the second request would say nothing
        // about which roots are read.
        if (!HttpsClient(system_store).get(url).has_value()) ::_exit(2);
        HttpsSettings built_in = settings.https;
        built_in.ca_file = std::nullopt;
        ::_exit(HttpsClient(built_in).get(url).has_value() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here";
    EXPECT_NE(WEXITSTATUS(status), 2) << "the test root in the system store was not trusted by the library";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the client trusted the system's store";
}

TEST_F(UpdateCheck, ACertificateForAnotherNameIsRefused) {
    // Trusted, but made out to 127.0.0.1 alone.
    offer("1.3.0");
    // The same server and port under another name; the text after the colon is the port.
    settings.service_host = "localhost:" + server.host().substr(server.host().find(':') + 1);
    auto r = run(true);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().chain.front(), "checking the latest version");
    EXPECT_NE(r.error().message().find("localhost"), std::string::npos) << r.error().message();
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(UpdateCheck, AnInstalledCopyDownloadsVerifiesAndOffersTheInstaller) {
    check.installed = true;
    std::string installer(300'000, '\0');
    // The pattern shifts by one every 1000 bytes, so a lost, repeated or swapped block changes the
    // digest. At 300000 bytes the file also takes several fills of the 65536-byte download buffer.
    for (size_t i = 0; i < installer.size(); ++i) installer[i] = static_cast<char>(i * 7 + i / 1000);
    publish("setup-1.3.0.exe", installer, std::string(64, '0'));
    // Replaces the routes just set. Leading spaces, upper-case digits and a CRLF ending must all
    // be accepted.
    publish("setup-1.3.0.exe", installer, "  " + [&] {
        std::string upper = sha256_hex(installer);
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return upper;
    }() + "  setup-1.3.0.exe\r\n");
    offer("1.3.0", folder_url() + "setup-1.3.0.exe");
    // The folder already exists with leftovers of both names: the final file has to be replaced
    // and the partial one started afresh.
    ASSERT_EQ(::mkdir(downloads().c_str(), 0700), 0);
    std::ofstream(downloads() / "setup-1.3.0.exe") << "an older installer";
    std::ofstream(downloads() / "setup-1.3.0.exe.part") << "left over";

    ASSERT_TRUE(run(false).has_value());
    auto got = take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(std::get<m::Downloading>(got[0]).version, "1.3.0");
    const m::Ready ready = std::get<m::Ready>(got[1]);
    EXPECT_EQ(ready.version, "1.3.0");
    EXPECT_EQ(ready.installer, (downloads() / "setup-1.3.0.exe").string());
    EXPECT_EQ(read_file(ready.installer), installer);
    EXPECT_FALSE(std::filesystem::exists(downloads() / "setup-1.3.0.exe.part"));
    // One repaint for each of the two messages.
    EXPECT_EQ(repaints, 2);
    struct stat info {};
    ASSERT_EQ(stat(downloads().c_str(), &info), 0);
    // The folder is open to its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // The same version again: the prepared installer, with nothing fetched, even when deleted.
    std::filesystem::remove(ready.installer);
    // Starts the count afresh, so it covers the second run only.
    server.clear_requests();
    ASSERT_TRUE(run(false).has_value());
    got = take();
    // Ready comes alone this time, because without a download there is no Downloading message.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(std::get<m::Ready>(got[0]).installer, ready.installer);
    EXPECT_EQ(requests_for(std::string(kFolder) + "setup-1.3.0.exe"), 0u);
}

TEST_F(UpdateCheck, AMismatchedDownloadIsDiscarded) {
    check.installed = true;
    // The checksum has the right form but describes other bytes, so the mismatch shows up only
    // after the download.
    publish("setup-1.3.0.exe", "the real bytes", sha256_hex("other bytes"));
    offer("1.3.0", folder_url() + "setup-1.3.0.exe");
    ASSERT_EQ(::mkdir(downloads().c_str(), 0700), 0);
    std::ofstream(downloads() / "setup-1.3.0.exe") << "kept";

    auto r = run(false);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "installer checksum mismatch — download discarded");
    EXPECT_FALSE(std::filesystem::exists(downloads() / "setup-1.3.0.exe.part"));
    // The older installer survives, so the download takes the final name only after it has been
    // verified.
    EXPECT_EQ(read_file(downloads() / "setup-1.3.0.exe"), "kept");
    EXPECT_FALSE(check.prepared.has_value());
    auto got = take();
    ASSERT_EQ(got.size(), 1u);  // only Downloading
    EXPECT_TRUE(std::holds_alternative<m::Downloading>(got[0]));

    LanguageScope id(Language::Indonesian);
    // Nothing was prepared, so this run downloads and fails again, now with the message in the
    // other language.
    r = run(false);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "checksum pemasang tidak cocok — unduhan dibuang");
}

TEST_F(UpdateCheck, AnInvalidChecksumStopsBeforeTheInstaller) {
    check.installed = true;
    offer("1.3.0", folder_url() + "setup.exe");
    // Empty, one digit short, one too many, and 64 characters of which the last is no hex digit.
    for (const std::string& sum : {std::string(), std::string(63, 'a'), std::string(65, 'a'), std::string(63, 'a') + "g"}) {
        publish("setup.exe", "bytes", sum);
        server.clear_requests();
        auto r = run(false);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().message(), "invalid installer checksum");
        // The checksum is fetched first, so a useless one costs no installer download.
        EXPECT_EQ(requests_for(std::string(kFolder) + "setup.exe"), 0u);
    }
    server.remove(std::string(kFolder) + "setup.exe.sha256");
    auto r = run(false);
    ASSERT_FALSE(r.has_value());
    // A checksum that cannot be fetched is told apart from one that is malformed.
    EXPECT_EQ(r.error().chain.front(), "fetching the installer checksum");
}

TEST_F(UpdateCheck, AConnectionLostMidwayKeepsThePartialFile) {
    check.installed = true;
    publish("setup.exe", std::string(200'000, 'x'));
    // Replaces the file's route but keeps its checksum. All 200000 bytes arrive and match it, yet
    // 300000 were announced, so the lost connection alone must fail the download.
    server.route(std::string(kFolder) + "setup.exe", {200, std::string(200'000, 'x'), {}, true});
    offer("1.3.0", folder_url() + "setup.exe");
    auto r = run(false);
    ASSERT_FALSE(r.has_value());
    // Unlike a mismatch, a broken connection leaves the partial file in place.
    EXPECT_TRUE(std::filesystem::exists(downloads() / "setup.exe.part"));
    EXPECT_FALSE(std::filesystem::exists(downloads() / "setup.exe"));

    server.route(std::string(kFolder) + "setup.exe", {404, ""});
    r = run(false);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().chain.front(), "downloading the installer");
}

TEST_F(UpdateCheck, AnInstallerLongerThanTheCapStopsThereAndLeavesNoPartialFile) {
    check.installed = true;
    // 1 << 20 is 1048576 bytes, or 16 of the blocks below, which keeps the test quick.
    settings.max_installer_size = 1 << 20;
    offer("1.3.0", folder_url() + "setup.exe");
    const std::string block(65536, 'x');
    struct Case {
        const char* what;
        test::TestResponse answer;
        std::string bytes;  // what the checksum describes
        bool taken;
    };
    // One answer can be caught only by counting what arrives, one announces a byte too many, and
    // one shows that the cap itself is still allowed.
    const Case cases[] = {
        {"endless, without a length", {200, block, {}, false, true}, block, false},
        {"announced one byte over", {200, std::string((1 << 20) + 1, 'y')}, std::string((1 << 20) + 1, 'y'), false},
        {"exactly the cap", {200, std::string(1 << 20, 'z')}, std::string(1 << 20, 'z'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without files or a prepared installer; otherwise it could pass on what
        // the one before left behind.
        std::filesystem::remove_all(downloads());
        check.prepared.reset();
        publish("setup.exe", c.bytes);
        server.route(std::string(kFolder) + "setup.exe", c.answer);
        const auto started = std::chrono::steady_clock::now();
        auto r = run(false);
        // The request timeout is 20 seconds, so ending within 10 shows that the cap stopped the
        // endless answer and not the timeout.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        const auto got = take();
        EXPECT_FALSE(std::filesystem::exists(downloads() / "setup.exe.part"));
        if (c.taken) {
            ASSERT_TRUE(r.has_value()) << r.error().message();
            EXPECT_EQ(std::filesystem::file_size(downloads() / "setup.exe"), 1u << 20);
            continue;
        }
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().message(), "downloading the installer: the answer is longer than 1048576 bytes");
        EXPECT_FALSE(std::filesystem::exists(downloads() / "setup.exe"));
        EXPECT_FALSE(check.prepared.has_value());
        ASSERT_EQ(got.size(), 1u);  // only Downloading; the thread's Failed then ends it
        EXPECT_TRUE(std::holds_alternative<m::Downloading>(got[0]));
    }

    LanguageScope id(Language::Indonesian);
    publish("setup.exe", block);
    server.route(std::string(kFolder) + "setup.exe", cases[0].answer);
    // The last case prepared 1.3.0; without the reset this run would offer that installer and
    // succeed.
    check.prepared.reset();
    auto r = run(false);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "mengunduh pemasang: jawaban lebih dari 1048576 bita");
}

TEST_F(UpdateCheck, TextAnswersAreCappedAtTenMebibytes) {
    // Exactly at the cap still reads.
    const std::string head = R"({"versi":"1.2.0","pad":")";
    // The 2 is for the closing quote and brace, so the whole body is exactly kMaxTextAnswer bytes
    // long.
    std::string body = head + std::string(kMaxTextAnswer - head.size() - 2, 'a') + "\"}";
    ASSERT_EQ(body.size(), kMaxTextAnswer);
    server.route("/api/aplikasi/quorvel", {200, body});
    ASSERT_TRUE(run(true).has_value());
    EXPECT_EQ(take().size(), 1u);

    // Goes in before the closing quote: the JSON stays valid and its size is the only thing wrong.
    body.insert(body.size() - 2, "a");
    server.route("/api/aplikasi/quorvel", {200, body});
    auto r = run(true);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "the answer is longer than 10485760 bytes");

    check.installed = true;
    offer("1.3.0", folder_url() + "setup.exe");
    // The first token is a valid checksum, so the trailing spaces fail it by length alone. The cap
    // holds for this answer too.
    publish("setup.exe", "bytes", std::string(64, 'a') + std::string(kMaxTextAnswer, ' '));
    r = run(false);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "the answer is longer than 10485760 bytes");
    EXPECT_EQ(requests_for(std::string(kFolder) + "setup.exe"), 0u);
}

TEST_F(UpdateCheck, AFileFailureOfTheDownloadIsTheSystemsErrorAlone) {
    check.installed = true;
    publish("setup.exe", "bytes");
    offer("1.3.0", folder_url() + "setup.exe");
    // A folder where the partial file, then the final file, should go.
    for (const char* blocker : {"setup.exe.part", "setup.exe"}) {
        std::filesystem::remove_all(downloads());
        ASSERT_EQ(::mkdir(downloads().c_str(), 0700), 0);
        // The folder inside keeps the blocker from being empty, so it cannot simply be removed or
        // replaced.
        std::filesystem::create_directories(downloads() / blocker / "inside");
        auto r = run(false);
        ASSERT_FALSE(r.has_value()) << blocker;
        // The message is the system's text alone, without a context or the path of the user's
        // folder.
        EXPECT_EQ(r.error().message(), std::strerror(EISDIR)) << blocker;
        EXPECT_EQ(r.error().message().find(root.string()), std::string::npos) << r.error().message();
        EXPECT_FALSE(check.prepared.has_value());
    }
}

TEST_F(UpdateCheck, TheDownloadFolderIsMadeWithItsMissingParents) {
    check.installed = true;
    publish("setup.exe", "bytes");
    offer("1.3.0", folder_url() + "setup.exe");
    // Neither folder exists, so the download has to create both as well as its own.
    settings.temp_folder = root / "missing" / "deeper";
    ASSERT_TRUE(run(false).has_value());
    const auto got = take();
    ASSERT_EQ(got.size(), 2u);
    const auto folder = settings.temp_folder / ("Quorvel-" + std::to_string(geteuid()));
    EXPECT_EQ(std::get<m::Ready>(got[1]).installer, (folder / "setup.exe").string());
    EXPECT_EQ(read_file(folder / "setup.exe"), "bytes");

    // A file where a parent folder should be: the system's error alone.
    std::ofstream(root / "plain") << "x";
    settings.temp_folder = root / "plain" / "sub";
    // Otherwise the installer prepared above would be offered and the folder never touched.
    check.prepared.reset();
    auto r = run(false);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), std::strerror(ENOTDIR));
}

TEST_F(UpdateCheck, InstallerAddressesOutsideTheDownloadFolderAreRefused) {
    check.installed = true;
    // Each address departs from the download folder's address in its own way: another host,
    // another letter case, a missing final slash, plain HTTP or a step upwards. The name ..x.exe
    // is refused as well, though it leads nowhere.
    const std::string outside[] = {
        "https://elsewhere.example/apps/office/quorvel/windows/setup.exe",
        server.base() + "/apps/office/quorvel/Windows/setup.exe",
        server.base() + "/apps/office/quorvel/windows/../../evil.exe",
        server.base() + "/apps/office/quorvel/windows/sub/..x.exe",
        server.base() + "/apps/office/quorvel/windows",
        "http://" + server.host() + "/apps/office/quorvel/windows/setup.exe",
        // Forms whose checksum address or file name would not match what is fetched.
        folder_url() + "setup.exe?token=abc",
        folder_url() + "setup.exe?",
        folder_url() + "setup.exe#frag",
        folder_url() + "%2e%2e/evil.exe",
        folder_url() + "sub/%2E./evil.exe",
        folder_url() + "sub/.%2e/evil.exe",
        folder_url() + "%2e/setup.exe",
        folder_url() + "setup .exe",
    };
    for (const std::string& address : outside) {
        offer("1.3.0", address);
        server.clear_requests();
        auto r = run(true);
        ASSERT_FALSE(r.has_value()) << address;
        EXPECT_EQ(r.error().message(), "unknown installer address: " + address);
        // The address is judged before any message goes out, so the user gets the error and no
        // offer.
        EXPECT_TRUE(take().empty());
        for (const std::string& path : server.requests())
            EXPECT_TRUE(path == "/api/aplikasi/quorvel" || path == std::string(kFolder) + "changelog.json") << path;
    }
    // Control characters are refused, and shown percent-encoded on the one line of the message.
    for (const auto& [address, shown] : {std::pair{folder_url() + "set\x01up.exe", folder_url() + "set%01up.exe"},
                                         std::pair{folder_url() + "setup.exe\r\n", folder_url() + "setup.exe%0D%0A"},
                                         std::pair{folder_url() + "setup\x7F.exe", folder_url() + "setup%7F.exe"}}) {
        // The answer's JSON carries the control character escaped.
        std::string escaped;
        for (char c : address) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                char u[8];
                std::snprintf(u, sizeof u, "\\u%04x", static_cast<unsigned>(c));
                escaped += u;
            } else {
                escaped += c;
            }
        }
        server.route("/api/aplikasi/quorvel", {200, R"({"versi":"1.3.0","url_pemasang":")" + escaped + "\"}"});
        auto r = run(true);
        ASSERT_FALSE(r.has_value()) << shown;
        EXPECT_EQ(r.error().message(), "unknown installer address: " + shown);
    }
    LanguageScope id(Language::Indonesian);
    offer("1.3.0", outside[2]);
    auto r = run(true);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "alamat pemasang tidak dikenal: " + outside[2]);
}

TEST_F(UpdateCheck, ABlockedVersionIsNotDownloadedAgain) {
    check.installed = true;
    publish("setup.exe", "bytes");
    offer("1.3.0", folder_url() + "setup.exe");
    // An output stream creates the file but not its folders.
    std::filesystem::create_directories(settings.blocked_marker->parent_path());
    std::ofstream(*settings.blocked_marker) << "1.3.0 \r\n";
    ASSERT_TRUE(run(false).has_value());
    auto got = take();
    ASSERT_EQ(got.size(), 1u);
    // A blocked version is reported as such, so the user still learns of it.
    EXPECT_EQ(std::get<m::Blocked>(got[0]).version, "1.3.0");
    // Not even the checksum is fetched.
    EXPECT_EQ(requests_for(std::string(kFolder) + "setup.exe.sha256"), 0u);

    // A marker for another version blocks nothing, so this run downloads as usual.
    std::ofstream(*settings.blocked_marker, std::ios::trunc) << "1.2.9";
    ASSERT_TRUE(run(false).has_value());
    got = take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<m::Ready>(got[1]));
}

TEST_F(UpdateCheck, NoInstallerAddressGivesAnInstalledCopyTheDownloadPage) {
    check.installed = true;
    offer("1.3.0");
    ASSERT_TRUE(run(false).has_value());
    auto got = take();
    ASSERT_EQ(got.size(), 1u);
    // With no address there is nothing to download, so the installed copy gets the same message as
    // a portable one.
    EXPECT_TRUE(std::holds_alternative<m::Available>(got[0]));
}

// A port on loopback that refuses connections while the socket lives.
struct ClosedPort {
    ClosedPort() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
    }
    ~ClosedPort() { ::close(fd); }
    int fd = -1;
    uint16_t port = 0;
};

TEST_F(UpdateCheck, AServerThatNeverAnswersTimesOut) {
    // Listens, so the connection opens, but never takes it: the TLS greeting gets no reply.
    ClosedPort silent;
    ASSERT_EQ(::listen(silent.fd, 1), 0);
    settings.service_host = "127.0.0.1:" + std::to_string(silent.port);
    // This limit has to cover the TLS handshake as well, since the connection itself opens at
    // once.
    settings.https.connect_timeout_seconds = 1;
    const auto started = std::chrono::steady_clock::now();
    auto r = run(true);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().chain.front(), "checking the latest version");
    // Well under the request timeout of 20 seconds, so it was the connect timeout that ended the
    // wait.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
}

TEST_F(UpdateCheck, TheThreadReportsFailuresAndServesRequestsUntilTheChannelCloses) {
    ClosedPort closed;
    UpdateThreadState state;
    state.messages = messages;
    auto [request_tx, request_rx] = make_channel<UpdateRequest>();
    state.requests = std::move(request_rx);
    state.repaint = [this] { ++repaints; };
    state.settings = settings;
    state.settings.service_host = "127.0.0.1:" + std::to_string(closed.port);
    // An hour between checks, so after the first one a message can only come from a request.
    state.interval_seconds = 3600;
    messages.reset();  // the thread holds the only sender now
    std::thread thread([s = std::move(state)]() mutable { update_thread(std::move(s)); });

    // Waits up to 30 seconds, so a silent thread fails the test instead of hanging it. The result
    // is empty then, which is why callers assert it before use.
    auto next = [this] {
        std::optional<UpdateMessage> m;
        EXPECT_EQ(received.receive_until(std::chrono::steady_clock::now() + std::chrono::seconds(30), m),
                  ReceiveStatus::Item);
        return m;
    };
    auto first = next();
    ASSERT_TRUE(first);
    const auto& periodic = std::get<m::Failed>(*first);
    // The first check is the thread's own, so its failure is not marked as manual.
    EXPECT_FALSE(periodic.manual);
    EXPECT_TRUE(periodic.text.starts_with("checking the latest version: ")) << periodic.text;

    {
        // The text is put together in the update thread, so the language has to stay set until the
        // answer has arrived.
        LanguageScope id(Language::Indonesian);
        ASSERT_TRUE(request_tx.send(UpdateRequest{}));
        auto second = next();
        ASSERT_TRUE(second);
        const auto& asked = std::get<m::Failed>(*second);
        EXPECT_TRUE(asked.manual);
        EXPECT_TRUE(asked.text.starts_with("memeriksa versi terbaru: ")) << asked.text;
    }
    // Dropping the request sender is what ends the thread; without it the join would wait on.
    request_tx.reset();
    thread.join();
    std::optional<UpdateMessage> none;
    // The thread has dropped its sender and left no further message behind.
    EXPECT_EQ(received.try_receive(none), ReceiveStatus::Closed);
    EXPECT_EQ(repaints, 2);
}

TEST_F(UpdateCheck, TheThreadChecksAgainWhenTheIntervalHasPassed) {
    offer("1.3.0");
    UpdateThreadState state;
    state.messages = messages;
    auto [request_tx, request_rx] = make_channel<UpdateRequest>();
    state.requests = std::move(request_rx);
    state.settings = settings;
    // At 50 ms the second message has to come from the interval, as no request is sent. The
    // repaint callback stays unset here, so the thread has to manage without one.
    state.interval_seconds = 0.05;
    messages.reset();
    std::thread thread([s = std::move(state)]() mutable { update_thread(std::move(s)); });
    for (int i = 0; i < 2; ++i) {
        std::optional<UpdateMessage> m;
        ASSERT_EQ(received.receive_until(std::chrono::steady_clock::now() + std::chrono::seconds(30), m),
                  ReceiveStatus::Item);
        EXPECT_TRUE(std::holds_alternative<m::Available>(*m));
    }
    request_tx.reset();
    thread.join();
}

}  // namespace
}  // namespace quorvel
