#pragma once
// Cut, copy and paste between a tab's selection and the system clipboard.
#include <optional>

#include "doc/document.h"
#include "doc/ranges.h"
#include "platform/clipboard.h"

namespace quorvel {

// True when writing the clipboard failed (an empty selection is no failure).
bool copy_selection(std::optional<InternalClipboard>& slot, const Doc& doc, Clipboard& clipboard);
// Deletes the selection only once the clipboard holds it.
void cut(Doc& doc, std::optional<InternalClipboard>& slot, Clipboard& clipboard);
// Plain text, or our own last copy formatted; nothing when the clipboard has no text.
void paste(Doc& doc, const std::optional<InternalClipboard>& slot, Clipboard& clipboard);

}  // namespace quorvel
