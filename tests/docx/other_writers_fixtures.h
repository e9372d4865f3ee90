#pragma once
// Small packages in the forms other word processors write: sections with and without their own
// header references, section break types, a break before a table, point comments, borders set
// on cells or in table styles, a header in a style of its own.
#include <string>
#include <vector>

#include "docx/open_docx.h"
#include "docx/save_docx.h"
#include "docx_read_helpers.h"
#include "write_test_helpers.h"

namespace quorvel::test {

inline constexpr const char* kMainNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr const char* kRelsNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

inline std::string part_xml(const std::string& root, const std::string& inner, const std::string& more_ns = "") {
    return std::string(kXmlDecl) + "<w:" + root + " xmlns:w=\"" + kMainNs + "\" xmlns:r=\"" + kRelsNs + "\"" +
           more_ns + ">" + inner + "</w:" + root + ">";
}

inline std::string text_para(const std::string& text, const std::string& ppr = "") {
    return "<w:p>" + (ppr.empty() ? "" : "<w:pPr>" + ppr + "</w:pPr>") + "<w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

// A paragraph that ends a section with these section properties.
inline std::string section_end(const std::string& text, const std::string& sect_pr) {
    return text_para(text, "<w:sectPr>" + sect_pr + "</w:sectPr>");
}

inline std::string header_ref(const std::string& kind, const std::string& id, bool footer = false) {
    return std::string(footer ? "<w:footerReference" : "<w:headerReference") + " w:type=\"" + kind + "\" r:id=\"" +
           id + "\"/>";
}

inline std::string cell(const std::string& text, const std::string& tc_pr = "") {
    return "<w:tc>" + (tc_pr.empty() ? "" : "<w:tcPr>" + tc_pr + "</w:tcPr>") + text_para(text) + "</w:tc>";
}

// A package around a body, with its parts (names under word/) and the main part's
// relationships; content types name every part as a real writer does.
inline std::string package(const std::string& body, const std::vector<Rel>& rels = {}, const Entries& parts = {}) {
    std::string types = std::string(kXmlDecl) +
                        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                        "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>";
    const std::string stem = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
    for (const auto& [name, bytes] : parts) {
        std::string kind = name.starts_with("word/header") ? "header" : name.starts_with("word/footer") ? "footer"
                           : name == "word/styles.xml"     ? "styles"
                           : name == "word/comments.xml"   ? "comments"
                                                           : "";
        if (!kind.empty()) types += "<Override PartName=\"/" + name + "\" ContentType=\"" + stem + kind + "+xml\"/>";
    }
    types += "</Types>";
    Entries entries{{"[Content_Types].xml", types},
                    {"_rels/.rels", package_rels()},
                    {"word/document.xml", part_xml("document", "<w:body>" + body + "</w:body>")},
                    {"word/_rels/document.xml.rels", rels_xml(rels)}};
    entries.insert(entries.end(), parts.begin(), parts.end());
    return make_zip(entries);
}

// One entry of a written package, empty when it is missing.
inline std::string entry(const std::string& archive, const std::string& name) {
    auto reader = ZipReader::open(archive);
    EXPECT_TRUE(reader.has_value());
    if (!reader) return {};
    for (size_t i = 0; i < reader->size(); ++i)
        if (reader->name(i) == name) {
            auto data = reader->read(i);
            return data ? *data : std::string();
        }
    return {};
}

// That entry of the package the content saves to.
inline std::string saved_part(const DocContent& content, const std::string& name) {
    auto saved = save_docx(content);
    EXPECT_TRUE(saved.has_value());
    if (!saved) return {};
    return entry(*saved, name);
}

inline OpenedDocx open_package(const std::string& bytes) {
    auto r = open_docx(bytes);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message());
    return r ? std::move(*r) : OpenedDocx{};
}

// Saved and opened again.
inline OpenedDocx resave(const DocContent& content) {
    auto saved = save_docx(content);
    EXPECT_TRUE(saved.has_value()) << (saved ? "" : saved.error().message());
    return saved ? open_package(*saved) : OpenedDocx{};
}

// Section 1 sets the default header and footer, section 2 none, and the last section only a
// first-page header with a title page.
inline std::string sections_package() {
    return package(section_end("one", header_ref("default", "h1") + header_ref("default", "f1", true)) +
                       section_end("two", "<w:pgSz w:w=\"11906\" w:h=\"16838\"/>") + text_para("three") +
                       "<w:sectPr>" + header_ref("first", "h2") + "<w:titlePg/></w:sectPr>",
                   {{"h1", "header", "header1.xml"}, {"f1", "footer", "footer1.xml"}, {"h2", "header", "header2.xml"}},
                   {{"word/header1.xml", part_xml("hdr", text_para("Early header"))},
                    {"word/footer1.xml", part_xml("ftr", text_para("Early footer"))},
                    {"word/header2.xml", part_xml("hdr", text_para("Own first"))}});
}

// Three paragraphs with section breaks after the first two. A section's type says how it
// starts, so the type of the break after "a" stands in the properties of the section that "b"
// ends, and that of the break after "b" in the body's. "" for no type; the first section's own
// type, `opening`, starts nothing.
inline std::string breaks_package(const std::string& first, const std::string& second,
                                  const std::string& opening = "continuous") {
    auto sect = [](const std::string& type) { return type.empty() ? std::string() : "<w:type w:val=\"" + type + "\"/>"; };
    return package(section_end("a", sect(opening)) + section_end("b", sect(first)) + text_para("c") + "<w:sectPr>" +
                   sect(second) + "</w:sectPr>");
}

// A section break right before a two-cell table; the first cell may be empty.
inline std::string table_after_break_package(bool empty_first_cell = false) {
    return package(section_end("before", "") + "<w:tbl><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/>"
                   "</w:tblGrid><w:tr>" + (empty_first_cell ? std::string("<w:tc></w:tc>") : cell("x")) + cell("y") +
                   "</w:tr></w:tbl>" + text_para("after"));
}

inline std::string comments_part(const std::vector<std::pair<std::string, std::string>>& comments) {
    std::string inner;
    for (const auto& [id, text] : comments)
        inner += "<w:comment w:id=\"" + id + "\" w:author=\"A\" w:initials=\"A\">" + text_para(text) + "</w:comment>";
    return part_xml("comments", inner);
}

inline std::string reference(const std::string& id) { return "<w:r><w:commentReference w:id=\"" + id + "\"/></w:r>"; }

// Point comments as one writer writes every comment: a reference and no range. "p1" after
// "ab", "p2" at the start of "cd", "p3" in an empty paragraph, "p4" right after a ranged
// comment's only character, "p5" in deleted text.
inline std::string point_comments_package() {
    const std::string body = "<w:p><w:r><w:t>ab</w:t></w:r>" + reference("p1") + "</w:p>" + "<w:p>" + reference("p2") +
                             "<w:r><w:t>cd</w:t></w:r></w:p>" + "<w:p>" + reference("p3") + "</w:p>" +
                             "<w:p><w:commentRangeStart w:id=\"r\"/><w:r><w:t>x</w:t></w:r><w:commentRangeEnd "
                             "w:id=\"r\"/>" + reference("r") + reference("p4") + "<w:r><w:t>y</w:t></w:r></w:p>" +
                             "<w:p><w:r><w:t>z</w:t></w:r><w:del w:id=\"9\" w:author=\"A\">" + reference("p5") +
                             "</w:del></w:p>";
    return package(body, {{"c", "comments", "comments.xml"}},
                   {{"word/comments.xml", comments_part({{"p1", "one"},
                                                         {"p2", "two"},
                                                         {"p3", "three"},
                                                         {"r", "ranged"},
                                                         {"p4", "four"},
                                                         {"p5", "five"}})}});
}

// A 2 x 2 table with these table properties and per-cell properties.
inline std::string table_2x2(const std::string& tbl_pr, const std::vector<std::string>& tc_pr) {
    std::string out = "<w:tbl><w:tblPr>" + tbl_pr + "</w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/>"
                      "<w:gridCol w:w=\"2000\"/></w:tblGrid>";
    for (size_t r = 0; r < 2; ++r) {
        out += "<w:tr>";
        for (size_t c = 0; c < 2; ++c) out += cell("t", tc_pr[r * 2 + c]);
        out += "</w:tr>";
    }
    return out + "</w:tbl>";
}

// The cell borders one writer puts on every cell of a bordered table.
inline std::string cell_borders(const std::string& val) {
    std::string out = "<w:tcBorders>";
    for (const char* side : {"top", "left", "bottom", "right"})
        out += std::string("<w:") + side + " w:val=\"" + val + "\" w:sz=\"2\" w:space=\"0\" w:color=\"000000\"/>";
    return out + "</w:tcBorders>";
}

inline std::string table_style(const std::string& id, const std::string& inner, bool is_default = false) {
    return "<w:style w:type=\"table\"" + std::string(is_default ? " w:default=\"1\"" : "") + " w:styleId=\"" + id +
           "\"><w:name w:val=\"" + id + "\"/>" + inner + "</w:style>";
}

// A tblBorders element of six sides of this value, and the same in a table style's tblPr.
inline std::string border_sides(const std::string& val) {
    std::string out = "<w:tblBorders>";
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
        out += std::string("<w:") + side + " w:val=\"" + val + "\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>";
    return out + "</w:tblBorders>";
}
inline std::string style_borders(const std::string& val) { return "<w:tblPr>" + border_sides(val) + "</w:tblPr>"; }

inline std::string styled_package(const std::string& body, const std::string& styles) {
    return package(body, {{"s", "styles", "styles.xml"}}, {{"word/styles.xml", part_xml("styles", styles)}});
}

// A header whose paragraph style the generated styles part lacks; its look comes from the
// original document defaults through Normal, as one writer writes it.
inline std::string header_style_package() {
    const std::string styles =
        "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Liberation Serif\" w:hAnsi=\"Liberation Serif\"/>"
        "<w:sz w:val=\"24\"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:widowControl/></w:pPr></w:pPrDefault>"
        "</w:docDefaults>"
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
        "<w:next w:val=\"Missing\"/>"
        "<w:rPr><w:color w:val=\"112233\"/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"HeaderandFooter\"><w:name w:val=\"Header and Footer\"/>"
        "<w:basedOn w:val=\"Normal\"/><w:next w:val=\"BodyText\"/><w:rPr><w14:ligatures w14:val=\"standard\"/>"
        "</w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Header\"><w:name w:val=\"Header\"/>"
        "<w:basedOn w:val=\"HeaderandFooter\"/><w:link w:val=\"HeaderChar\"/><w:pPr><w:jc w:val=\"center\"/></w:pPr>"
        "</w:style>"
        "<w:style w:type=\"character\" w:styleId=\"Strong\"><w:name w:val=\"Strong\"/><w:rPr><w:b/></w:rPr></w:style>"
        "<w:style w:type=\"character\" w:styleId=\"HeaderChar\"><w:name w:val=\"Header Char\"/></w:style>";
    return package(text_para("body") + "<w:sectPr>" + header_ref("default", "h1") + "</w:sectPr>",
                   {{"s", "styles", "styles.xml"}, {"h1", "header", "header1.xml"}},
                   {{"word/styles.xml",
                     part_xml("styles", styles,
                              " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
                              "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" mc:Ignorable=\"w14\"")},
                    {"word/header1.xml",
                     part_xml("hdr", "<w:p><w:pPr><w:pStyle w:val=\"Header\"/></w:pPr><w:r><w:rPr><w:rStyle "
                                     "w:val=\"Strong\"/></w:rPr><w:t>Kept look</w:t></w:r></w:p>")}});
}

}  // namespace quorvel::test
