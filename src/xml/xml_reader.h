#pragma once
// A small lenient pull tokenizer over the UTF-8 text of one XML part.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "xml/xml_text.h"

namespace quorvel {

// Borrows the text; lives no longer than it. A leading byte-order mark is the caller's business.
struct XmlReader {
    std::string_view text;
    size_t position = 0;                         // next unread byte
    std::optional<std::string_view> pending_end; // name of a self-closing tag already started
    size_t pending_end_start = 0;                // where that self-closing tag starts

    explicit XmlReader(std::string_view source) : text(source) {}
};

struct XmlEvent {
    enum Kind { Start, End, Text, Eof, Error };

    Kind kind = Eof;
    std::string_view name;        // Start, End: qualified name as written
    std::string_view attributes;  // Start: raw text after the name, up to '>' or "/>"
    CowText text;                 // Text: decoded character data, or CDATA as written
    std::string message;          // Error: which construct was left open (Indonesian)
    // Byte offset of the '<' that begins the tag (for the End of a self-closing tag, its
    // Start's '<'); for Text the first byte of the data or CDATA section; for Eof and Error
    // the reader's position.
    size_t tag_start = 0;
};

// The next event. After Eof or Error further calls return the same again.
XmlEvent xml_next(XmlReader& reader);

}  // namespace quorvel
