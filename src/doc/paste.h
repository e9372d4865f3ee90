#pragma once
// Pasting text: plain in the typing format, or the kept fragment when the text is our own last copy.
#include <string_view>

#include "doc/document.h"
#include "doc/ranges.h"

namespace quorvel {

// Replaces the selection; one structural undo step; nothing at all for text that is empty.
void paste_text(Doc& doc, std::string_view text, const InternalClipboard* clip);

}  // namespace quorvel
