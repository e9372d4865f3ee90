/*
 * Moves the selection to the system clipboard and back; cut is a copy that goes on to delete, and
 * paste hands the slot of the last copy along with the text.
 */
#include "docx/clipboard_actions.h"

#include "doc/editing.h"
#include "doc/paste.h"
#include "doc/undo.h"
#include "docx/clipboard_copy.h"

namespace quorvel {

bool copy_selection(std::optional<InternalClipboard>& slot, const Doc& doc, Clipboard& clipboard) {
    if (!doc.has_selection()) return false;
    return !copy_to_clipboard(doc, slot, clipboard);
}

void cut(Doc& doc, std::optional<InternalClipboard>& slot, Clipboard& clipboard) {
    if (!copy_to_clipboard(doc, slot, clipboard)) return;
    // Recorded before the deletion, while the content and selection are still whole.
    push_undo(doc, UndoKind::Structural);
    const Position at = delete_range(doc.content, doc.selection_start(), doc.selection_end());
    doc.anchor = doc.caret = at;
}

void paste(Doc& doc, const std::optional<InternalClipboard>& slot, Clipboard& clipboard) {
    const std::optional<std::string> text = clipboard.get_text();
    if (!text) return;
    paste_text(doc, *text, slot ? &*slot : nullptr);
}

}  // namespace quorvel
