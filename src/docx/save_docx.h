#pragma once
// A whole .docx package in memory: generated main document, styles, numbering, comments,
// relationships and content types, and the opened package's other parts copied back unchanged.
#include <string>
#include <string_view>

#include "core/error.h"
#include "doc/document.h"

namespace quorvel {

// "_rels/.rels" of a package that kept none of its own.
inline constexpr std::string_view kPackageRelationshipsText =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";

// Content type of a picture extension, compared exactly.
std::string_view picture_content_type(std::string_view ext);

// The package's bytes, or the archive writer's error.
Result<std::string> save_docx(const DocContent& content);

}  // namespace quorvel
