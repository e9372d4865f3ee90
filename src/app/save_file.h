#pragma once
// Writing a tab's document to disk: the plain-text export, the replacing write through a
// temporary file, and the Save As format rules. The tab's fields are updated by the caller.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/error.h"
#include "doc/document.h"
#include "platform/file_dialogs.h"

namespace quorvel {

inline constexpr std::string_view kTemporarySuffix = ".quorvel-tmp";

// UTF-8 mark, every paragraph (table cells included) as a line ending in CR LF.
std::string export_plain_text(const DocContent& content);
// The file's bytes: the export above, or the .docx package ("Could not save: ..." chain on failure).
Result<std::string> document_file_bytes(const DocContent& content, bool as_text);

// The steps of a replacing write, for tests that make one of them fail.
enum class WriteStep : uint8_t { Resolve, RemoveLeftover, Create, Write, Sync, Close, Rename, SyncFolder };
// Returns an errno value to fail that step with, or 0 to let it run.
using WriteFaultHook = std::function<int(WriteStep)>;

// Writes bytes to a new file "<target>.quorvel-tmp-<random>" (created exclusively; such files
// older than a day are leftovers of killed saves and are removed first), syncs and closes it, renames it over the target and syncs the folder. A link
// is resolved first, so its target is replaced and the link kept; an existing file's
// permission bits carry over. Any failure before the rename removes the temporary file and
// leaves the old file as it was.
std::expected<void, std::error_code> write_file_replacing(const std::string& target, std::string_view bytes,
                                                          const WriteFaultHook& fault = {});

struct SaveOutcome {
    bool saved = false;
    std::string status;  // the status message, success or failure
};

// Builds the bytes and writes them to path; running out of memory is a failed save. The caller takes the revision before calling and
// stores it as the saved revision when saved is true.
SaveOutcome save_content_to_path(const DocContent& content, const std::string& path, bool as_text,
                                 const WriteFaultHook& fault = {});

// "Could not save {path}: {reason}" with the permission hint when the system refused access.
std::string save_failure_message(std::string_view path, const std::error_code& error);
// "Could not save {path}: not enough memory".
std::string out_of_memory_save_message(std::string_view path);
// "Saved {name}" or the plain-text form.
std::string save_success_message(std::string_view path, bool as_text);

// "{stem}.docx" from the tab's title.
std::string suggested_save_name(std::string_view title);
// "Word document" (docx), then "Plain text (no formatting)" (txt).
std::vector<FileFilter> save_as_filters();
FileDialogOptions save_as_dialog_options(const std::optional<std::string>& tab_path);

struct SaveAsTarget {
    std::string path;
    bool as_text = false;
    bool corrected = false;  // the extension was replaced or added
};
// docx: as chosen; txt, md, csv, log: text as chosen; else a .docx with the extension replaced.
SaveAsTarget save_as_target(std::string_view chosen);

enum class SaveAsDecision : uint8_t { Save, AskAgain };
// A corrected path that already names something was never confirmed by the dialog: ask again
// with the corrected name rather than overwrite it silently.
SaveAsDecision decide_save_as(const SaveAsTarget& target);

// Runs the Save As dialog until the user picks a target that may be written, or cancels.
std::optional<SaveAsTarget> choose_save_as_target(FileDialogs& dialogs, std::string_view title,
                                                  const std::optional<std::string>& tab_path);

}  // namespace quorvel
