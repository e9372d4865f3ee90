/*
 * Decodes one JPEG held in memory into the caller's RGBA buffer. A library error or too many scans
 * jumps back to the setjmp point in quorvel_jpeg_decode, which frees the decompressor and returns
 * 0 with the reason already in message. Both size checks come before the first row is written,
 * because the caller sized out from its own width and height. CMYK pictures are decoded as four
 * channels and converted in place.
 */
#include "platform/jpeg_reader.h"

#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include <jpeglib.h>

// Progressive files may repeat scans without end; real ones have a few dozen.
enum { kMaxScans = 500 };

// base has to stay the first member: the library hands back only its jpeg_error_mgr pointer, which
// the callbacks cast to this struct.
struct reader_error {
    struct jpeg_error_mgr base;
    jmp_buf escape;
    char* message;
};

static void leave(j_common_ptr cinfo) {
    struct reader_error* error = (struct reader_error*)cinfo->err;
    char text[JMSG_LENGTH_MAX];
    error->base.format_message(cinfo, text);
    // Copied out before the jump, since text lives in this frame.
    snprintf(error->message, QUORVEL_JPEG_MESSAGE_SIZE, "%s", text);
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
    // Adding 127 rounds to nearest: 150 * 100 gives 15127 / 255 = 59, where plain division would
    // give 58.
    return (uint8_t)((v * k + 127) / 255);
}

int quorvel_jpeg_decode(const uint8_t* data, size_t size, uint32_t width, uint32_t height, uint8_t* out,
                        char message[QUORVEL_JPEG_MESSAGE_SIZE]) {
    struct jpeg_decompress_struct cinfo;
    struct reader_error error;
    struct jpeg_progress_mgr progress;
    // Zeroed so that the setjmp branch can destroy cinfo even when creating it is what failed.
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
    // Set after jpeg_create_decompress, which clears the struct apart from a few fields such as
    // err.
    progress.progress_monitor = count_scans;
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, data, (unsigned long)size);
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.image_width != width || cinfo.image_height != height) {
        snprintf(message, QUORVEL_JPEG_MESSAGE_SIZE, "size differs from the header");
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    // The library turns YCCK into CMYK but neither into RGB, so that last step is done below.
    const int cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_width != width || cinfo.output_height != height || cinfo.output_components != 4) {
        snprintf(message, QUORVEL_JPEG_MESSAGE_SIZE, "unexpected output layout");
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    const size_t stride = (size_t)width * 4;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out + (size_t)cinfo.output_scanline * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    if (cmyk) {
        const int inverted = cinfo.saw_Adobe_marker;
        for (size_t i = 0, n = (size_t)width * height * 4; i < n; i += 4) {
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
