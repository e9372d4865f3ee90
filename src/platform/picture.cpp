/*
 * Recognises a picture in memory by its first bytes, reads its size from the header and decodes it
 * to top-down RGBA rows of 8-bit, straight-alpha pixels. Decoding runs the size query first, so
 * each decoder starts from a nonzero size already held to the pixel limit and can allocate its
 * output from it. The PNG and GIF decoders then compare that size with what their library reports.
 * For display, the picture is decoded, a JPEG at a reduced scale where that is enough, and then
 * averaged down to the target size. Failures come back as error values, with the library's own
 * text where there is one.
 */
#include "platform/picture.h"

#include <fmt/format.h>
#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/language.h"
#include "platform/jpeg_reader.h"

namespace quorvel {
namespace {

const uint8_t* data_of(std::string_view bytes) { return reinterpret_cast<const uint8_t*>(bytes.data()); }

// The bytes are widened before the shift because a byte promoted to int and shifted by 24 could
// reach the sign bit. These readers check no bounds: the caller must know that the bytes are
// there.
uint32_t be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint32_t le32(const uint8_t* p) { return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0]; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// The technical detail becomes the error itself and the translated sentence is added as context,
// so details passed in here stay in English.
std::unexpected<Error> damaged(std::string detail) {
    Error error(std::move(detail));
    error.add_context(tr("the picture is damaged or not supported", "gambar rusak atau tidak didukung"));
    return std::unexpected(std::move(error));
}

std::unexpected<Error> unknown_format() {
    return fail(tr("not a picture in a known format (PNG, JPEG, GIF, BMP, TIFF)",
                   "bukan gambar dalam format yang dikenal (PNG, JPEG, GIF, BMP, TIFF)"));
}

// Header sizes from all formats pass through here before a decoder allocates width × height × 4
// bytes. The product is taken in 64 bits, since two 32-bit sides such as 65536 × 65536 would wrap
// to 0 and slip under the limit.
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
    // A view, not a copy: the caller's bytes must outlive the TIFF handle that reads through this.
    std::string_view bytes;
    // May lie past the end after a seek, so tiff_read compares it with the size before
    // subtracting.
    uint64_t position = 0;
    std::string first_error;
};

// Gives a short count near the end and 0 at or past it. The early return also keeps the
// subtraction below from wrapping when a seek went too far.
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
    // The offset is unsigned, so a backward seek arrives as a huge number and the addition wraps
    // round to the right place: position 100 plus an offset of -20 gives 80.
    src->position = base + offset;  // past the end reads give nothing, as for a file
    return src->position;
}
// The bytes are borrowed from the caller, so closing has nothing to release.
int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t handle) { return static_cast<TiffSource*>(handle)->bytes.size(); }
// Returning 0 says that the data cannot be mapped, which leaves tiff_read as the way in.
int tiff_map(thandle_t, void**, toff_t*) { return 0; }
void tiff_unmap(thandle_t, void*, toff_t) {}

int tiff_error(TIFF*, void* user, const char*, const char* format, va_list args) {
    auto* src = static_cast<TiffSource*>(user);
    // Only the first message is kept, as later ones are often just consequences of it. Text beyond
    // 511 characters is cut by vsnprintf.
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

// The handle keeps a pointer to the source, both for reading and for error messages, so the source
// must stay in place and be destroyed after the handle. Callers get this by declaring the source
// first.
Result<TiffHandle> open_tiff(TiffSource& source) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return fail("out of memory");
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiff_error, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiff_warning, &source);
    // In the mode, "r" opens for reading and "m" turns memory mapping off.
    TIFF* tif = TIFFClientOpenExt("picture", "rm", &source, tiff_read, tiff_write, tiff_seek, tiff_close, tiff_size,
                                  tiff_map, tiff_unmap, options);
    // The options are needed only during the open call, so they are freed here whether it
    // succeeded or not.
    TIFFOpenOptionsFree(options);
    if (!tif) return damaged(source.first_error.empty() ? "cannot open TIFF" : source.first_error);
    return TiffHandle(tif);
}

// Both tags are required. When libtiff reported an error of its own, that text is preferred to the
// general one.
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
    // libtiff writes its reason for refusing into this buffer and expects room for 1024
    // characters.
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif->get(), message)) return damaged(message);
    std::vector<uint32_t> raster(size_t(info->width) * info->height);
    // Top-left orientation is asked for because libtiff's plain RGBA call puts the bottom row
    // first. The final 1 makes it stop at the first read error instead of returning a partly
    // filled raster.
    if (!TIFFReadRGBAImageOriented(tif->get(), info->width, info->height, raster.data(), ORIENTATION_TOPLEFT, 1))
        return damaged(source.first_error.empty() ? "cannot read TIFF pixels" : source.first_error);
    RgbaImage image{info->width, info->height, std::vector<uint8_t>(raster.size() * 4)};
    uint8_t* out = image.pixels.data();
    for (uint32_t px : raster) {
        // libtiff hands out premultiplied colour; undo it for straight-alpha textures.
        uint32_t r = TIFFGetR(px), g = TIFFGetG(px), b = TIFFGetB(px), a = TIFFGetA(px);
        // Alpha 0 would divide by zero and alpha 255 needs no change. Adding a / 2 rounds to
        // nearest: red 64 at alpha 128 gives (16320 + 64) / 128 = 128. The cap at 255 covers files
        // whose colour exceeds their alpha.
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

// ---- PNG: libpng's simplified reader, which keeps its error escapes inside libpng ----

struct PngImage {
    // libpng requires the structure to be zeroed and its version set before the first call. The
    // destructor frees what libpng attached on each way out of decode_png, and copying is barred
    // because two owners would free it twice.
    png_image image{};
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
};

Result<RgbaImage> decode_png(std::string_view bytes, const PictureInfo& info) {
    PngImage png;
    if (!png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size())) return damaged(png.image.message);
    // The output buffer is sized from info, so libpng must agree on the size before it writes any
    // pixels.
    if (png.image.width != info.width || png.image.height != info.height) return damaged("size differs from the header");
    png.image.format = PNG_FORMAT_RGBA;
    RgbaImage image{info.width, info.height, std::vector<uint8_t>(size_t(info.width) * info.height * 4)};
    // The row stride counts components, which for 8-bit RGBA equals bytes. Being positive, it puts
    // the top row first. No background is given, as the alpha channel is kept.
    if (!png_image_finish_read(&png.image, nullptr, image.pixels.data(), png_int_32(info.width * 4), nullptr))
        return damaged(png.image.message);
    return image;
}

// ---- JPEG: libjpeg-turbo, behind jpeg_reader.c --------------------------------------

uint16_t be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

// The size from the first frame header, walking the marker segments before it.
Result<PictureInfo> jpeg_info(std::string_view bytes) {
    const uint8_t* p = data_of(bytes);
    const size_t n = bytes.size();
    size_t at = 2;  // after the start-of-image marker
    for (;;) {
        while (at < n && p[at] == 0xFF && at + 1 < n && p[at + 1] == 0xFF) ++at;  // fill bytes
        // Running out of bytes is checked at each stage of the walk: here for the marker, then for
        // its length field, then for the whole segment.
        if (at + 2 > n) return damaged("JPEG header cut short");
        if (p[at] != 0xFF) return damaged("JPEG marker expected");
        const uint8_t marker = p[at + 1];
        at += 2;
        // These markers stand alone, so reading a length after them would take the next marker's
        // bytes for one.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        // The picture ends or its compressed data begins here, so no frame header can be found by
        // walking further.
        if (marker == 0xD9 || marker == 0xDA) return damaged("JPEG without a frame header");
        if (at + 2 > n) return damaged("JPEG header cut short");
        const uint16_t length = be16(p + at);
        // The length counts its own two bytes, so anything below 2 is invalid, and 0 would make
        // the walk stand still on the same bytes.
        if (length < 2 || at + length > n) return damaged("JPEG header cut short");
        // The range C0 to CF holds the frame headers except for C4, C8 and CC, which have other
        // uses and carry no picture size.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // The fields from at are length (2 bytes), sample precision (1), height (2) and width
            // (2), so 7 bytes must be present. Height comes before width. A height of 0 is turned
            // away by checked.
            if (length < 7) return damaged("JPEG frame header cut short");
            return checked({PictureFormat::Jpeg, be16(p + at + 5), be16(p + at + 3)});
        }
        at += length;
    }
}

// The expected size goes to the reader along with a buffer that holds exactly that many RGBA
// pixels. On failure the reader's message becomes the error detail.
Result<RgbaImage> decode_jpeg(std::string_view bytes, const PictureInfo& info) {
    char message[QUORVEL_JPEG_MESSAGE_SIZE];
    RgbaImage image{info.width, info.height, std::vector<uint8_t>(size_t(info.width) * info.height * 4)};
    if (!quorvel_jpeg_decode(data_of(bytes), bytes.size(), info.width, info.height, image.pixels.data(), message))
        return damaged(message);
    return image;
}

// ---- GIF: giflib, record by record up to the first frame -------------------------

struct GifSource {
    std::string_view bytes;
    size_t position = 0;
};

int gif_read(GifFileType* gif, GifByteType* buffer, int size) {
    auto* src = static_cast<GifSource*>(gif->UserData);
    if (size <= 0) return 0;
    // The position never passes the end, because it only grows by the n computed here, so the
    // subtraction cannot wrap. At the end of the data this returns 0, which giflib takes as a
    // failed read.
    const size_t n = std::min(size_t(size), src->bytes.size() - src->position);
    std::memcpy(buffer, src->bytes.data() + src->position, n);
    src->position += n;
    return int(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

std::unexpected<Error> gif_damaged(int code) {
    // giflib has no text for codes it does not know and returns null for them.
    const char* text = GifErrorString(code);
    return damaged(text ? text : "GIF cannot be read");
}

Result<RgbaImage> decode_gif(std::string_view bytes, const PictureInfo& info) {
    GifSource source{bytes, 0};
    int code = 0;
    // Opening already reads the header and the screen description, so SWidth and SHeight are valid
    // below. The source is declared first and so outlives the handle that points to it.
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, gif_read, &code));
    if (!gif) return gif_damaged(code);
    if (uint32_t(gif->SWidth) != info.width || uint32_t(gif->SHeight) != info.height)
        return damaged("size differs from the header");
    // Set by a graphics control extension, which precedes the frame it applies to; if several come
    // first, the last readable one counts. The initial value is negative and so matches no pixel
    // index.
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return gif_damaged(gif->Error);
        if (record == TERMINATE_RECORD_TYPE) return damaged("GIF without a frame");
        if (record == EXTENSION_RECORD_TYPE) {
            int function = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &function, &block) == GIF_ERROR) return gif_damaged(gif->Error);
            // The first byte of an extension block is its length and the data follows it, hence
            // block + 1 below.
            if (function == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                GraphicsControlBlock control{};
                if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
            }
            // The remaining sub-blocks must be read through to the null that ends them, or the
            // next record type would be read from the middle of the extension.
            while (block) {
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return gif_damaged(gif->Error);
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return gif_damaged(gif->Error);
        break;
    }
    const GifImageDesc& frame = gif->Image;
    // A frame's own colour table takes precedence over the one shared by the whole file.
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!colours || !colours->Colors) return damaged("GIF without a colour table");
    // The frame has its own size, separate from the screen size that checked has passed, and it
    // decides the length of the line buffer.
    if (frame.Width <= 0 || frame.Height <= 0 || uint64_t(frame.Width) * uint64_t(frame.Height) > kMaxPicturePixels)
        return damaged("GIF frame with an invalid size");
    // The first frame on a transparent screen; what lies outside the screen is cut off.
    RgbaImage image{info.width, info.height, std::vector<uint8_t>(size_t(info.width) * info.height * 4)};
    std::vector<GifPixelType> line(size_t(frame.Width));
    auto put_row = [&](int row) {
        const int64_t y = int64_t(frame.Top) + row;
        // The row has already been read from the compressed stream, so skipping it here only
        // leaves it undrawn. The reads must go on in order even for rows outside the screen.
        if (y >= int64_t(info.height)) return;
        for (int x = 0; x < frame.Width; ++x) {
            const int64_t dx = int64_t(frame.Left) + x;
            if (dx >= int64_t(info.width)) break;
            const int index = line[size_t(x)];
            if (index == transparent) continue;
            uint8_t* px = image.pixels.data() + (size_t(y) * info.width + size_t(dx)) * 4;
            // An index beyond the colour table keeps the buffer's zeros and so becomes opaque
            // black.
            if (index < colours->ColorCount) {
                const GifColorType& c = colours->Colors[index];
                px[0] = c.Red, px[1] = c.Green, px[2] = c.Blue;
            }
            px[3] = 255;
        }
    };
    auto read_row = [&](int row) -> bool {
        if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) return false;
        put_row(row);
        return true;
    };
    if (frame.Interlace) {
        // Interlaced rows arrive in four passes. For a height of 10 the order is 0, 8, then 4,
        // then 2, 6, then 1, 3, 5, 7, 9.
        constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int row = kStart[pass]; row < frame.Height; row += kStep[pass])
                if (!read_row(row)) return gif_damaged(gif->Error);
    } else {
        for (int row = 0; row < frame.Height; ++row)
            if (!read_row(row)) return gif_damaged(gif->Error);
    }
    return image;
}

// ---- BMP: uncompressed and bit-field files, every read checked against the size ----

struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint64_t max = 0;
};

// Finds where the mask's bits start and the largest value they can hold: 0x7C00 gives shift 10 and
// max 31. A mask of 0 is accepted with max 0, which stands for an absent channel; returning early
// also keeps the shift loop from running forever.
std::optional<Channel> channel(uint32_t mask) {
    Channel c{mask, 0, 0};
    if (mask == 0) return c;
    while (!((mask >> c.shift) & 1)) ++c.shift;
    const uint64_t bits = uint64_t(mask) >> c.shift;
    // A run of ones plus one shares no bit with itself: 0111 & 1000 is 0, while 0101 & 0110 is
    // not. The 64-bit type leaves room for the carry of a full 32-bit mask.
    if (bits & (bits + 1)) return std::nullopt;  // not one run of ones
    c.max = bits;
    return c;
}

// Scales a channel to 0..255, rounding to nearest: 16 of 31 gives (4080 + 15) / 31 = 132. The mask
// must not be 0, since max is the divisor.
uint8_t channel_value(uint32_t pixel, const Channel& c) {
    return uint8_t((uint64_t((pixel & c.mask) >> c.shift) * 255 + c.max / 2) / c.max);
}

Result<RgbaImage> decode_bmp(std::string_view bytes, const PictureInfo& info) {
    const uint8_t* p = data_of(bytes);
    const size_t n = bytes.size();
    // header_info has already made sure of 26 bytes, which covers this field and the whole of the
    // 12-byte header kind. Fields further on wait for the length check below.
    const uint32_t header_size = le32(p + 14);
    const bool core = header_size == 12;
    if (!core && header_size != 40 && header_size != 52 && header_size != 56 && header_size != 108 &&
        header_size != 124)
        return damaged("BMP header of an unknown kind");
    if (uint64_t(14) + header_size > n) return damaged("BMP header cut short");
    const uint16_t planes = le16(p + (core ? 22 : 26));
    const uint16_t bpp = le16(p + (core ? 24 : 28));
    const uint32_t compression = core ? 0 : le32(p + 30);
    // A negative height marks rows stored from the top down. The size in info has lost the sign,
    // so it is read again here.
    const bool top_down = !core && int32_t(le32(p + 22)) < 0;
    if (planes != 1) return damaged("BMP with more than one plane");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return damaged(fmt::format("BMP with {} bits a pixel", bpp));
    const bool fields = compression == 3;
    if (compression != 0 && !(fields && (bpp == 16 || bpp == 32))) return damaged("BMP compression not supported");

    // Where the colour table would start. It moves on by 12 when three masks stand between a
    // 40-byte header and the table.
    size_t table = 14 + header_size;
    uint32_t masks[4] = {0, 0, 0, 0};
    if (fields) {
        // Offset 54 serves both layouts: right after a 40-byte header (14 + 40), or inside the
        // longer ones. A fourth mask, for alpha, ends at byte 70, so it needs a header of at least
        // 56 bytes.
        size_t at = 54;
        if (header_size == 40) {
            if (table + 12 > n) return damaged("BMP colour masks cut short");
            table += 12;
        }
        for (int i = 0; i < (header_size >= 56 ? 4 : 3); ++i) masks[i] = le32(p + at + 4 * size_t(i));
    } else if (bpp == 16) {
        // Without explicit masks, 16-bit pixels have 5 bits per colour and no alpha.
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else if (bpp == 32) {
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF, masks[3] = 0xFF000000;
    }
    Channel ch[4];
    for (int i = 0; i < 4; ++i) {
        auto c = channel(masks[i]);
        // For 16 and 32 bits the three colour masks must be present, because channel_value divides
        // by their max. Alpha may be missing, and for other depths all four masks are 0 and
        // unused.
        if (!c || (i < 3 && c->mask == 0 && (bpp == 16 || bpp == 32))) return damaged("BMP with invalid colour masks");
        ch[i] = *c;
    }

    // Palette entries are 3 bytes in the oldest header and 4 in the others.
    struct Rgb {
        uint8_t r = 0, g = 0, b = 0;
    };
    std::vector<Rgb> palette;
    if (bpp <= 8) {
        const uint32_t entry = core ? 3 : 4;
        uint64_t count = core ? 0 : le32(p + 46);
        // A count of 0 means a full table, and larger counts are cut to what the pixel bits can
        // address.
        if (count == 0 || count > (1u << bpp)) count = 1u << bpp;
        const uint32_t data_offset = le32(p + 10);
        // The table cannot run into the pixels: with a 40-byte header and pixels at byte 118, (118
        // - 54) / 4 leaves room for 16 entries whatever the header says. An offset before the
        // table is refused further down.
        if (data_offset >= table) count = std::min<uint64_t>(count, (data_offset - table) / entry);
        if (table + count * entry > n) return damaged("BMP colour table cut short");
        palette.resize(1u << bpp);  // indices past the table give black
        for (uint64_t i = 0; i < count; ++i) {
            // Colours are stored blue, green, red; a fourth byte, where present, is ignored.
            const uint8_t* e = p + table + i * entry;
            palette[i] = {e[2], e[1], e[0]};
        }
    }

    // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits take 9 bytes, and (72 + 31) /
    // 32 * 4 gives 12.
    const uint64_t stride = (uint64_t(info.width) * bpp + 31) / 32 * 4;
    const uint64_t offset = le32(p + 10);
    // Dividing the available bytes by the stride avoids a product that could overflow. Once this
    // passes, the row reads below need no checks of their own. The last row must have its padding
    // too.
    if (offset < table || offset > n || (n - offset) / stride < info.height) return damaged("BMP pixel data cut short");

    RgbaImage image{info.width, info.height, std::vector<uint8_t>(size_t(info.width) * info.height * 4)};
    bool any_alpha = false;
    for (uint32_t y = 0; y < info.height; ++y) {
        // Unless the file is top-down, its first stored row is the bottom one, so the rows are
        // taken in reverse.
        const uint8_t* row = p + offset + stride * (top_down ? y : info.height - 1 - y);
        uint8_t* out = image.pixels.data() + size_t(y) * info.width * 4;
        for (uint32_t x = 0; x < info.width; ++x, out += 4) {
            if (bpp <= 8) {
                const uint32_t bit = x * bpp;
                // The leftmost pixel sits in the highest bits. At 4 bits, pixel 2 starts at bit 8
                // and is row[1] >> 4, and pixel 3 starts at bit 12 and is the low half of the same
                // byte.
                const uint32_t index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                const Rgb& c = palette[index];
                out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = 255;
            } else if (bpp == 24) {
                const uint8_t* px = row + size_t(x) * 3;
                out[0] = px[2], out[1] = px[1], out[2] = px[0], out[3] = 255;
            } else {
                const uint8_t* px = row + size_t(x) * (bpp / 8);
                const uint32_t v = bpp == 16 ? le16(px) : le32(px);
                for (int i = 0; i < 3; ++i) out[i] = channel_value(v, ch[i]);
                out[3] = ch[3].mask ? channel_value(v, ch[3]) : 255;
                any_alpha = any_alpha || out[3] != 0;
            }
        }
    }
    // Many writers leave the fourth byte of 32-bit pixels zero: such pictures are opaque.
    if (ch[3].mask && !any_alpha)
        for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    return image;
}

// ---- headers ---------------------------------------------------------------------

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
            // INT32_MIN is excluded because it has no positive counterpart and the negation below
            // would overflow.
            if (w <= 0 || h == 0 || h == INT32_MIN) return damaged("BMP with an invalid size");
            return checked({format, uint32_t(w), uint32_t(h < 0 ? -h : h)});
        }
        case PictureFormat::Jpeg: return jpeg_info(bytes);
        // picture_info sends TIFF through libtiff instead, because its size is held in tags rather
        // than at a fixed place.
        case PictureFormat::Tiff: break;
    }
    return unknown_format();
}

}  // namespace

std::optional<PictureFormat> detect_picture_format(std::string_view bytes) {
    // For input shorter than the signature substr returns what there is, which then compares
    // unequal, so empty input is fine.
    auto starts = [&](std::string_view magic) { return bytes.substr(0, magic.size()) == magic; };
    using namespace std::string_view_literals;
    if (starts("\x89PNG\r\n\x1a\n"sv)) return PictureFormat::Png;
    if (starts("\xFF\xD8\xFF"sv)) return PictureFormat::Jpeg;
    if (starts("GIF87a"sv) || starts("GIF89a"sv)) return PictureFormat::Gif;
    if (starts("BM"sv)) return PictureFormat::Bmp;
    // The sv suffix keeps the zero bytes in the signatures; a plain literal would end at the first
    // one, leaving "MM\0*" to match on "MM" alone. The two pairs are classic TIFF and BigTIFF,
    // each in both byte orders.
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
    // The handle is closed on return, so decoding a TIFF opens it a second time.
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
    switch (info->format) {
        case PictureFormat::Png: return decode_png(bytes, *info);
        case PictureFormat::Jpeg: return decode_jpeg(bytes, *info);
        case PictureFormat::Gif: return decode_gif(bytes, *info);
        case PictureFormat::Bmp: return decode_bmp(bytes, *info);
        case PictureFormat::Tiff: return decode_tiff(bytes);
    }
    return unknown_format();
}

// Finds the smallest scale n/8 at which both sides still reach the wanted size, so that only
// shrinking remains. For 4000 × 3000 wanted at 1000 × 750, n = 1 gives 500 × 375 and n = 2 fits
// exactly.
uint32_t jpeg_scale_eighths(uint32_t width, uint32_t height, PictureSize wanted) {
    auto scaled = [](uint32_t side, uint32_t n) { return uint32_t((uint64_t(side) * n + 7) / 8); };
    for (uint32_t n = 1; n < 8; ++n)
        if (scaled(width, n) >= wanted.width && scaled(height, n) >= wanted.height) return n;
    return 8;
}

Result<RgbaImage> decode_picture_for_display(std::string_view bytes, uint32_t max_side) {
    auto info = picture_info(bytes);
    if (!info) return std::unexpected(info.error());
    const PictureSize shown = display_size(info->width, info->height, max_side);
    // A placeholder that both branches replace or return past.
    Result<RgbaImage> image = std::unexpected(Error(""));
    if (info->format == PictureFormat::Jpeg) {
        // The decoder scales while it transforms: an eighth of the work and memory per side.
        const uint32_t n = jpeg_scale_eighths(info->width, info->height, shown);
        // Must round up exactly as jpeg_scale_eighths does, since the output buffer is sized from
        // it.
        const uint32_t w = uint32_t((uint64_t(info->width) * n + 7) / 8);
        const uint32_t h = uint32_t((uint64_t(info->height) * n + 7) / 8);
        char message[QUORVEL_JPEG_MESSAGE_SIZE];
        RgbaImage scaled{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
        if (!quorvel_jpeg_decode_scaled(data_of(bytes), bytes.size(), info->width, info->height, n,
                                        scaled.pixels.data(), message))
            return damaged(message);
        image = std::move(scaled);
    } else {
        image = decode_picture(bytes);
        if (!image) return image;
    }
    if (image->width == shown.width && image->height == shown.height) return image;
    return shrink_picture(*image, shown.width, shown.height);
}

PictureSize display_size(uint32_t width, uint32_t height, uint32_t max_side) {
    // Small pictures keep their size, as this never enlarges.
    if (width <= max_side && height <= max_side) return {width, height};
    double ratio = std::min(double(max_side) / width, double(max_side) / height);
    // The lower bound of 1 keeps thin pictures visible: 5000 × 1 limited to 500 would otherwise
    // round to a height of 0.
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

// Going from 5 pixels to 2, target 0 covers units 0 to 5 and gets weights 2, 2, 1 from pixel 0 on;
// target 1 gets 1, 2, 2 from pixel 2 on. Working in whole units keeps the shares exact.
std::vector<Span> spans(uint32_t source, uint32_t target) {
    std::vector<Span> out(target);
    for (uint32_t i = 0; i < target; ++i) {
        uint64_t lo = uint64_t(i) * source, hi = uint64_t(i + 1) * source;  // in 1/target units
        uint32_t first = uint32_t(lo / target);
        // hi is exclusive, so the last covered pixel is found from hi - 1. This needs a source of
        // at least 1, which shrink_picture ensures before calling.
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
    // No row is cached yet. One row is enough: source rows are visited in rising order, and one
    // that straddles two target rows ends the first and begins the second.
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
                // Colours are weighted by alpha so that the hidden colour of transparent pixels
                // does not bleed into edges. Opaque red averaged equally with transparent black
                // stays red 255, with alpha 127.5 rounded to 128.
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
            // With no alpha at all the colour is undefined, so the zeros already in the buffer
            // stay.
            if (acc.a > 0) {
                dst[0] = to_byte(acc.r / acc.a);
                dst[1] = to_byte(acc.g / acc.a);
                dst[2] = to_byte(acc.b / acc.a);
            }
            // The total weight is the source width times its height, so it is not 0 here.
            dst[3] = to_byte(acc.a / acc.w);
            dst += 4;
        }
    }
    return out;
}

}  // namespace quorvel
