#pragma once
// Opening a .docx package (also .docm, .dotx, .dotm) from its bytes.
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "doc/document.h"
#include "docx/package_extras.h"
#include "docx/parts.h"

namespace quorvel {

struct OpenedDocx {
    DocContent content;
    std::vector<DocWarning> warnings;  // of the main part only; unique, first-seen order
};

// Fails only when the bytes are not a ZIP archive, the main part is missing, or the main part
// ends in a fatal XML error.
Result<OpenedDocx> open_docx(std::string_view bytes);

// "this is not a Word document (.docx)"; the archive reader's own message is dropped.
Error not_docx_error(const Error& archive_error);

// Entries of the map whose names are not handled, in the map's order.
std::vector<std::pair<std::string, std::shared_ptr<const std::string>>> kept_parts(
    const PartMap& parts, const std::set<std::string>& handled);

// Relationships other than those of the parts the writer generates or drops.
std::vector<Relationship> kept_relationships(const std::vector<Relationship>& relationships);

}  // namespace quorvel
