#include "platform/picture.h"

#include <fmt/format.h>
#include <tiffio.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/language.h"

// stb_image is compiled here, privately, with only the formats we accept.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace quorvel {
namespace {

const uint8_t* data_of(std::string_view bytes) { return reinterpret_cast<const uint8_t*>(bytes.data()); }

uint32_t be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint32_t le32(const uint8_t* p) { return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0]; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

std::unexpected<Error> damaged(std::string detail) {
    Error error(std::move(detail));
    error.add_context(tr("the picture is damaged or not supported", "gambar rusak atau tidak didukung"));
    return std::unexpected(std::move(error));
}

std::unexpected<Error> unknown_format() {
    return fail(tr("not a picture in a known format (PNG, JPEG, GIF, BMP, TIFF)",
                   "bukan gambar dalam format yang dikenal (PNG, JPEG, GIF, BMP, TIFF)"));
}

Result<PictureInfo> checked(PictureInfo info) {
    if (info.width == 0 || info.height == 0) return damaged("empty picture size");
    if (uint64_t(info.width) * info.height > kMaxPicturePixels)
        return fail(fmt::format(fmt::runtime(tr("the picture is too large ({} × {} pixels)",
                                                "gambar terlalu besar ({} × {} piksel)")),
                                info.width, info.height));
    return info;
}

// ---- TIFF from memory ------------------------------------------------------------

struct TiffSource {
    std::string_view bytes;
    uint64_t position = 0;
    std::string first_error;
};

tmsize_t tiff_read(thandle_t handle, void* buffer, tmsize_t size) {
    auto* src = static_cast<TiffSource*>(handle);
    if (size <= 0 || src->position >= src->bytes.size()) return 0;
    uint64_t n = std::min<uint64_t>(uint64_t(size), src->bytes.size() - src->position);
    std::memcpy(buffer, src->bytes.data() + src->position, n);
    src->position += n;
    return tmsize_t(n);
}
tmsize_t tiff_write(thandle_t, void*, tmsize_t) { return 0; }
toff_t tiff_seek(thandle_t handle, toff_t offset, int whence) {
    auto* src = static_cast<TiffSource*>(handle);
    uint64_t base = whence == SEEK_CUR ? src->position : whence == SEEK_END ? src->bytes.size() : 0;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return toff_t(-1);
    src->position = base + offset;  // past the end reads give nothing, as for a file
    return src->position;
}
int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t handle) { return static_cast<TiffSource*>(handle)->bytes.size(); }
int tiff_map(thandle_t, void**, toff_t*) { return 0; }
void tiff_unmap(thandle_t, void*, toff_t) {}

int tiff_error(TIFF*, void* user, const char*, const char* format, va_list args) {
    auto* src = static_cast<TiffSource*>(user);
    if (src->first_error.empty()) {
        char text[512];
        vsnprintf(text, sizeof text, format, args);
        src->first_error = text;
    }
    return 1;  // handled: nothing goes to stderr
}
int tiff_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

Result<TiffHandle> open_tiff(TiffSource& source) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return fail("out of memory");
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiff_error, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiff_warning, &source);
    TIFF* tif = TIFFClientOpenExt("picture", "rm", &source, tiff_read, tiff_write, tiff_seek, tiff_close, tiff_size,
                                  tiff_map, tiff_unmap, options);
    TIFFOpenOptionsFree(options);
    if (!tif) return damaged(source.first_error.empty() ? "cannot open TIFF" : source.first_error);
    return TiffHandle(tif);
}

Result<PictureInfo> tiff_info(TIFF* tif, TiffSource& source) {
    uint32_t w = 0, h = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h))
        return damaged(source.first_error.empty() ? "TIFF without a size" : source.first_error);
    return checked({PictureFormat::Tiff, w, h});
}

Result<RgbaImage> decode_tiff(std::string_view bytes) {
    TiffSource source{bytes, 0, {}};
    auto tif = open_tiff(source);
    if (!tif) return std::unexpected(tif.error());
    auto info = tiff_info(tif->get(), source);
    if (!info) return std::unexpected(info.error());
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif->get(), message)) return damaged(message);
    std::vector<uint32_t> raster(size_t(info->width) * info->height);
    if (!TIFFReadRGBAImageOriented(tif->get(), info->width, info->height, raster.data(), ORIENTATION_TOPLEFT, 1))
        return damaged(source.first_error.empty() ? "cannot read TIFF pixels" : source.first_error);
    RgbaImage image{info->width, info->height, std::vector<uint8_t>(raster.size() * 4)};
    uint8_t* out = image.pixels.data();
    for (uint32_t px : raster) {
        // libtiff hands out premultiplied colour; undo it for straight-alpha textures.
        uint32_t r = TIFFGetR(px), g = TIFFGetG(px), b = TIFFGetB(px), a = TIFFGetA(px);
        if (a != 255 && a != 0) {
            r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
            g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
            b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
        }
        *out++ = uint8_t(r);
        *out++ = uint8_t(g);
        *out++ = uint8_t(b);
        *out++ = uint8_t(a);
    }
    return image;
}

// ---- headers of the stb formats ------------------------------------------------

Result<PictureInfo> header_info(std::string_view bytes, PictureFormat format) {
    const uint8_t* p = data_of(bytes);
    size_t n = bytes.size();
    switch (format) {
        case PictureFormat::Png:
            if (n < 24 || std::memcmp(p + 12, "IHDR", 4) != 0) return damaged("PNG without a header chunk");
            return checked({format, be32(p + 16), be32(p + 20)});
        case PictureFormat::Gif:
            if (n < 10) return damaged("GIF header cut short");
            return checked({format, le16(p + 6), le16(p + 8)});
        case PictureFormat::Bmp: {
            if (n < 26) return damaged("BMP header cut short");
            uint32_t header_size = le32(p + 14);
            if (header_size == 12) return checked({format, le16(p + 18), le16(p + 20)});
            int32_t w = int32_t(le32(p + 18)), h = int32_t(le32(p + 22));
            if (w <= 0 || h == 0 || h == INT32_MIN) return damaged("BMP with an invalid size");
            return checked({format, uint32_t(w), uint32_t(h < 0 ? -h : h)});
        }
        case PictureFormat::Jpeg: {
            int w = 0, h = 0, comp = 0;
            if (!stbi_info_from_memory(p, int(n), &w, &h, &comp)) return damaged(stbi_failure_reason());
            return checked({format, uint32_t(w), uint32_t(h)});
        }
        case PictureFormat::Tiff: break;
    }
    return unknown_format();
}

}  // namespace

std::optional<PictureFormat> detect_picture_format(std::string_view bytes) {
    auto starts = [&](std::string_view magic) { return bytes.substr(0, magic.size()) == magic; };
    using namespace std::string_view_literals;
    if (starts("\x89PNG\r\n\x1a\n"sv)) return PictureFormat::Png;
    if (starts("\xFF\xD8\xFF"sv)) return PictureFormat::Jpeg;
    if (starts("GIF87a"sv) || starts("GIF89a"sv)) return PictureFormat::Gif;
    if (starts("BM"sv)) return PictureFormat::Bmp;
    if (starts("II*\0"sv) || starts("MM\0*"sv) || starts("II+\0"sv) || starts("MM\0+"sv)) return PictureFormat::Tiff;
    return std::nullopt;
}

std::string_view picture_extension(PictureFormat format) {
    switch (format) {
        case PictureFormat::Png: return "png";
        case PictureFormat::Jpeg: return "jpeg";
        case PictureFormat::Gif: return "gif";
        case PictureFormat::Bmp: return "bmp";
        case PictureFormat::Tiff: return "tiff";
    }
    return "";
}

Result<PictureInfo> picture_info(std::string_view bytes) {
    auto format = detect_picture_format(bytes);
    if (!format) return unknown_format();
    if (bytes.size() > size_t(INT_MAX)) return fail(tr("the picture file is too large", "berkas gambar terlalu besar"));
    if (*format == PictureFormat::Tiff) {
        TiffSource source{bytes, 0, {}};
        auto tif = open_tiff(source);
        if (!tif) return std::unexpected(tif.error());
        return tiff_info(tif->get(), source);
    }
    return header_info(bytes, *format);
}

Result<RgbaImage> decode_picture(std::string_view bytes) {
    auto info = picture_info(bytes);
    if (!info) return std::unexpected(info.error());
    if (info->format == PictureFormat::Tiff) return decode_tiff(bytes);
    int w = 0, h = 0, comp = 0;
    stbi_uc* data = stbi_load_from_memory(data_of(bytes), int(bytes.size()), &w, &h, &comp, 4);
    if (!data) return damaged(stbi_failure_reason());
    std::unique_ptr<stbi_uc, void (*)(void*)> owner(data, stbi_image_free);
    // The header was read on its own above; the decoder must agree with it.
    if (uint32_t(w) != info->width || uint32_t(h) != info->height) return damaged("size differs from the header");
    RgbaImage image{uint32_t(w), uint32_t(h), {}};
    image.pixels.assign(data, data + size_t(w) * size_t(h) * 4);
    return image;
}

PictureSize display_size(uint32_t width, uint32_t height, uint32_t max_side) {
    if (width <= max_side && height <= max_side) return {width, height};
    double ratio = std::min(double(max_side) / width, double(max_side) / height);
    auto side = [&](uint32_t v) { return uint32_t(std::max<double>(1.0, std::round(v * ratio))); };
    return {side(width), side(height)};
}

namespace {

// For each target index, the source pixels it covers and how much of each, in units
// of 1/target of a source pixel (so the weights of one target index sum to source).
struct Span {
    uint32_t first = 0;
    std::vector<uint64_t> weights;
};

std::vector<Span> spans(uint32_t source, uint32_t target) {
    std::vector<Span> out(target);
    for (uint32_t i = 0; i < target; ++i) {
        uint64_t lo = uint64_t(i) * source, hi = uint64_t(i + 1) * source;  // in 1/target units
        uint32_t first = uint32_t(lo / target);
        uint32_t last = uint32_t((hi - 1) / target);
        out[i].first = first;
        for (uint32_t j = first; j <= last; ++j) {
            uint64_t a = std::max<uint64_t>(lo, uint64_t(j) * target);
            uint64_t b = std::min<uint64_t>(hi, uint64_t(j + 1) * target);
            out[i].weights.push_back(b - a);
        }
    }
    return out;
}

}  // namespace

RgbaImage shrink_picture(const RgbaImage& source, uint32_t width, uint32_t height) {
    RgbaImage out{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    if (width == 0 || height == 0 || source.width == 0 || source.height == 0) return out;
    const auto xs = spans(source.width, width);
    const auto ys = spans(source.height, height);
    // One source row reduced horizontally: per target column the sums of w, w*a and w*a*c.
    struct Acc {
        double w = 0, a = 0, r = 0, g = 0, b = 0;
    };
    std::vector<Acc> row_cache(width), column(width);
    uint32_t cached_row = UINT32_MAX;
    auto reduce_row = [&](uint32_t y) {
        if (y == cached_row) return;
        const uint8_t* row = source.pixels.data() + size_t(y) * source.width * 4;
        for (uint32_t x = 0; x < width; ++x) {
            Acc acc;
            const Span& span = xs[x];
            for (size_t k = 0; k < span.weights.size(); ++k) {
                const uint8_t* px = row + size_t(span.first + k) * 4;
                double w = double(span.weights[k]);
                double wa = w * px[3];
                acc.w += w;
                acc.a += wa;
                acc.r += wa * px[0];
                acc.g += wa * px[1];
                acc.b += wa * px[2];
            }
            row_cache[x] = acc;
        }
        cached_row = y;
    };
    auto to_byte = [](double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); };
    for (uint32_t y = 0; y < height; ++y) {
        std::fill(column.begin(), column.end(), Acc{});
        const Span& span = ys[y];
        for (size_t k = 0; k < span.weights.size(); ++k) {
            reduce_row(span.first + uint32_t(k));
            double w = double(span.weights[k]);
            for (uint32_t x = 0; x < width; ++x) {
                column[x].w += w * row_cache[x].w;
                column[x].a += w * row_cache[x].a;
                column[x].r += w * row_cache[x].r;
                column[x].g += w * row_cache[x].g;
                column[x].b += w * row_cache[x].b;
            }
        }
        uint8_t* dst = out.pixels.data() + size_t(y) * width * 4;
        for (uint32_t x = 0; x < width; ++x) {
            const Acc& acc = column[x];
            if (acc.a > 0) {
                dst[0] = to_byte(acc.r / acc.a);
                dst[1] = to_byte(acc.g / acc.a);
                dst[2] = to_byte(acc.b / acc.a);
            }
            dst[3] = to_byte(acc.a / acc.w);
            dst += 4;
        }
    }
    return out;
}

}  // namespace quorvel
