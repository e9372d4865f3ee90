// Damaged pictures: small valid files of every format and known hostile inputs, mutated at
// random, must decode or fail with a message, never read or write out of bounds (the sanitizer
// build checks that), and whatever decodes must agree with its header.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "picture_fixtures.h"
#include "platform/picture.h"

namespace quorvel {
namespace {

using namespace quorvel::test;
using Rng = std::mt19937_64;

size_t pick(Rng& rng, size_t n) { return n == 0 ? 0 : static_cast<size_t>(rng() % n); }

// Values that sit on the edges of sizes, counts and lengths.
constexpr uint8_t kEdgeBytes[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF, 0x10, 0x20, 0x40};

void mutate(std::string& s, Rng& rng) {
    const size_t at = pick(rng, s.size() + 1);
    switch (pick(rng, 6)) {
        case 0:  // flip a byte
            if (!s.empty()) s[pick(rng, s.size())] = static_cast<char>(rng());
            break;
        case 1:  // an edge value
            if (!s.empty()) s[pick(rng, s.size())] = static_cast<char>(kEdgeBytes[pick(rng, std::size(kEdgeBytes))]);
            break;
        case 2:  // delete a range
            s.erase(at, std::min(s.size() - at, pick(rng, 16) + 1));
            break;
        case 3: {  // repeat a range
            const std::string piece = s.substr(at, pick(rng, 32) + 1);
            for (size_t i = pick(rng, 4) + 1; i > 0; --i) s.insert(at, piece);
            break;
        }
        case 4:  // cut off the end
            s.resize(at);
            break;
        default:  // random bytes
            for (size_t i = pick(rng, 8) + 1; i > 0; --i) s.insert(s.begin() + std::ptrdiff_t(at), static_cast<char>(rng()));
            break;
    }
}

std::vector<std::pair<std::string, std::string>> seeds() {
    const auto px = pattern(5, 3);
    std::vector<std::pair<std::string, std::string>> out = {
        {"png", png_bytes(5, 3, px)},
        {"jpeg", jpeg_bytes(5, 3, px)},
        {"progressive jpeg", jpeg_bytes(5, 3, px, true)},
        {"gif", tiny_gif()},
        {"bmp 32", bmp_bytes(5, 3, px)},
        {"bmp 24 top-down", bmp_bytes(5, 3, px, 24, true)},
        {"tiff", tiff_bytes(5, 3, px, true)},
    };
    for (const char* hex : kHostilePictures) out.emplace_back(hex, from_hex(hex));
    return out;
}

void decode_and_check(const std::string& bytes, const std::string& label) {
    auto info = picture_info(bytes);
    auto image = decode_picture(bytes);
    if (!image) {
        EXPECT_FALSE(image.error().message().empty()) << label;
        return;
    }
    ASSERT_TRUE(info) << label;  // a picture that decodes has a readable header
    EXPECT_EQ(image->width, info->width) << label;
    EXPECT_EQ(image->height, info->height) << label;
    EXPECT_LE(uint64_t(image->width) * image->height, kMaxPicturePixels) << label;
    EXPECT_EQ(image->pixels.size(), size_t(image->width) * image->height * 4) << label;
}

TEST(PictureMutation, MutatedPicturesDecodeOrFailCleanly) {
    Rng rng(20261226);
    constexpr int kRounds = 400;  // per seed
    const auto started = std::chrono::steady_clock::now();
    for (const auto& [label, seed] : seeds()) {
        ASSERT_FALSE(seed.empty()) << label;
        for (int round = 0; round < kRounds; ++round) {
            std::string bytes = seed;
            for (size_t n = pick(rng, 4) + 1; n > 0; --n) mutate(bytes, rng);
            decode_and_check(bytes, label + " round " + std::to_string(round));
            if (HasFatalFailure()) return;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(seconds, 60.0);
}

// Every cut of each seed: the readers meet the end of their data at every point of the file.
TEST(PictureMutation, EveryTruncationDecodesOrFailsCleanly) {
    for (const auto& [label, seed] : seeds()) {
        for (size_t n = 0; n < seed.size(); ++n) {
            decode_and_check(seed.substr(0, n), label + " cut at " + std::to_string(n));
            if (HasFatalFailure()) return;
        }
    }
}

}  // namespace
}  // namespace quorvel
