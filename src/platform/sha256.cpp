/*
 * Wraps one OpenSSL digest context, set up in the constructor, fed by update in any number of
 * calls and closed by finish.
 */
#include "platform/sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace quorvel {

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
    // Only an exhausted process fails here.
    if (ctx_ == nullptr || EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

Sha256::~Sha256() { EVP_MD_CTX_free(ctx_); }

void Sha256::update(const uint8_t* data, size_t size) {
    // With size 0 the pointer is not looked at, so it may be null.
    if (size > 0) EVP_DigestUpdate(ctx_, data, size);
}

std::array<uint8_t, 32> Sha256::finish() {
    std::array<uint8_t, 32> digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx_, digest.data(), &length);
    return digest;
}

}  // namespace quorvel
