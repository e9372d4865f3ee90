/*
 * Turns short XML fragments into the bytes of a package and lists the texts of an opened document.
 * A test wraps body markup with document_xml, describes relationships with rels_xml, and passes
 * the parts as name and bytes pairs to make_zip. Nothing is escaped on the way, so a test can
 * plant broken markup on purpose.
 */
#pragma once
// Builders for the reader tests: packages made with the ZIP writer, body parts from fragments.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/utf8.h"
#include "doc/doc_helpers.h"
#include "doc/document.h"
#include "platform/zip_archive.h"

namespace quorvel::test {

inline constexpr const char* kXmlDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
inline constexpr const char* kRelTypeBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

using Entries = std::vector<std::pair<std::string, std::string>>;

// A refused entry is reported and the rest are still added; a failed finish gives an empty string,
// so the caller gets bytes to open in either case.
inline std::string make_zip(const Entries& entries) {
    ZipWriter writer;
    for (const auto& [name, bytes] : entries) {
        auto added = writer.add(name, bytes);
        EXPECT_TRUE(added.has_value()) << name;
    }
    auto archive = writer.finish();
    EXPECT_TRUE(archive.has_value());
    return archive ? *archive : std::string();
}

struct Rel {
    std::string id;
    std::string type;  // last segment
    std::string target;
    bool external = false;
};

inline std::string rels_xml(const std::vector<Rel>& rels) {
    std::string out = std::string(kXmlDecl) +
                      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const Rel& r : rels) {
        // The type is appended to the base, so "styles" ends up as ".../relationships/styles".
        out += "<Relationship Id=\"" + r.id + "\" Type=\"" + kRelTypeBase + r.type + "\" Target=\"" + r.target + "\"";
        if (r.external) out += " TargetMode=\"External\"";
        out += "/>";
    }
    return out + "</Relationships>";
}

inline std::string package_rels(const std::string& main = "word/document.xml") {
    return rels_xml({{"rId1", "officeDocument", main}});
}

// A main part around a body fragment.
inline std::string document_xml(const std::string& body) {
    // Declares only the prefixes w and r; fragments with wp, a or pic use prefixes the root does
    // not bind.
    return std::string(kXmlDecl) +
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>" +
           body + "</w:body></w:document>";
}

inline std::string para(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }


// Gives one entry per paragraph, in order, so the size of the result is also the paragraph count.
inline std::vector<std::string> texts_of(const DocContent& c) {
    std::vector<std::string> out;
    for (const auto& p : c.paragraphs) out.push_back(text_of(*p));
    return out;
}

}  // namespace quorvel::test
