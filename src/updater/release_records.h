#pragma once
// Reading the update service's answer and changelog.json.
#include <string_view>
#include <vector>

#include "core/error.h"
#include "updater/update_messages.h"

namespace quorvel {

// One JSON value with only blanks, tabs and line ends around it; an object ("versi",
// "url_pemasang") or an array of its two values. Unknown keys are skipped; a repeated or missing
// key is an error naming it.
Result<Release> parse_release(std::string_view text);
// An array of Notes, each an object ("versi", "en", "id") or an array of those three values.
Result<std::vector<Notes>> parse_notes_list(std::string_view text);

// The entries newer than `running` and not newer than `latest`, newest first; equal versions
// keep their order.
std::vector<Notes> filter_release_notes(std::vector<Notes> notes, std::string_view running, std::string_view latest);

}  // namespace quorvel
