#pragma once
// Small pictures of every accepted format, written in memory by the format's own library (or by
// hand where the format is simple), for the decoder tests.
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quorvel::test {

// A w × h RGBA test pattern whose pixels all differ.
inline std::vector<uint8_t> pattern(int w, int h) {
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

// px holds RGBA, or the layout that format names.
inline std::string png_bytes(int w, int h, const std::vector<uint8_t>& px, png_uint_32 format = PNG_FORMAT_RGBA) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(w);
    image.height = png_uint_32(h);
    image.format = format;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_get_memory_size(image, size, 0, px.data(), 0, nullptr));
    std::string out(size, '\0');
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, px.data(), 0, nullptr)) << image.message;
    out.resize(size);
    return out;
}

// A JPEG written row by row: `setup` chooses the settings after the defaults, `row` fills the
// pixels of one row, so that a huge picture never needs its pixels in memory at once.
template <class Setup, class Row>
std::string jpeg_from_rows(int w, int h, J_COLOR_SPACE space, int components, Setup&& setup, Row&& row) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    setup(cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> pixels(size_t(w) * size_t(components));
    while (cinfo.next_scanline < cinfo.image_height) {
        row(cinfo.next_scanline, pixels.data());
        JSAMPROW p = pixels.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    free(buffer);
    return out;
}

// Baseline (or progressive) JPEG of the colour channels; px holds RGBA unless another colour
// space and its number of components are named.
inline std::string jpeg_bytes(int w, int h, const std::vector<uint8_t>& px, bool progressive = false,
                              J_COLOR_SPACE space = JCS_EXT_RGBA, int components = 4) {
    return jpeg_from_rows(
        w, h, space, components,
        [&](jpeg_compress_struct& cinfo) {
            jpeg_set_quality(&cinfo, 100, TRUE);
            if (progressive) jpeg_simple_progression(&cinfo);
        },
        [&](unsigned y, uint8_t* row) {
            const size_t stride = size_t(w) * size_t(components);
            std::copy(px.begin() + std::ptrdiff_t(y * stride), px.begin() + std::ptrdiff_t((y + 1) * stride), row);
        });
}

inline void put_le(std::string& s, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s[at + size_t(i)] = char(v >> (8 * i));
}

// A BMP with a 40-byte header: 24 or 32 bits a pixel (BGRA, alpha in the fourth byte), rows
// bottom-up unless top_down.
inline std::string bmp_bytes(int w, int h, const std::vector<uint8_t>& px, int bpp = 32, bool top_down = false) {
    const size_t stride = (size_t(w) * size_t(bpp) + 31) / 32 * 4;
    std::string s(54 + stride * size_t(h), '\0');
    s[0] = 'B', s[1] = 'M';
    put_le(s, 2, uint32_t(s.size()), 4);
    put_le(s, 10, 54, 4);
    put_le(s, 14, 40, 4);
    put_le(s, 18, uint32_t(w), 4);
    put_le(s, 22, uint32_t(top_down ? -h : h), 4);
    put_le(s, 26, 1, 2);
    put_le(s, 28, uint32_t(bpp), 2);
    for (int y = 0; y < h; ++y) {
        const size_t row = 54 + stride * size_t(top_down ? y : h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = px.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
            char* out = s.data() + row + size_t(x) * size_t(bpp / 8);
            out[0] = char(p[2]), out[1] = char(p[1]), out[2] = char(p[0]);
            if (bpp == 32) out[3] = char(p[3]);
        }
    }
    return s;
}

// A GIF 89a of 3 × 2 pixels written by hand: top row red, green, red; bottom row blue.
inline std::string tiny_gif() {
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

inline std::string read_whole_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline std::string tiff_bytes(int w, int h, const std::vector<uint8_t>& px, bool with_alpha) {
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
            for (int c = 0; c < samples; ++c) row.push_back(px[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c)]);
        TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
    }
    TIFFClose(tif);
    std::string bytes = read_whole_file(path);
    std::filesystem::remove(path);
    return bytes;
}

inline std::string from_hex(std::string_view hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += char(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return out;
}

// Damaged pictures that made an earlier decoder read or write out of bounds.
inline const char* const kHostilePictures[] = {
    "ffd8ffc4001601ff10",
    "ffd8ffc2000b082009000901011100ffda00080101",
    "89504e470d0a1a0a0000000d494844520000008c0000003808060000002f9b64880000000049444154",
};

}  // namespace quorvel::test
