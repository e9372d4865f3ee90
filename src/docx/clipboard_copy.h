#pragma once
// Copying a selection to the system clipboard as text and as CF_HTML, and keeping it formatted
// for our own paste.
#include <optional>
#include <string>

#include "doc/document.h"
#include "doc/ranges.h"
#include "platform/clipboard.h"

namespace quorvel {

// The runs of one fragment paragraph as <span> elements.
std::string write_run_html(const ClipboardFragment& fragment, const Paragraph& paragraph);
// One paragraph alone gives its spans; several give one block element each.
std::string fragment_html(const ClipboardFragment& fragment);
// The CF_HTML bytes around an HTML fragment.
std::string cf_html(std::string_view fragment);

// True when the clipboard took both forms. An empty selection changes nothing; otherwise the
// slot is replaced whatever the clipboard did.
bool copy_to_clipboard(const Doc& doc, std::optional<InternalClipboard>& slot, Clipboard& clipboard);

}  // namespace quorvel
