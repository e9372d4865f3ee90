#pragma once
// What start-up can do before the window stands: the system's fonts and the command line's files
// are read on threads of their own while the window comes up, and the last file is laid out there
// too when it opens.
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/open_file.h"
#include "layout/layout_ahead.h"

namespace quorvel {

class FilesReadAhead {
public:
    explicit FilesReadAhead(std::vector<std::string> files);
    // Waits for the reading and the layout to finish when they are still going.
    ~FilesReadAhead();

    FilesReadAhead(const FilesReadAhead&) = delete;
    FilesReadAhead& operator=(const FilesReadAhead&) = delete;

    const std::vector<std::string>& files() const { return files_; }
    // What load_document gave for the listed file at `index`, once it is read; none before, and
    // none after it was taken. The last listed file that opens comes with its layout on the way
    // (layout_ahead), made once the system's fonts are loaded and the window is shown; it is
    // handed over once a later file opens or the rest failed. A fault of the reading thread
    // comes out here.
    std::optional<Result<OpenedDocument>> take_ready(size_t index);
    // Called on the reading thread after each file it read, so the window can show its tab.
    void on_each_read(std::function<void()> wake);
    // The window has shown its first frame: the layout begins (or at once when a frame waits
    // for it).
    void window_shown();

private:
    // The reading thread's work; the layout is let go once the list is read.
    void read_files(std::shared_ptr<LayoutAhead>& layout);

    std::vector<std::string> files_;
    std::mutex mutex_;
    std::vector<std::optional<Result<OpenedDocument>>> results_;  // by index, as they are read
    size_t ready_ = 0;  // the results before this index may be taken
    std::exception_ptr fault_;
    std::function<void()> wake_;
    bool closing_ = false;  // no one will take what is still to be read
    std::weak_ptr<LayoutAhead> layout_;  // the reading thread and the file's result hold it
    std::thread worker_;
};

}  // namespace quorvel
