#pragma once
// Per-tab history of whole-document snapshots.
#include "doc/document.h"

namespace quorvel {

inline constexpr size_t kUndoLimit = 300;
inline constexpr double kUndoMergeSeconds = 2.0;

// Call before the change it records.
void push_undo(Doc& doc, UndoKind kind);
void undo(Doc& doc);
void redo(Doc& doc);

}  // namespace quorvel
