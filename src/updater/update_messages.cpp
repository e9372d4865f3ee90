/*
 * Copies notes by value, so the result shares nothing with its source.
 */
#include "updater/update_messages.h"

namespace quorvel {

std::vector<Notes> clone_notes(const std::vector<Notes>& notes) { return notes; }

}  // namespace quorvel
