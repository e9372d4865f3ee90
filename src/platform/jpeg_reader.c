/*
 * Decodes a JPEG held in memory into rows of four-byte RGBA pixels, at full size or at a number of
 * eighths of it. The two public functions work out the output size and leave the rest to
 * decode_scaled, which runs the library from header to last row. A library error, or too many
 * scans, jumps back to the setjmp there, where the decompressor is freed and 0 returned with the
 * reason in message.
 */
#include "platform/jpeg_reader.h"

#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include <jpeglib.h>

// Progressive files may repeat scans without end; real ones have a few dozen.
enum { kMaxScans = 500 };

struct reader_error {
    // base has to stay the first member: the library hands back only the jpeg_error_mgr pointer,
    // and the handlers cast it to reader_error.
    struct jpeg_error_mgr base;
    jmp_buf escape;
    char* message;
};

static void leave(j_common_ptr cinfo) {
    struct reader_error* error = (struct reader_error*)cinfo->err;
    char text[JMSG_LENGTH_MAX];
    error->base.format_message(cinfo, text);
    snprintf(error->message, QUORVEL_JPEG_MESSAGE_SIZE, "%s", text);
    // The library relies on error_exit not returning. decode_scaled is still running at this
    // point, so its jump buffer is valid.
    longjmp(error->escape, 1);
}

// Warnings (a cut-short file, a bad marker) are not printed; the picture decodes as far as it goes.
static void quiet(j_common_ptr cinfo) { (void)cinfo; }

static void count_scans(j_common_ptr cinfo) {
    j_decompress_ptr d = (j_decompress_ptr)cinfo;
    if (d->input_scan_number > kMaxScans) {
        struct reader_error* error = (struct reader_error*)cinfo->err;
        snprintf(error->message, QUORVEL_JPEG_MESSAGE_SIZE, "more than %d scans", kMaxScans);
        longjmp(error->escape, 1);
    }
}

// Adobe's CMYK is stored inverted; others are not.
static uint8_t from_cmyk(unsigned v, unsigned k, int inverted) {
    if (!inverted) {
        v = 255 - v;
        k = 255 - k;
    }
    // Both values now count light, not ink, so they multiply; 127 rounds to nearest. v = 128 with
    // k = 255 (no black) gives 32767 / 255 = 128.
    return (uint8_t)((v * k + 127) / 255);
}


static int decode_scaled(const uint8_t* data, size_t size, uint32_t width, uint32_t height, unsigned scale,
                         uint32_t out_width, uint32_t out_height, uint8_t* out,
                         char message[QUORVEL_JPEG_MESSAGE_SIZE]) {
    struct jpeg_decompress_struct cinfo;
    struct reader_error error;
    struct jpeg_progress_mgr progress;
    // Zeroed first, so that jpeg_destroy_decompress finds no memory manager and does nothing if
    // creation itself fails.
    memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&error.base);
    error.base.error_exit = leave;
    error.base.output_message = quiet;
    error.message = message;
    message[0] = '\0';
    if (setjmp(error.escape)) {
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    jpeg_create_decompress(&cinfo);
    // Set only after creation, which clears the struct except for its error manager and client
    // data.
    progress.progress_monitor = count_scans;
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, data, (unsigned long)size);
    jpeg_read_header(&cinfo, TRUE);
    // out was sized from the caller's width and height, so a picture of another size must stop
    // before any row is written.
    if (cinfo.image_width != width || cinfo.image_height != height) {
        snprintf(message, QUORVEL_JPEG_MESSAGE_SIZE, "size differs from the header");
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    const int cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // The library does not convert CMYK to RGB. It is asked for plain CMYK, also four bytes a
    // pixel, and the loop below converts it in place.
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    cinfo.scale_num = scale;
    cinfo.scale_denom = 8;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_width != out_width || cinfo.output_height != out_height || cinfo.output_components != 4) {
        snprintf(message, QUORVEL_JPEG_MESSAGE_SIZE, "unexpected output layout");
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    const size_t stride = (size_t)out_width * 4;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out + (size_t)cinfo.output_scanline * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    if (cmyk) {
        const int inverted = cinfo.saw_Adobe_marker;
        for (size_t i = 0, n = (size_t)out_width * out_height * 4; i < n; i += 4) {
            const unsigned k = out[i + 3];
            out[i] = from_cmyk(out[i], k, inverted);
            out[i + 1] = from_cmyk(out[i + 1], k, inverted);
            out[i + 2] = from_cmyk(out[i + 2], k, inverted);
            out[i + 3] = 255;
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return 1;
}

int quorvel_jpeg_decode_scaled(const uint8_t* data, size_t size, uint32_t width, uint32_t height,
                               unsigned eighths, uint8_t* out, char message[QUORVEL_JPEG_MESSAGE_SIZE]) {
    // What the scaled output holds; the caller sized `out` for exactly this.
    const unsigned scale = eighths >= 1 && eighths <= 8 ? eighths : 8;
    // Rounds up as the library does: 1001 pixels at 4 eighths give (4004 + 7) / 8 = 501.
    const uint32_t out_width = (uint32_t)(((uint64_t)width * scale + 7) / 8);
    const uint32_t out_height = (uint32_t)(((uint64_t)height * scale + 7) / 8);
    return decode_scaled(data, size, width, height, scale, out_width, out_height, out, message);
}

int quorvel_jpeg_decode(const uint8_t* data, size_t size, uint32_t width, uint32_t height, uint8_t* out,
                        char message[QUORVEL_JPEG_MESSAGE_SIZE]) {
    return quorvel_jpeg_decode_scaled(data, size, width, height, 8, out, message);
}
