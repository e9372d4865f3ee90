#pragma once
// word/document.xml of a saved package.
#include <cstdint>
#include <string>
#include <vector>

#include "doc/document.h"
#include "docx/write_context.h"

namespace quorvel {

struct ListId {
    bool list = false;
    uint32_t num_id = 0;
    friend bool operator==(const ListId&, const ListId&) = default;
};

struct ListIds {
    std::vector<ListId> ids;  // parallel to the paragraphs
    uint32_t numbered_lists = 0;
};

// numId 1 is the bullet list; consecutive numbered paragraphs (bullets between them
// included) share numId k + 1 of the k-th numbered list.
ListIds assign_list_ids(const std::vector<ParagraphRef>& paragraphs);

// The root element's attribute text: the kept one, with the main and relationships namespace
// declarations appended when it lacks them.
std::string document_root_attributes(const DocContent& content);

struct DocumentXml {
    std::string xml;
    DocxWriteContext context;
};

DocumentXml write_document_xml(const DocContent& content);

}  // namespace quorvel
