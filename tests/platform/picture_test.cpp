#include "platform/picture.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

using namespace quorvel;

namespace {

// A w × h RGBA test pattern whose pixels all differ.
std::vector<uint8_t> pattern(int w, int h) {
    std::vector<uint8_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            px.push_back(uint8_t(x * 40 + 10));
            px.push_back(uint8_t(y * 60 + 5));
            px.push_back(uint8_t((x + y) * 20));
            px.push_back(255);
        }
    return px;
}

void append(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
}

std::string write_with_stb(PictureFormat format, int w, int h, const std::vector<uint8_t>& px) {
    std::string out;
    switch (format) {
        case PictureFormat::Png: stbi_write_png_to_func(append, &out, w, h, 4, px.data(), w * 4); break;
        case PictureFormat::Bmp: stbi_write_bmp_to_func(append, &out, w, h, 4, px.data()); break;
        case PictureFormat::Jpeg: stbi_write_jpg_to_func(append, &out, w, h, 4, px.data(), 100); break;
        default: break;
    }
    return out;
}

// A GIF 89a of 3 × 2 pixels written by hand: top row red, green, red; bottom row blue.
std::string tiny_gif() {
    const unsigned char bytes[] = {
        'G', 'I', 'F', '8', '9', 'a', 3, 0, 2, 0, 0xF1, 0, 0,  // screen 3 × 2, 4-entry palette
        255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0, 0,             // red, blue, green, black
        0x2C, 0, 0, 0, 0, 3, 0, 2, 0, 0,                       // image descriptor
        2,                                                      // LZW minimum code size
        // clear, 0, 2, 0 in 3 bits, then 1, 1, 1 and end in 4 bits
        4, 0x84, 0x10, 0x11, 0x05, 0,
        0x3B};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string write_tiff(int w, int h, const std::vector<uint8_t>& px, bool with_alpha) {
    auto path = std::filesystem::temp_directory_path() / ("quorvel-test-" + std::to_string(getpid()) + ".tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(tif, nullptr);
    int samples = with_alpha ? 4 : 3;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(h));
    if (with_alpha) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    for (int y = 0; y < h; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < samples; ++c) row.push_back(px[(size_t(y) * w + x) * 4 + c]);
        TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
    }
    TIFFClose(tif);
    std::string bytes = read_file(path);
    std::filesystem::remove(path);
    return bytes;
}

RgbaImage image_of(uint32_t w, uint32_t h, std::vector<uint8_t> px) { return RgbaImage{w, h, std::move(px)}; }

}  // namespace

TEST(Picture, EachFormatGivesInfoAndDecodes) {
    const int w = 5, h = 3;
    auto px = pattern(w, h);
    struct Case {
        PictureFormat format;
        std::string bytes;
        bool lossless;
    };
    const Case cases[] = {
        {PictureFormat::Png, write_with_stb(PictureFormat::Png, w, h, px), true},
        {PictureFormat::Bmp, write_with_stb(PictureFormat::Bmp, w, h, px), true},
        {PictureFormat::Jpeg, write_with_stb(PictureFormat::Jpeg, w, h, px), false},
        {PictureFormat::Tiff, write_tiff(w, h, px, false), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(picture_extension(c.format)));
        auto info = picture_info(c.bytes);
        ASSERT_TRUE(info) << info.error().message();
        EXPECT_EQ(info->format, c.format);
        EXPECT_EQ(info->width, uint32_t(w));
        EXPECT_EQ(info->height, uint32_t(h));
        auto image = decode_picture(c.bytes);
        ASSERT_TRUE(image) << image.error().message();
        EXPECT_EQ(image->width, uint32_t(w));
        EXPECT_EQ(image->height, uint32_t(h));
        ASSERT_EQ(image->pixels.size(), px.size());
        if (c.lossless) {
            EXPECT_EQ(image->pixels, px);
        } else {
            for (size_t i = 0; i < px.size(); ++i) EXPECT_NEAR(image->pixels[i], px[i], 40) << i;
        }
    }
}

TEST(Picture, GifFirstFrame) {
    std::string gif = tiny_gif();
    auto info = picture_info(gif);
    ASSERT_TRUE(info) << info.error().message();
    EXPECT_EQ(info->format, PictureFormat::Gif);
    EXPECT_EQ(info->width, 3u);
    EXPECT_EQ(info->height, 2u);
    auto image = decode_picture(gif);
    ASSERT_TRUE(image) << image.error().message();
    const std::vector<uint8_t> expected = {255, 0, 0, 255, 0, 255, 0, 255, 255, 0, 0, 255,
                                           0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    EXPECT_EQ(image->pixels, expected);
}

TEST(Picture, TiffAlphaComesBackStraight) {
    // libtiff premultiplies unassociated alpha; the decoder must undo it.
    std::vector<uint8_t> px = {200, 100, 50, 128, 10, 20, 30, 255};
    auto image = decode_picture(write_tiff(2, 1, px, true));
    ASSERT_TRUE(image) << image.error().message();
    for (size_t i = 0; i < px.size(); ++i) EXPECT_NEAR(image->pixels[i], px[i], 1) << i;
}

TEST(Picture, DetectsFormatFromBytesAndNamesExtension) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view bytes;
        std::optional<PictureFormat> format;
        std::string_view extension;
    };
    const Case cases[] = {
        {"\x89PNG\r\n\x1a\nrest"sv, PictureFormat::Png, "png"},
        {"\xFF\xD8\xFF\xE0"sv, PictureFormat::Jpeg, "jpeg"},
        {"GIF87a.."sv, PictureFormat::Gif, "gif"},
        {"GIF89a.."sv, PictureFormat::Gif, "gif"},
        {"BM......"sv, PictureFormat::Bmp, "bmp"},
        {"II*\0...."sv, PictureFormat::Tiff, "tiff"},
        {"MM\0*...."sv, PictureFormat::Tiff, "tiff"},
        {"hello, world"sv, std::nullopt, ""},
        {""sv, std::nullopt, ""},
        {"\x89PN"sv, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        auto format = detect_picture_format(c.bytes);
        EXPECT_EQ(format, c.format) << c.bytes;
        if (format) {
            EXPECT_EQ(picture_extension(*format), c.extension);
        }
    }
}

TEST(Picture, DamagedAndForeignBytesFail) {
    auto png = write_with_stb(PictureFormat::Png, 4, 4, pattern(4, 4));
    auto tiff = write_tiff(4, 4, pattern(4, 4), false);
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string corrupt_png = png;
    for (size_t i = 40; i < corrupt_png.size() - 12; ++i) corrupt_png[i] = char(0xA5);
    const Case cases[] = {
        {"plain text", "This is not a picture at all."},
        {"empty", ""},
        {"png cut after its header", png.substr(0, 40)},
        {"png with scrambled data", corrupt_png},
        {"png cut inside the header", png.substr(0, 20)},
        {"tiff cut short", tiff.substr(0, 12)},
        {"jpeg magic only", "\xFF\xD8\xFF\xE0\x00\x10JFIF"},
    };
    for (const Case& c : cases) {
        auto image = decode_picture(c.bytes);
        EXPECT_FALSE(image) << c.name;
        if (!image) {
            EXPECT_FALSE(image.error().message().empty()) << c.name;
        }
    }
    EXPECT_FALSE(picture_info("not a picture"));
    EXPECT_FALSE(picture_info(png.substr(0, 20)));
}

TEST(Picture, HugeHeaderRefusedBeforeDecoding) {
    // Headers that declare 50000 × 50000 pixels, with no pixel data behind them.
    std::string png = write_with_stb(PictureFormat::Png, 1, 1, pattern(1, 1));
    auto put_be32 = [](std::string& s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (24 - 8 * i));
    };
    put_be32(png, 16, 50000);
    put_be32(png, 20, 50000);
    std::string bmp = write_with_stb(PictureFormat::Bmp, 1, 1, pattern(1, 1));
    auto put_le32 = [](std::string& s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i));
    };
    put_le32(bmp, 18, 50000);
    put_le32(bmp, 22, 50000);
    std::string gif = tiny_gif();
    gif[6] = gif[8] = char(0x50), gif[7] = gif[9] = char(0xC3);  // 50000 × 50000

    // A real TIFF header whose size tags say 50000 × 50000 over a one-pixel strip.
    auto path = std::filesystem::temp_directory_path() / ("quorvel-huge-" + std::to_string(getpid()) + ".tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 50000u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 50000u);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 50000u);
    const unsigned char packed[] = {0x81, 0x00};  // one run of zeros
    TIFFWriteRawStrip(tif, 0, const_cast<unsigned char*>(packed), sizeof packed);
    TIFFClose(tif);
    std::string tiff = read_file(path);
    std::filesystem::remove(path);

    for (const std::string* bytes : {&png, &bmp, &gif, &tiff}) {
        auto info = picture_info(*bytes);
        ASSERT_FALSE(info);
        EXPECT_NE(info.error().message().find("50000"), std::string::npos) << info.error().message();
        EXPECT_FALSE(decode_picture(*bytes));
    }
}

TEST(Picture, DisplaySizeRule) {
    struct Case {
        uint32_t w, h;
        PictureSize expected;
    };
    const Case cases[] = {
        {4096, 1000, {2048, 500}}, {2048, 3000, {1398, 2048}}, {3000, 1200, {2048, 819}},
        {100, 100, {100, 100}},    {2048, 2048, {2048, 2048}}, {2049, 1, {2048, 1}},
        {100000, 3, {2048, 1}},    {1, 5000, {1, 2048}},
    };
    for (const Case& c : cases) EXPECT_EQ(display_size(c.w, c.h), c.expected) << c.w << "x" << c.h;
}

TEST(Picture, ShrinkAveragesExactAreas) {
    // A 4 × 4 checkerboard of single black and white pixels averages to mid grey at 2 × 2 ...
    std::vector<uint8_t> board;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t v = (x + y) % 2 ? 255 : 0;
            board.insert(board.end(), {v, v, v, 255});
        }
    auto half = shrink_picture(image_of(4, 4, board), 2, 2);
    for (size_t i = 0; i < half.pixels.size(); i += 4) {
        EXPECT_EQ(half.pixels[i], 128);  // 127.5 rounds up
        EXPECT_EQ(half.pixels[i + 3], 255);
    }
    // ... and at 3 × 3 each target pixel covers 4/3 source pixels a side, so pixels count
    // by the covered fraction.
    auto third = shrink_picture(image_of(4, 4, board), 3, 3);
    auto at = [&](int x, int y) { return third.pixels[(size_t(y) * 3 + x) * 4]; };
    // corner (0,0): weights 1, 1/3, 1/3, 1/9 over black, white, white, black -> white 6/16.
    EXPECT_EQ(at(0, 0), 96);   // 255 * 6/16 = 95.6
    EXPECT_EQ(at(1, 0), 128);  // 255 * 8/16
    EXPECT_EQ(at(1, 1), 128);
    EXPECT_EQ(at(2, 2), 96);
    EXPECT_EQ(at(2, 0), 159);  // the mirror image: 255 * 10/16 = 159.4
}

TEST(Picture, ShrinkWeightsColourByAlpha) {
    // A transparent black pixel beside opaque red: red at half coverage, not dark red.
    auto one = shrink_picture(image_of(2, 1, {0, 0, 0, 0, 255, 0, 0, 255}), 1, 1);
    EXPECT_EQ(one.pixels, (std::vector<uint8_t>{255, 0, 0, 128}));
    auto clear = shrink_picture(image_of(2, 1, {9, 9, 9, 0, 7, 7, 7, 0}), 1, 1);
    EXPECT_EQ(clear.pixels[3], 0);
}

TEST(Picture, ShrinkToSameSizeKeepsPixels) {
    auto px = pattern(5, 3);
    auto same = shrink_picture(image_of(5, 3, px), 5, 3);
    EXPECT_EQ(same.pixels, px);
    auto line = shrink_picture(image_of(5, 3, px), 1, 1);
    EXPECT_EQ(line.width, 1u);
    EXPECT_EQ(line.pixels.size(), 4u);
}
