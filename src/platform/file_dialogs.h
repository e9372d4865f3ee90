#pragma once
// Native file dialogs: modal, blocking, on the GUI thread.
#include <filesystem>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// One entry of a dialog's file-type list; patterns such as "*.docx" or "*", matched
// without regard to case.
struct FileFilter {
    std::string name;
    std::vector<std::string> patterns;
};

struct FileDialogOptions {
    std::string title;
    std::vector<FileFilter> filters;                   // in the order shown; the first is selected
    std::optional<std::filesystem::path> start_folder;  // none: the dialog chooses
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // One existing file, or none when cancelled or no dialog can be shown.
    virtual std::optional<std::filesystem::path> open_file(const FileDialogOptions& options) = 0;
    // Several files in the dialog's order; empty when cancelled or no dialog can be shown.
    virtual std::vector<std::filesystem::path> open_files(const FileDialogOptions& options) = 0;
    // A target path, with the suggested file name filled in; none when cancelled. Choosing
    // another type in the dialog gives the name that type's extension.
    virtual std::optional<std::filesystem::path> save_file(const FileDialogOptions& options,
                                                          std::string_view suggested_name) = 0;
    // The window the dialogs belong to (an X11 window id; 0: none): they stay above it.
    virtual void set_parent_window(uint64_t /*x11_window*/) {}
};

// The extension a filter gives its files: "txt" for a first pattern "*.txt"; none for "*".
std::optional<std::string> filter_extension(const FileFilter& filter);
// The file name with its extension replaced (or added): ("Document 1.docx", "txt") gives
// "Document 1.txt"; a name whose only full stop comes first keeps it and gains the extension.
std::string name_with_extension(std::string_view name, std::string_view extension);

// GTK's file chooser; gives nothing when there is no display.
std::unique_ptr<FileDialogs> make_system_file_dialogs();

// A glob that matches ASCII letters in either case: "*.docx" -> "*.[dD][oO][cC][xX]".
std::string case_insensitive_glob(std::string_view pattern);

// Records every request and answers from a script, for tests.
class FakeFileDialogs : public FileDialogs {
public:
    enum class Kind { OpenFile, OpenFiles, SaveFile };
    struct Request {
        Kind kind;
        FileDialogOptions options;
        std::string suggested_name;
    };
    std::vector<Request> requests;
    std::vector<std::filesystem::path> answer;  // what the next dialogs give; empty = cancelled

    std::optional<std::filesystem::path> open_file(const FileDialogOptions& options) override;
    std::vector<std::filesystem::path> open_files(const FileDialogOptions& options) override;
    std::optional<std::filesystem::path> save_file(const FileDialogOptions& options,
                                                  std::string_view suggested_name) override;
};

}  // namespace quorvel
