#pragma once
// A range of a document as plain text and as a self-contained formatted fragment.
#include <string>
#include <vector>

#include "doc/document.h"

namespace quorvel {

struct ClipboardFragment {
    std::vector<Paragraph> fragment_paragraphs;  // own copies, one slice per paragraph
    std::vector<std::string> fragment_fonts;     // the source's whole font table
    std::vector<ObjectRef> fragment_objects;     // the source's objects, shared
    uint64_t source_doc_id = 0;
};

// The program's own last copy: the text it put on the system clipboard and the same range formatted.
struct InternalClipboard {
    std::string text;
    ClipboardFragment fragment;
};

// Paragraphs joined by "\r\n"; an object paragraph gives an empty line. Either order of p and q.
std::string range_text(const DocContent& content, Position p, Position q);
ClipboardFragment copy_range(const DocContent& content, Position p, Position q);

// "\r\n" becomes "\n"; a lone "\r" stays.
std::string normalize_line_ends(std::string_view text);

}  // namespace quorvel
