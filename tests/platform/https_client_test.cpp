/*
 * Tests the built-in root certificates and the helper that adds a suffix to an https address, all
 * without a network connection. certificates_in turns PEM text into DER bytes, and the root tests
 * use these to count certificates, to parse them again one by one, and to compare them with roots
 * installed on the machine.
 */
#include "platform/https_client.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/root_certificates.h"

namespace quorvel {
namespace {

// The DER bytes of every certificate in a PEM text.
std::vector<std::string> certificates_in(std::string_view pem) {
    std::vector<std::string> out;
    // The BIO reads pem's memory in place, without a copy, so the text must outlive it.
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    // The reader skips text between blocks and returns null at the end, but also at a block it
    // cannot parse. A damaged block therefore shortens the result instead of raising an error.
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        // A null pointer makes i2d_X509 allocate the buffer itself, which is why it is released
        // with OPENSSL_free.
        unsigned char* der = nullptr;
        const int length = i2d_X509(cert, &der);
        if (length > 0) out.emplace_back(reinterpret_cast<const char*>(der), static_cast<size_t>(length));
        OPENSSL_free(der);
        X509_free(cert);
    }
    BIO_free(bio);
    return out;
}

TEST(BuiltInRoots, EveryBlockIsASelfSignedCertificateAuthority) {
    const std::string_view pem = built_in_root_certificates();
    const auto ders = certificates_in(pem);
    EXPECT_GT(ders.size(), 100u);
    EXPECT_EQ(ders.size(), built_in_root_certificate_count());
    // Counting the BEGIN lines separately reveals a block at which the parser stopped early, since
    // the two numbers then differ.
    size_t blocks = 0;
    for (size_t at = pem.find("-----BEGIN CERTIFICATE-----"); at != std::string_view::npos;
         at = pem.find("-----BEGIN CERTIFICATE-----", at + 1))
        ++blocks;
    EXPECT_EQ(blocks, ders.size()) << "a block that does not parse";
    for (const std::string& der : ders) {
        // d2i_X509 moves the pointer it is given past the bytes it read, so it gets a variable of
        // its own.
        const auto* p = reinterpret_cast<const unsigned char*>(der.data());
        X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
        ASSERT_NE(cert, nullptr);
        // Checking a certificate against itself compares its issuer with its own subject. The
        // signature is not verified by this call.
        EXPECT_EQ(X509_check_issued(cert, cert), X509_V_OK);
        // Nonzero values tell different kinds of authority apart, and only 0 means that it is
        // none.
        EXPECT_NE(X509_check_ca(cert), 0);
        X509_free(cert);
    }
}

TEST(BuiltInRoots, LocallyAddedRootsAreNotAmongThem) {
    const auto built_in = certificates_in(built_in_root_certificates());
    // Comparing DER bytes makes line breaks and remarks in the PEM files irrelevant.
    const std::set<std::string> roots(built_in.begin(), built_in.end());
    // With an error code the iterator does not throw when the folder is missing. The loop then
    // runs zero times and the test is skipped.
    std::error_code ec;
    size_t looked_at = 0;
    // Where Debian's update-ca-certificates takes an administrator's own roots from.
    for (const auto& entry : std::filesystem::recursive_directory_iterator("/usr/local/share/ca-certificates", ec)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const std::string& der : certificates_in(text)) {
            ++looked_at;
            EXPECT_FALSE(roots.contains(der)) << entry.path();
        }
    }
    // A skip is more honest than a pass here, as nothing was compared.
    if (looked_at == 0) GTEST_SKIP() << "no locally added roots on this machine";
}

TEST(HttpsUrlWithPathSuffix, AddsToThePathAlone) {
    struct Case {
        const char* url;
        std::optional<std::string> expected;
    };
    // The suffix goes after the path, and a query or fragment is dropped: "setup.exe?token=abc"
    // becomes "setup.exe.sha256". A port stays. Plain http, a missing scheme, a space and an empty
    // string give no address.
    const Case cases[] = {
        {"https://h.example/apps/setup.exe", "https://h.example/apps/setup.exe.sha256"},
        {"https://h.example:8443/apps/setup.exe", "https://h.example:8443/apps/setup.exe.sha256"},
        {"https://h.example/apps/setup.exe?token=abc", "https://h.example/apps/setup.exe.sha256"},
        {"https://h.example/apps/setup.exe#frag", "https://h.example/apps/setup.exe.sha256"},
        {"https://h.example/apps/", "https://h.example/apps/.sha256"},
        {"http://h.example/apps/setup.exe", std::nullopt},
        {"h.example/apps/setup.exe", std::nullopt},
        {"https://h.example/a b.exe", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(https_url_with_path_suffix(c.url, ".sha256"), c.expected) << c.url;
}

}  // namespace
}  // namespace quorvel
