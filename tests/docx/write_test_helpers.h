#pragma once
// Builders and package readers shared by the writer tests.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "doc/doc_helpers.h"
#include "doc/document.h"
#include "platform/zip_archive.h"

namespace quorvel::test {

// Entries of a written package, in archive order.
struct PackageEntries {
    std::vector<std::string> names;
    std::map<std::string, std::string> bytes;
};

inline PackageEntries read_package(const std::string& archive) {
    PackageEntries out;
    auto reader = ZipReader::open(archive);
    EXPECT_TRUE(reader.has_value());
    if (!reader) return out;
    for (size_t i = 0; i < reader->size(); ++i) {
        out.names.push_back(reader->name(i));
        auto data = reader->read(i);
        EXPECT_TRUE(data.has_value()) << reader->name(i);
        if (data) out.bytes[reader->name(i)] = *data;
    }
    return out;
}

inline bool contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

inline size_t count_of(const std::string& haystack, const std::string& needle) {
    size_t n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + needle.size()))
        ++n;
    return n;
}

// A picture object with the given bytes, as inserted into `content`.
inline uint32_t add_picture(DocContent& content, std::string ext, std::string bytes, uint64_t cx = 1905000,
                            uint64_t cy = 952500) {
    auto object = std::make_shared<EmbeddedObject>();
    object->picture = PictureData{std::move(ext), std::make_shared<const std::string>(std::move(bytes))};
    object->cx = cx;
    object->cy = cy;
    content.objects.push_back(object);
    return static_cast<uint32_t>(content.objects.size() - 1);
}

// The eight-byte signature and a bare IHDR are enough for format detection.
inline std::string png_bytes() {
    return std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89", 33);
}
inline std::string jpeg_bytes() { return std::string("\xff\xd8\xff\xe0\0\x10JFIF\0", 11); }

inline const std::string kDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

}  // namespace quorvel::test
