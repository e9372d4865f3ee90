#pragma once
// JPEG through libjpeg-turbo. Its errors leave by longjmp, so every call into it sits in C
// (jpeg_reader.c), where no destructor can be skipped; C++ owns the memory and the messages.
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { QUORVEL_JPEG_MESSAGE_SIZE = 200 };

// Decodes to 8-bit RGBA into out, which holds width * height * 4 bytes; fails when the picture
// is not exactly width × height. Returns 1, or 0 and the library's message.
int quorvel_jpeg_decode(const uint8_t* data, size_t size, uint32_t width, uint32_t height, uint8_t* out,
                        char message[QUORVEL_JPEG_MESSAGE_SIZE]);
// The same at scale eighths / 8 (1 to 8) of the header's width × height, done by the decoder's
// DCT scaling: out holds ceil(width * eighths / 8) × ceil(height * eighths / 8) pixels.
int quorvel_jpeg_decode_scaled(const uint8_t* data, size_t size, uint32_t width, uint32_t height,
                               unsigned eighths, uint8_t* out, char message[QUORVEL_JPEG_MESSAGE_SIZE]);

#ifdef __cplusplus
}
#endif
