#pragma once
// Turning a file on disk into a tab's document: the file kind, the plain-text import, and the
// open dialog's settings. The tab itself is added by the caller.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/utf8.h"
#include "doc/document.h"
#include "platform/file_dialogs.h"

namespace quorvel {

class LayoutAhead;

enum class FileKind : uint8_t { Refused, WordPackage, PlainText };

// What the name alone decides: refused (.doc, .odt, .rtf) or a Word package by extension;
// none when the content must decide.
std::optional<FileKind> file_kind_by_name(std::string_view path);
// The kind after reading: by name first, then a ZIP local-header signature means a package.
FileKind file_kind(std::string_view path, std::string_view bytes);
// A Word package whose extension begins with "dot"; it opens without a path.
bool is_template_name(std::string_view path);

// The bytes of a text file as code points: UTF-8 after a UTF-8 mark, UTF-16 after either
// UTF-16 mark, UTF-8 when the whole file is valid, else one character per byte. CR LF pairs
// become LF.
CodePoints decode_plain_text(std::string_view bytes);
// A new document holding the decoded text, every character in the default 11-point format.
DocContent import_plain_text(std::string_view bytes);
// The format of imported text: 11 points in the first font.
CharFormat plain_text_format();
// The import above, refused when the text has more paragraphs than a document may.
Result<DocContent> import_plain_text_within_limits(std::string_view bytes);

// Plain-text files larger than this are refused before they are read: as code points with a
// format each, they would take many times their size.
inline constexpr uint64_t kMaxTextFileSize = uint64_t{256} << 20;

struct OpenedDocument {
    DocContent content;
    std::vector<DocWarning> warnings;
    std::optional<std::string> path;  // none for a template
    std::string title;
    bool plain_text = false;
    // The first layout, when it is made ahead of the tab (see FilesReadAhead).
    std::shared_ptr<LayoutAhead> layout_ahead;
};

// The document that the bytes of the file at path hold. The error is the status message as a
// chain: "Could not open {name}" then the reader's causes.
Result<OpenedDocument> document_from_bytes(const std::string& path, std::string_view bytes);
// Refuses .doc/.odt/.rtf without reading, anything but a regular file and a plain-text file
// over the text limit before reading, reads the whole file, then document_from_bytes. Running
// out of memory is a failure like the others. The error's message() is the status message to
// show.
Result<OpenedDocument> load_document(const std::string& path);
// "Could not open {name}: not enough memory".
Error out_of_memory_open_error(const std::string& name);
// Where a document comes from for a path: load_document, or what was read ahead of time.
using DocumentReader = std::function<Result<OpenedDocument>(const std::string& path)>;

// The whole file; the error is the system's description of the failure, or that the path
// names no regular file (a FIFO, a device, a folder), which is never read.
Result<std::string> read_whole_file(const std::string& path);

// "Documents", "Word document", "Text", "All files", in that order.
std::vector<FileFilter> open_filters();
// Title, filters, and the folder of the active tab's file as the start folder when it has one.
FileDialogOptions open_dialog_options(const std::optional<std::string>& active_tab_path);

}  // namespace quorvel
