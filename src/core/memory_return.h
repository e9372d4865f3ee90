#pragma once
// Memory freed in bulk (a closed tab, a save, history that fell off the undo list) stays in the C
// library's heaps, and a heap filled by one thread (the reading thread, the save's workers) is not
// reused by another. Asking for it to go back is cheap; handing it back walks every heap, so it
// happens at a quiet moment, never inside a keystroke.
namespace quorvel {

// Large blocks go straight back to the system when freed, and a thread's heap keeps little free
// room at its top: the C library otherwise raises both limits as large blocks come and go (a
// document's tables, a saved package), and a worker's heap never gives its top back. Once, at
// start.
void return_large_blocks_at_once();

// Marks that a large amount was freed; the next quiet moment hands it back.
void give_back_memory_soon();
// Hands the free pages of every heap back to the system when asked since the last call; returns
// whether it was asked.
bool give_back_memory_if_asked();

}  // namespace quorvel
