// Damaged pictures: small valid files of every format and known hostile inputs, mutated at
// random, must decode or fail with a message, never read or write out of bounds (the sanitizer
// build checks that), and whatever decodes must agree with its header.
#include <gtest/gtest.h>

#include <chrono>

#include "mutate.h"
#include "picture_fixtures.h"
#include "platform/picture.h"

namespace quorvel {
namespace {

using namespace quorvel::test;

// Chunk names, markers and blocks of the formats, so that damage also takes their shapes.
const std::vector<std::string>& tokens() {
    using namespace std::string_literals;
    static const std::vector<std::string> t = {
        "IHDR"s, "IDAT"s, "IEND"s, "PLTE"s, "tRNS"s, "\0\0\0\0IDAT"s, "\xFF\xFF\xFF\xF0"s,
        "\xFF\xC0\0\x11\x08"s, "\xFF\xC2"s, "\xFF\xC4"s, "\xFF\xDA\0\x08"s, "\xFF\xDB\0\x43\0"s, "\xFF\xDD\0\x04\0\x01"s,
        "\xFF\xD9"s, "\xFF\xEE\0\x0E" "Adobe"s, "\x21\xF9\x04\x01\0\0\x02\0"s, "\x2C\0\0\0\0\xFF\xFF\xFF\xFF\x40"s,
        "\x21\xFF\x0BNETSCAPE2.0"s, "\x3B"s, "\x01\x01\x03\0\x01\0\0\0"s, "\x11\x01\x04\0\xFF\xFF\0\0"s,
    };
    return t;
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
            decode_and_check(mutated(seed, rng, tokens()), label + " round " + std::to_string(round));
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
