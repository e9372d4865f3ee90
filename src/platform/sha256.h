#pragma once
// SHA-256 over bytes that arrive in pieces.
#include <array>
#include <cstddef>
#include <cstdint>

struct evp_md_ctx_st;

namespace quorvel {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(const uint8_t* data, size_t size);
    // The digest of everything fed so far; the object is spent afterwards.
    std::array<uint8_t, 32> finish();

private:
    ::evp_md_ctx_st* ctx_ = nullptr;
};

}  // namespace quorvel
