/*
 * Supplies font tests with the paths of installed TrueType files, a check that they exist, and a
 * loader for their raw bytes.
 */
#pragma once
// Installed font files the gui and fonts tests shape with.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace quorvel::test {

inline const char* kCarlito = "/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf";
inline const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* kDejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
inline const char* kLiberationMono = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";

// Reads through stream-buffer iterators, which don't skip whitespace, so binary data arrives
// whole; a file that can't be opened gives null.
inline std::shared_ptr<const std::vector<uint8_t>> read_font(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    return std::make_shared<const std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                        std::istreambuf_iterator<char>());
}

// Stops at the first missing path; an empty list counts as present.
inline bool fonts_present(std::initializer_list<const char*> paths) {
    for (const char* p : paths)
        if (!std::filesystem::exists(p)) return false;
    return true;
}

}  // namespace quorvel::test
