/*
 * Keeps the undo and redo history as whole snapshots of a document's content, anchor and caret. A
 * push before an edit stores the old state and drops the redo entries; undo and redo share one
 * routine that moves the current state to the opposite stack and restores the newest entry of its
 * own.
 */
#include "doc/undo.h"

#include "core/memory_return.h"

namespace quorvel {

void push_undo(Doc& doc, UndoKind kind) {
    const bool continues = doc.last_undo_kind != UndoKind::None && kind == doc.last_undo_kind &&
                           kind != UndoKind::Structural &&
                           doc.input_time - doc.last_push_time < kUndoMergeSeconds;
    if (!continues) {
        const bool full = doc.undo_stack.size() > kUndoLimit - 1;
        doc.undo_stack.push_back(UndoEntry{clone_doc_content(doc.content), doc.anchor, doc.caret});
        if (full) {
            doc.undo_stack.erase(doc.undo_stack.begin());
            give_back_memory_soon();
        }
    }
    if (!doc.redo_stack.empty()) {
        doc.redo_stack.clear();
        give_back_memory_soon();
    }
    doc.last_undo_kind = kind;
    // Also advances when a push was merged, so the pause is measured between neighbouring edits:
    // typing at 0, 1.5 and 3 seconds stays one undo step.
    doc.last_push_time = doc.input_time;
    doc.scroll_to_caret = true;
    doc.caret_activity_time = doc.input_time;
}

namespace {

void swap_with(Doc& doc, std::vector<UndoEntry>& from, std::vector<UndoEntry>& to) {
    if (from.empty()) return;
    UndoEntry entry = std::move(from.back());
    from.pop_back();
    to.push_back(UndoEntry{clone_doc_content(doc.content), doc.anchor, doc.caret});
    doc.content = std::move(entry.content);
    doc.content.revision = next_generation();
    doc.anchor = clamp_position(doc.content, entry.anchor);
    doc.caret = clamp_position(doc.content, entry.caret);
    break_undo_coalescing(doc);
    doc.typing_format.reset();
    doc.scroll_to_caret = true;
}

}  // namespace

void undo(Doc& doc) { swap_with(doc, doc.undo_stack, doc.redo_stack); }
void redo(Doc& doc) { swap_with(doc, doc.redo_stack, doc.undo_stack); }

}  // namespace quorvel
