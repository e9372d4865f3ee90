/*
 * Supplies the writer tests with input documents and with a way to look inside the archive a
 * writer returns. A test builds a DocContent, has it written elsewhere, then passes the archive
 * bytes to read_package and searches the entries with contains and count_of. The picture helpers
 * return raw bytes that add_picture wraps in an object and refers to by index. All functions are
 * inline, so several test sources can include them.
 */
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
    // Has a name for each archive entry, also for one whose data could not be read.
    std::vector<std::string> names;
    // Keyed by entry name, so of two entries with the same name the later data stays.
    std::map<std::string, std::string> bytes;
};

// Failures are reported with EXPECT because ASSERT cannot be used in a function that returns a
// value. An archive that does not open gives an empty result, and an unreadable entry is missing
// from bytes only.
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

// Counts matches that do not overlap: "aa" occurs twice in "aaaa". The needle must not be empty,
// since the search moves on by its length.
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
    // The index is what a paragraph's inline_object holds, so objects must not be reordered
    // afterwards.
    return static_cast<uint32_t>(content.objects.size() - 1);
}

// The eight-byte signature and a bare IHDR are enough for format detection.
inline std::string png_bytes() {
    // The length is given because the data holds zero bytes, at which a plain C string would end.
    return std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89", 33);
}
inline std::string jpeg_bytes() { return std::string("\xff\xd8\xff\xe0\0\x10JFIF\0", 11); }

// A complete 1x1 PNG.
inline std::string tiny_png() {
    return std::string(
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01"
        "\x08\x06\x00\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xf0"
        "\x1f\x00\x05\x00\x01\xff\x89\x99\x3d\x1d\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
        70);
}

// A document using everything the writer writes: styles, run formats, tabs, lists, a table with
// a span and a merge, a comment across paragraphs, a picture and a landscape page.
inline DocContent rich_document() {
    DocContent c = new_document();
    c.paragraphs.clear();
    const uint8_t arial = intern_font(c, "Arial");
    // Returns the shared paragraph already in the document, so callers can go on changing it.
    auto styled = [&](const std::string& text, StyleKind style) {
        auto p = make_para(text);
        p->format.style = style;
        c.paragraphs.push_back(p);
        return p;
    };
    styled("The title", StyleKind::Title);
    styled("Chapter one", StyleKind::Heading1)->formats[0].bold = true;
    styled("Section", StyleKind::Heading2);
    styled("Subsection", StyleKind::Heading3);

    auto mixed = make_para("Plain bold italic & <marked>\tafter tab");
    // The format ranges follow the text by index: 6 to 9 is "bold", 11 to 16 is "italic", and 18
    // to 27 is "& <marked>", which also holds characters XML must escape.
    for (size_t k = 6; k < 10; ++k) mixed->formats[k].bold = true;
    for (size_t k = 11; k < 17; ++k) mixed->formats[k].italic = true;
    for (size_t k = 18; k < 28; ++k) {
        mixed->formats[k].underline = true;
        mixed->formats[k].strike = true;
        mixed->formats[k].color = Rgb{0x12, 0xAB, 0xEF};
        mixed->formats[k].highlight = Rgb{0xFF, 0xFF, 0x00};
        mixed->formats[k].font = arial;
        mixed->formats[k].size = 28;
    }
    mixed->formats[30].highlight = Rgb{0xFF, 0xA5, 0x00};
    mixed->format.alignment = Alignment::Justify;
    mixed->format.line_spacing = 360;
    mixed->format.space_before = 120;
    c.paragraphs.push_back(mixed);

    for (const char* text : {"first bullet", "second bullet"}) {
        auto p = make_para(text);
        p->format.list_kind = ListKind::Bullet;
        c.paragraphs.push_back(p);
    }
    // Has to run before the numbered items are added, while the last paragraph is still "second
    // bullet".
    c.paragraphs.back()->format.list_level = 1;
    for (const char* text : {"one", "two"}) {
        auto p = make_para(text);
        p->format.list_kind = ListKind::Numbered;
        c.paragraphs.push_back(p);
    }
    auto indented = make_para("indented");
    indented->format.list_level = 2;
    indented->format.page_break_before = true;
    indented->format.alignment = Alignment::Center;
    c.paragraphs.push_back(indented);

    auto commented = make_para("a comment spans");
    // The comment starts inside this paragraph, at "comment spans", and ends after "two" in the
    // next one. Both ranges carry id 0, the key of the entry in c.comments.
    for (size_t k = 2; k < commented->size(); ++k) commented->formats[k].comment = 0;
    c.paragraphs.push_back(commented);
    auto commented2 = make_para("two paragraphs");
    for (size_t k = 0; k < 3; ++k) commented2->formats[k].comment = 0;
    c.paragraphs.push_back(commented2);
    c.comments[0] = Comment{"Reviewer", "RV", "2024-05-06T07:08:09Z", "line one\nline & two"};

    auto cell = [&](const std::string& text, uint16_t row, uint16_t col) {
        auto p = make_cell_para(text, 7, row, col);
        c.paragraphs.push_back(p);
        return p;
    };
    // The merge starts in row 0 and goes on in the empty cell of row 1, same column. Row 2 has one
    // cell over both columns.
    cell("r0c0", 0, 0)->table_cell->vertical_merge = VerticalMerge::Restart;
    cell("r0c1", 0, 1);
    cell("second paragraph of r0c1", 0, 1);
    cell("", 1, 0)->table_cell->vertical_merge = VerticalMerge::Continue;
    cell("r1c1", 1, 1);
    cell("wide", 2, 0)->table_cell->grid_span = 2;
    c.tables[7] = TableInfo{{3000, 4000}, true};

    const uint32_t picture = add_picture(c, "png", tiny_png());
    // Built without make_para, so it takes its own id here.
    auto holder = std::make_shared<Paragraph>();
    holder->inline_object = picture;
    holder->para_id = next_generation();
    c.paragraphs.push_back(holder);
    c.paragraphs.push_back(make_para("the end"));
    // The width exceeds the height, and the other four values all differ, so mixed-up fields show
    // in a comparison.
    c.page_setup = PageSetup{16838, 11906, 1000, 1100, 1200, 1300};
    return c;
}

inline const std::string kDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

}  // namespace quorvel::test
