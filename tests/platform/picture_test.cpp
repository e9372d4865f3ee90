/*
 * Feeds pictures as byte strings to the decoder and compares the sizes, pixels and messages that
 * come back with values worked out by hand. Valid files come from the fixtures' writers; oversized
 * and many damaged ones are made by cutting them or overwriting bytes at fixed header offsets, so
 * those offsets depend on the layout the fixtures write. A decoding result holds either a value or
 * an error, and the tests settle which before reading it. Expected pixels are four bytes each, in
 * the order red, green, blue, alpha, with rows from the top. Later tests cover the shrinking
 * arithmetic and the JPEG scale choice alone, then both behind decoding for display.
 */
#include "platform/picture.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "picture_fixtures.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Covers only the three formats whose fixture needs nothing beyond size and pixels. Any other
// format gives an empty string, so TIFF goes through write_tiff and GIF through tiny_gif instead.
std::string write_with_library(PictureFormat format, int w, int h, const std::vector<uint8_t>& px) {
    switch (format) {
        case PictureFormat::Png: return png_bytes(w, h, px);
        case PictureFormat::Bmp: return bmp_bytes(w, h, px);
        case PictureFormat::Jpeg: return jpeg_bytes(w, h, px);
        default: return {};
    }
}

std::string write_tiff(int w, int h, const std::vector<uint8_t>& px, bool with_alpha) {
    return tiff_bytes(w, h, px, with_alpha);
}

std::string read_file(const std::filesystem::path& path) { return read_whole_file(path); }

// Nothing here checks the length of px: the caller must pass exactly w * h * 4 bytes.
RgbaImage image_of(uint32_t w, uint32_t h, std::vector<uint8_t> px) { return RgbaImage{w, h, std::move(px)}; }

}  // namespace

TEST(Picture, EachFormatGivesInfoAndDecodes) {
    const int w = 5, h = 3;
    // At 5 × 3 no channel passes 255 (the largest is 4 * 40 + 10 = 170), and alpha is 255
    // throughout. That is why formats that drop alpha, such as 24-bit BMP and JPEG, can be
    // compared with the same px.
    auto px = pattern(w, h);
    struct Case {
        PictureFormat format;
        std::string bytes;
        // Chooses between exact equality and a per-byte tolerance when the pixels are compared.
        bool lossless;
        const char* name;
    };
    const Case cases[] = {
        {PictureFormat::Png, write_with_library(PictureFormat::Png, w, h, px), true, "png"},
        {PictureFormat::Bmp, write_with_library(PictureFormat::Bmp, w, h, px), true, "bmp"},
        {PictureFormat::Bmp, bmp_bytes(w, h, px, 24), true, "bmp 24 bits"},
        {PictureFormat::Bmp, bmp_bytes(w, h, px, 32, true), true, "bmp top-down"},
        {PictureFormat::Jpeg, write_with_library(PictureFormat::Jpeg, w, h, px), false, "jpeg"},
        {PictureFormat::Jpeg, jpeg_bytes(w, h, px, true), false, "progressive jpeg"},
        {PictureFormat::Tiff, write_tiff(w, h, px, false), true, "tiff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto info = picture_info(c.bytes);
        ASSERT_TRUE(info) << info.error().message();
        EXPECT_EQ(info->format, c.format);
        EXPECT_EQ(info->width, uint32_t(w));
        EXPECT_EQ(info->height, uint32_t(h));
        auto image = decode_picture(c.bytes);
        ASSERT_TRUE(image) << image.error().message();
        EXPECT_EQ(image->width, uint32_t(w));
        EXPECT_EQ(image->height, uint32_t(h));
        // Fatal on purpose: the JPEG branch below indexes image->pixels by px's length and would
        // read past the end of a shorter result.
        ASSERT_EQ(image->pixels.size(), px.size());
        if (c.lossless) {
            EXPECT_EQ(image->pixels, px);
        } else {
            // The tolerance is wide because neighbouring pixels differ by 40 in red and 60 in
            // green, and JPEG by default stores colour at a lower resolution than brightness, even
            // at quality 100.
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
    // The six indices 0, 2, 0 and 1, 1, 1 looked up in the palette. Without a graphic control
    // block each pixel is opaque.
    const std::vector<uint8_t> expected = {255, 0, 0, 255, 0, 255, 0, 255, 255, 0, 0, 255,
                                           0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    EXPECT_EQ(image->pixels, expected);
}

TEST(Picture, TiffAlphaComesBackStraight) {
    // libtiff premultiplies unassociated alpha; the decoder must undo it.
    std::vector<uint8_t> px = {200, 100, 50, 128, 10, 20, 30, 255};
    auto image = decode_picture(write_tiff(2, 1, px, true));
    ASSERT_TRUE(image) << image.error().message();
    // One step of tolerance covers the rounding in the round trip: 200 at alpha 128 is stored as
    // 200 * 128 / 255 = 100, and 100 * 255 / 128 comes back as 199. The opaque second pixel has
    // nothing to undo.
    for (size_t i = 0; i < px.size(); ++i) EXPECT_NEAR(image->pixels[i], px[i], 1) << i;
}

TEST(Picture, DetectsFormatFromBytesAndNamesExtension) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view bytes;
        std::optional<PictureFormat> format;
        std::string_view extension;
    };
    // The sv suffix keeps the zero bytes inside the TIFF signatures; a view made from a plain
    // literal would stop at the first one. The last case is a PNG signature cut after three bytes,
    // which must not count as a match.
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
        // Only a detected format can be dereferenced, so the empty extension in the nullopt rows
        // is never compared.
        if (format) {
            EXPECT_EQ(picture_extension(*format), c.extension);
        }
    }
}

TEST(Picture, DamagedAndForeignBytesFail) {
    auto png = write_with_library(PictureFormat::Png, 4, 4, pattern(4, 4));
    auto tiff = write_tiff(4, 4, pattern(4, 4), false);
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string corrupt_png = png;
    // The PNG signature and IHDR chunk fill the first 33 bytes, so starting at 40 leaves the
    // declared size readable. The last 12 bytes, the IEND chunk, also stay whole, which puts the
    // damage between a good start and a good end.
    for (size_t i = 40; i < corrupt_png.size() - 12; ++i) corrupt_png[i] = char(0xA5);
    // The two PNG cuts fail at different stages. 40 bytes keep the whole IHDR, so only the picture
    // data is lacking; 20 bytes end after the width and before the height. The 12 bytes of TIFF
    // keep the 8-byte file header but not the directory it points to. The JPEG literal ends at its
    // first zero byte, leaving the four bytes of the magic.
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
    // With the height missing, even reading the header alone has to fail.
    EXPECT_FALSE(picture_info(png.substr(0, 20)));
}

TEST(Picture, HugeHeaderRefusedBeforeDecoding) {
    // Headers that declare 50000 × 50000 pixels, with no pixel data behind them.
    std::string png = write_with_library(PictureFormat::Png, 1, 1, pattern(1, 1));
    auto put_be32 = [](std::string& s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (24 - 8 * i));
    };
    // IHDR holds the width at byte 16 and the height at byte 20, most significant byte first. The
    // chunk's checksum stays that of the 1 × 1 picture.
    put_be32(png, 16, 50000);
    put_be32(png, 20, 50000);
    std::string bmp = write_with_library(PictureFormat::Bmp, 1, 1, pattern(1, 1));
    auto put_le32 = [](std::string& s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i));
    };
    // The BMP file header takes 14 bytes, and width and height sit 4 and 8 bytes into the header
    // after it, hence 18 and 22.
    put_le32(bmp, 18, 50000);
    put_le32(bmp, 22, 50000);
    std::string gif = tiny_gif();
    // GIF stores the screen size as two 16-bit numbers, low byte first: 50000 is 0xC350, so 0x50
    // goes before 0xC3.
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
    // One strip spans the full height, so strip 0 is the only one the file needs.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 50000u);
    const unsigned char packed[] = {0x81, 0x00};  // one run of zeros
    // The raw call stores these two bytes as they are, without running the encoder, so no
    // 50000-pixel rows have to be supplied.
    TIFFWriteRawStrip(tif, 0, const_cast<unsigned char*>(packed), sizeof packed);
    // Closing writes the directory with the size tags, so the file can be read back only after
    // this.
    TIFFClose(tif);
    std::string tiff = read_file(path);
    std::filesystem::remove(path);

    for (const std::string* bytes : {&png, &bmp, &gif, &tiff}) {
        auto info = picture_info(*bytes);
        ASSERT_FALSE(info);
        // The message must name the declared size, which shows that the refusal came from the size
        // and not from the missing pixel data.
        EXPECT_NE(info.error().message().find("50000"), std::string::npos) << info.error().message();
        EXPECT_FALSE(decode_picture(*bytes));
    }
}

TEST(Picture, PixelCapOnTheHeaderIsInclusive) {
    // Real one-pixel files whose headers are made to declare another size.
    auto png_of_size = [](uint32_t w, uint32_t h) {
        std::string s = png_bytes(1, 1, pattern(1, 1));
        // Writes both sizes most significant byte first, i = 0 taking bits 24 to 31. The IHDR
        // checksum is not renewed, so the accepted sizes below also require picture_info to read a
        // size without insisting on that checksum.
        for (int i = 0; i < 4; ++i) s[16 + size_t(i)] = char(w >> (24 - 8 * i)), s[20 + size_t(i)] = char(h >> (24 - 8 * i));
        return s;
    };
    auto bmp_of_size = [](uint32_t w, uint32_t h) {
        std::string s = bmp_bytes(1, 1, pattern(1, 1));
        put_le(s, 18, w, 4);
        put_le(s, 22, h, 4);
        return s;
    };
    auto gif_of_size = [](uint32_t w, uint32_t h) {
        std::string s = tiny_gif();
        // A GIF side has only two bytes; put_le drops the higher bits of anything larger.
        put_le(s, 6, w, 2);
        put_le(s, 8, h, 2);
        return s;
    };
    struct Case {
        uint32_t w, h;
        bool accepted;
    } cases[] = {
        {10000, 10000, true}, {10000, 10001, false}, {100000000, 1, true}, {100000001, 1, false}, {1, 100000000, true},
    };
    for (const auto& c : cases) {
        std::vector<std::string> files = {png_of_size(c.w, c.h), bmp_of_size(c.w, c.h)};
        // A larger side would be cut to 16 bits, 100000000 becoming 57600, and the GIF would
        // declare a small picture that contradicts the case.
        if (c.w <= 0xFFFF && c.h <= 0xFFFF) files.push_back(gif_of_size(c.w, c.h));
        for (const std::string& bytes : files) {
            // Only the header is read here. The accepted files still hold the data of their small
            // originals, so decoding them would not test the limit.
            auto info = picture_info(bytes);
            ASSERT_EQ(bool(info), c.accepted) << c.w << " x " << c.h << " " << bytes.substr(0, 3);
            if (info) {
                EXPECT_EQ(info->width, c.w);
                EXPECT_EQ(info->height, c.h);
            } else {
                EXPECT_NE(info.error().message().find("too large"), std::string::npos) << info.error().message();
            }
        }
    }
}

TEST(Picture, GreyAndCmykPicturesComeOutAsRgba) {
    // Serves two layouts: four grey pixels, or two pairs of grey and alpha, (0, 128) and (255,
    // 40).
    const std::vector<uint8_t> grey = {0, 128, 255, 40};
    // Adobe's CMYK is stored inverted (255 is no ink): red, then black.
    const std::vector<uint8_t> cmyk = {255, 0, 0, 255, 0, 0, 0, 0};
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<uint8_t> expected;
        // Zero for PNG, which must come back exactly; 8 leaves room for JPEG's rounding.
        int tolerance;
    };
    const Case cases[] = {
        {"grey png", png_bytes(4, 1, grey, PNG_FORMAT_GRAY),
         {0, 0, 0, 255, 128, 128, 128, 255, 255, 255, 255, 255, 40, 40, 40, 255}, 0},
        {"grey and alpha png", png_bytes(2, 1, grey, PNG_FORMAT_GA), {0, 0, 0, 128, 255, 255, 255, 40}, 0},
        {"grey jpeg", jpeg_bytes(4, 1, grey, false, JCS_GRAYSCALE, 1),
         {0, 0, 0, 255, 128, 128, 128, 255, 255, 255, 255, 255, 40, 40, 40, 255}, 8},
        {"cmyk jpeg", jpeg_bytes(2, 1, cmyk, false, JCS_CMYK, 4), {255, 0, 0, 255, 0, 0, 0, 255}, 8},
    };
    for (const Case& c : cases) {
        auto image = decode_picture(c.bytes);
        ASSERT_TRUE(image) << c.name << ": " << image.error().message();
        ASSERT_EQ(image->pixels.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(image->pixels[i], c.expected[i], c.tolerance) << c.name << " byte " << i;
    }
}

TEST(Picture, GifTransparencyAndFramePlacement) {
    // A graphic control block makes index 2 (green) transparent; the frame is moved one pixel
    // right, so its last column falls off the screen and the first screen column stays clear.
    std::string gif = tiny_gif();
    // The explicit length is needed because the block contains zero bytes, at which a plain
    // literal would end.
    const std::string control("\x21\xF9\x04\x01\x00\x00\x02\x00", 8);
    // 13 bytes of header and 12 of palette put the image descriptor at byte 25. The control block
    // has to stand directly before the frame it applies to.
    gif.insert(25, control);
    // The inserted block moves the descriptor to 33, and its left position starts one byte after
    // its marker, at 34.
    gif[25 + 8 + 1] = 1;  // frame left
    auto image = decode_picture(gif);
    ASSERT_TRUE(image) << image.error().message();
    // The top row's indices 0, 2, 0 land on columns 1, 2 and 3: red shows, the transparent pixel
    // comes out as four zeros and not as green with alpha 0, and column 3 is off the screen.
    const std::vector<uint8_t> expected = {0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0,
                                           0, 0, 0, 0, 0, 0, 255, 255, 0, 0, 255, 255};
    EXPECT_EQ(image->pixels, expected);
}

namespace {

// A BMP from its parts: header size 12 (the oldest), 40, or larger with the colour masks inside
// the header; a 40-byte header with bit fields takes the masks after it.
std::string bmp_file(uint32_t header_size, int32_t w, int32_t h, uint16_t bpp, uint32_t compression,
                     const std::vector<uint32_t>& masks, const std::string& palette, const std::string& pixels) {
    std::string header(header_size, '\0');
    // The 12-byte header has 16-bit sizes and no compression field, so the compression argument
    // has no effect here.
    if (header_size == 12) {
        put_le(header, 0, 12, 4);
        put_le(header, 4, uint32_t(w), 2);
        put_le(header, 6, uint32_t(h), 2);
        put_le(header, 8, 1, 2);
        put_le(header, 10, bpp, 2);
    } else {
        put_le(header, 0, header_size, 4);
        put_le(header, 4, uint32_t(w), 4);
        // A negative height survives the cast as two's complement: -2 is written as 0xFFFFFFFE,
        // which marks rows stored from the top.
        put_le(header, 8, uint32_t(h), 4);
        put_le(header, 12, 1, 2);
        put_le(header, 14, bpp, 2);
        put_le(header, 16, compression, 4);
    }
    std::string mask_bytes(masks.size() * 4, '\0');
    for (size_t i = 0; i < masks.size(); ++i) put_le(mask_bytes, i * 4, masks[i], 4);
    // Masks inside a larger header overwrite zero bytes from offset 40, so the header keeps its
    // declared size; they must fit, as four masks do in 108 bytes (40 + 16 = 56).
    if (header_size > 40)
        header.replace(40, mask_bytes.size(), mask_bytes);
    else
        header += mask_bytes;
    std::string file = "BM" + std::string(12, '\0') + header + palette;
    // The pixel offset is the file's length at this moment, so it must be set before the pixels
    // are appended: 14 + 40 + 8 = 62 for a 40-byte header with two palette entries. The total size
    // at byte 2 has to wait until after them.
    put_le(file, 10, uint32_t(file.size()), 4);
    file += pixels;
    put_le(file, 2, uint32_t(file.size()), 4);
    return file;
}

std::string bytes_of(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += char(v);
    return s;
}

}  // namespace

TEST(Picture, BmpLayouts) {
    // Palette entries are stored as blue, green, red and an unused byte.
    const std::string two_colours = bytes_of({0, 0, 0, 0, 255, 255, 255, 0});
    const std::string three_colours = bytes_of({0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0});  // red, green, blue
    struct Case {
        const char* name;
        std::string bytes;
        uint32_t w, h;
        std::vector<uint8_t> expected;
    };
    // Each stored row is padded to four bytes. In the 1-bit case 0xA0 is 1010 0000, so three
    // pixels read 1, 0, 1: white, black, white. In the 4-bit case 0x12, 0x00 gives indices 1, 2,
    // 0. A 5-bit field of 31 must scale to 255. An index beyond the palette gives opaque black. At
    // 32 bits the fourth byte is alpha, yet when it is 0 in the whole picture the pixels come out
    // opaque. The 108-byte header puts red in the lowest byte, so its bytes come back in stored
    // order.
    const Case cases[] = {
        {"1 bit", bmp_file(40, 3, 1, 1, 0, {}, two_colours, bytes_of({0xA0, 0, 0, 0})), 3, 1,
         {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
        {"4 bits", bmp_file(40, 3, 1, 4, 0, {}, three_colours, bytes_of({0x12, 0x00, 0, 0})), 3, 1,
         {0, 255, 0, 255, 0, 0, 255, 255, 255, 0, 0, 255}},
        // Rows are stored bottom-up: the second stored row is the top one.
        {"8 bits", bmp_file(40, 2, 2, 8, 0, {}, three_colours, bytes_of({2, 0, 0, 0, 0, 1, 0, 0})), 2, 2,
         {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 0, 0, 255}},
        {"index past the colour table", bmp_file(40, 1, 1, 8, 0, {}, two_colours, bytes_of({5, 0, 0, 0})), 1, 1,
         {0, 0, 0, 255}},
        {"16 bits, 5-5-5", bmp_file(40, 2, 1, 16, 0, {}, "", bytes_of({0x00, 0x7C, 0x1F, 0x00})), 2, 1,
         {255, 0, 0, 255, 0, 0, 255, 255}},
        {"16 bits, 5-6-5 fields", bmp_file(40, 2, 1, 16, 3, {0xF800, 0x07E0, 0x001F}, "",
                                            bytes_of({0x00, 0xF8, 0xE0, 0x07})),
         2, 1, {255, 0, 0, 255, 0, 255, 0, 255}},
        {"32 bits with alpha", bmp_file(40, 1, 1, 32, 0, {}, "", bytes_of({1, 2, 3, 4})), 1, 1, {3, 2, 1, 4}},
        {"32 bits, fourth byte unused", bmp_file(40, 2, 1, 32, 0, {}, "", bytes_of({1, 2, 3, 0, 4, 5, 6, 0})), 2, 1,
         {3, 2, 1, 255, 6, 5, 4, 255}},
        {"32 bits, fields in a large header",
         bmp_file(108, 1, 1, 32, 3, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, "", bytes_of({1, 2, 3, 4})), 1, 1,
         {1, 2, 3, 4}},
        {"oldest header", bmp_file(12, 1, 1, 24, 0, {}, "", bytes_of({0x10, 0x20, 0x30, 0})), 1, 1,
         {0x30, 0x20, 0x10, 255}},
        {"top-down", bmp_file(40, 1, -2, 24, 0, {}, "", bytes_of({1, 2, 3, 0, 4, 5, 6, 0})), 1, 2,
         {3, 2, 1, 255, 6, 5, 4, 255}},
    };
    for (const Case& c : cases) {
        auto image = decode_picture(c.bytes);
        ASSERT_TRUE(image) << c.name << ": " << image.error().message();
        EXPECT_EQ(image->width, c.w) << c.name;
        EXPECT_EQ(image->height, c.h) << c.name;
        EXPECT_EQ(image->pixels, c.expected) << c.name;
    }
}

TEST(Picture, BmpDamagedOrUnsupportedFails) {
    // Two rows of one 24-bit pixel, each three bytes and one of padding. A height of 3 would need
    // 12 bytes, so these 8 are too few in the first case.
    const std::string pixels = bytes_of({1, 2, 3, 0, 4, 5, 6, 0});
    std::string offset_past_end = bmp_file(40, 1, 2, 24, 0, {}, "", pixels);
    put_le(offset_past_end, 10, 0xFFFFFFF0u, 4);
    std::string two_planes = bmp_file(40, 1, 2, 24, 0, {}, "", pixels);
    put_le(two_planes, 26, 2, 2);
    std::string table_cut = bmp_file(40, 1, 1, 8, 0, {}, std::string(8, '\0'), "");
    // The offset leaves room for 256 entries of four bytes, but the file ends after the first two
    // entries.
    put_le(table_cut, 10, 54 + 1024, 4);
    // Compression 3 stands for bit fields. With a 40-byte header and no masks given, the file ends
    // exactly where they should begin. 0x0F0F is scattered because its set bits are not adjacent.
    const std::pair<const char*, std::string> cases[] = {
        {"pixels cut short", bmp_file(40, 1, 3, 24, 0, {}, "", pixels)},
        {"offset past the end", offset_past_end},
        {"7 bits", bmp_file(40, 1, 2, 7, 0, {}, "", pixels)},
        {"two planes", two_planes},
        {"run-length coded", bmp_file(40, 1, 2, 8, 1, {}, "", pixels)},
        {"fields on 24 bits", bmp_file(40, 1, 2, 24, 3, {0xFF, 0xFF00, 0xFF0000}, "", pixels)},
        {"scattered mask", bmp_file(40, 1, 1, 32, 3, {0x0F0F, 0xF0, 0xFF0000}, "", pixels)},
        {"no red mask", bmp_file(40, 1, 1, 32, 3, {0, 0xFF00, 0xFF}, "", pixels)},
        {"masks cut short", bmp_file(40, 1, 1, 16, 3, {}, "", "")},
        {"unknown header size", bmp_file(44, 1, 1, 24, 0, {}, "", pixels)},
        {"colour table cut short", table_cut},
    };
    for (const auto& [name, bytes] : cases) {
        auto image = decode_picture(bytes);
        ASSERT_FALSE(image) << name;
        // Unsupported layouts are expected to report the same word as broken ones.
        EXPECT_NE(image.error().message().find("damaged"), std::string::npos) << name << ": " << image.error().message();
    }
}

TEST(Picture, AJpegOfEndlessScansIsRefused) {
    // The last scan of a progressive file, repeated: each pass over it costs a full picture's
    // work, so a small file could keep the decoder busy for minutes.
    const std::string jpeg = jpeg_bytes(5, 3, pattern(5, 3), true);
    // Inside compressed data JPEG follows an 0xFF byte with a zero or a restart marker, so this
    // pair does not turn up there and the search finds the start of the last scan.
    const size_t last_scan = jpeg.rfind("\xFF\xDA");
    ASSERT_NE(last_scan, std::string::npos);
    // The last two bytes are the end-of-image marker. It is taken off so that scans can be
    // appended, and put back before decoding.
    const std::string body = jpeg.substr(0, jpeg.size() - 2), scan = jpeg.substr(last_scan, jpeg.size() - 2 - last_scan);
    std::string some = body, endless = body;
    for (int i = 0; i < 20; ++i) some += scan;
    for (int i = 0; i < 1000; ++i) endless += scan;
    // Twenty extra scans must still decode, so the limit may not reject ordinary progressive
    // files; a thousand must be refused with a message about scans.
    EXPECT_TRUE(decode_picture(some + "\xFF\xD9"));
    auto refused = decode_picture(endless + "\xFF\xD9");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message().find("scans"), std::string::npos) << refused.error().message();
}

TEST(Picture, KnownHostileInputsFailCleanly) {
    // The first fails on its header already; the others have a sound size in their header and
    // fail in their data.
    const bool header_fails[] = {true, false, false};
    for (size_t i = 0; i < std::size(kHostilePictures); ++i) {
        const std::string bytes = from_hex(kHostilePictures[i]);
        auto image = decode_picture(bytes);
        ASSERT_FALSE(image) << kHostilePictures[i];
        EXPECT_NE(image.error().message().find("damaged"), std::string::npos) << image.error().message();
        EXPECT_EQ(!picture_info(bytes), header_fails[i]) << kHostilePictures[i];
    }
}

TEST(Picture, DisplaySizeRule) {
    struct Case {
        uint32_t w, h;
        PictureSize expected;
    };
    // The longer side is brought down to 2048 and the other follows in proportion, rounded: 1200 *
    // 2048 / 3000 = 819.2 gives 819. Smaller pictures are not enlarged, and a side that would
    // round to 0, as 3 * 2048 / 100000 does, becomes 1.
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
    // Reads red only, which is enough because the board's three colours are equal.
    auto at = [&](int x, int y) { return third.pixels[(size_t(y) * 3 + x) * 4]; };
    // corner (0,0): weights 1, 1/3, 1/3, 1/9 over black, white, white, black -> white 6/16.
    EXPECT_EQ(at(0, 0), 96);   // 255 * 6/16 = 95.6
    // Columns 1 and 2 count 2/3 each, row 0 counts 1 and row 1 counts 1/3. White gets 2/3 + 2/9 =
    // 8/9 of a total of 16/9, one half.
    EXPECT_EQ(at(1, 0), 128);  // 255 * 8/16
    EXPECT_EQ(at(1, 1), 128);
    EXPECT_EQ(at(2, 2), 96);
    EXPECT_EQ(at(2, 0), 159);  // the mirror image: 255 * 10/16 = 159.4
}

TEST(Picture, ShrinkWeightsColourByAlpha) {
    // A transparent black pixel beside opaque red: red at half coverage, not dark red.
    auto one = shrink_picture(image_of(2, 1, {0, 0, 0, 0, 255, 0, 0, 255}), 1, 1);
    // Alpha averages to 127.5 and rounds to 128. Colour is weighted by alpha, so the clear pixel
    // adds nothing and red stays 255; a plain average would have darkened it to 128.
    EXPECT_EQ(one.pixels, (std::vector<uint8_t>{255, 0, 0, 128}));
    auto clear = shrink_picture(image_of(2, 1, {9, 9, 9, 0, 7, 7, 7, 0}), 1, 1);
    // With no alpha at all the colours carry no weight, so the test leaves them open.
    EXPECT_EQ(clear.pixels[3], 0);
}

TEST(Picture, ShrinkToSameSizeKeepsPixels) {
    auto px = pattern(5, 3);
    auto same = shrink_picture(image_of(5, 3, px), 5, 3);
    EXPECT_EQ(same.pixels, px);
    // The target need not keep the proportions: 5 × 3 goes to 1 × 1, and only the size is checked.
    auto line = shrink_picture(image_of(5, 3, px), 1, 1);
    EXPECT_EQ(line.width, 1u);
    EXPECT_EQ(line.pixels.size(), 4u);
}

TEST(Picture, JpegScaleIsTheSmallestThatCoversTheShownSize) {
    struct Case {
        uint32_t w, h;
        PictureSize wanted;
        uint32_t eighths;
    };
    const Case cases[] = {
        {10000, 10000, {2048, 2048}, 2},  // 2500 covers, 1250 does not
        {16384, 16, {2048, 2}, 1},        // an eighth exactly
        {16384, 16, {2049, 2}, 2},        // one pixel more than an eighth gives
        {3000, 1200, {2048, 819}, 6},     // 2250 × 900; 5/8 gives 1875
        {100, 100, {100, 100}, 8},        // shown whole: no scaling
        {4096, 1000, {2048, 500}, 4},
        {1, 1, {1, 1}, 1},                // a side rounds up, never to 0
    };
    for (const Case& c : cases) {
        const uint32_t n = jpeg_scale_eighths(c.w, c.h, c.wanted);
        EXPECT_EQ(n, c.eighths) << c.w << "x" << c.h;
        // Rounds up, as a scaled JPEG side does: 1 at one eighth is (1 + 7) / 8 = 1. The 64-bit
        // product cannot wrap for a large side.
        auto side = [&](uint32_t v, uint32_t k) { return (uint64_t(v) * k + 7) / 8; };
        // Whatever the table says, the rule: n covers, n - 1 does not.
        EXPECT_GE(side(c.w, n), c.wanted.width) << c.w << "x" << c.h;
        EXPECT_GE(side(c.h, n), c.wanted.height) << c.w << "x" << c.h;
        // One eighth is the smallest scale, so there is nothing below it to compare with.
        if (n > 1) {
            // One side falling short is enough to rule out the smaller scale.
            EXPECT_TRUE(side(c.w, n - 1) < c.wanted.width || side(c.h, n - 1) < c.wanted.height) << c.w;
        }
    }
}

// Decoded for the screen: the size display_size gives, and the picture's colours (a flat
// colour survives DCT scaling and shrinking alike).
TEST(Picture, DecodedForDisplayAtTheShownSize) {
    struct Case {
        const char* label;
        int w, h;
        bool progressive;
        uint32_t max_side;
        PictureSize shown;
    };
    // Under the scale rule tested above, 1600 × 800 for 256 × 128 takes 2/8, since 1/8 gives a
    // width of only 200. The resulting 400 × 200 still has to be shrunk, so both steps are
    // exercised. 3000 × 8 checks the rounding of a short side: 8 * 1000 / 3000 = 2.67 gives 3.
    const Case cases[] = {
        {"baseline, scaled by the decoder", 1600, 800, false, 256, {256, 128}},
        {"progressive, scaled by the decoder", 1601, 799, true, 256, {256, 128}},
        {"small, whole", 40, 30, false, 256, {40, 30}},
        {"one side long", 3000, 8, true, 1000, {1000, 3}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> px(size_t(c.w) * c.h * 4);
        for (size_t i = 0; i < px.size(); i += 4) px[i] = 200, px[i + 1] = 40, px[i + 2] = 90, px[i + 3] = 255;
        const std::string jpeg = jpeg_bytes(c.w, c.h, px, c.progressive);
        auto image = decode_picture_for_display(jpeg, c.max_side);
        ASSERT_TRUE(image) << c.label << ": " << image.error().message();
        EXPECT_EQ(image->width, c.shown.width) << c.label;
        EXPECT_EQ(image->height, c.shown.height) << c.label;
        ASSERT_EQ(image->pixels.size(), size_t(c.shown.width) * c.shown.height * 4) << c.label;
        // The middle pixel: for 256 × 128 it is row 64, column 128, at byte (64 * 256 + 128) * 4 =
        // 66048. The size assertion above keeps this inside the buffer.
        const uint8_t* mid = image->pixels.data() + (size_t(c.shown.height / 2) * c.shown.width + c.shown.width / 2) * 4;
        EXPECT_NEAR(mid[0], 200, 6) << c.label;
        EXPECT_NEAR(mid[1], 40, 6) << c.label;
        EXPECT_NEAR(mid[2], 90, 6) << c.label;
        EXPECT_EQ(mid[3], 255) << c.label;
    }
    // Other formats decode whole and shrink; damaged bytes fail as decode_picture does.
    const std::string png = png_bytes(300, 100, pattern(300, 100));
    auto shrunk = decode_picture_for_display(png, 150);
    ASSERT_TRUE(shrunk);
    EXPECT_EQ(shrunk->width, 150u);
    EXPECT_EQ(shrunk->height, 50u);
    EXPECT_FALSE(decode_picture_for_display(png.substr(0, png.size() / 2), 150));
    std::vector<uint8_t> grey(64 * 64 * 4, 128);
    // The first 40 bytes end before the frame header, so not even the picture's size can be read.
    const std::string cut = jpeg_bytes(64, 64, grey).substr(0, 40);
    EXPECT_FALSE(decode_picture_for_display(cut, 16));
}
