#pragma once
// What start-up can do before the window stands: the system's fonts and the command line's files
// are read on threads of their own while the window comes up, and the last file that opens is
// laid out there too.
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/open_file.h"
#include "layout/layout_ahead.h"

namespace quorvel {

// Starts loading the system's fonts (load_system_fonts) on a thread of its own, once per process.
void start_loading_system_fonts();
// Starts it when no one has, then waits until the fonts are in the registry.
void wait_for_system_fonts();

class FilesReadAhead {
public:
    explicit FilesReadAhead(std::vector<std::string> files);
    // Waits for the reading and the layout to finish when they are still going.
    ~FilesReadAhead();

    FilesReadAhead(const FilesReadAhead&) = delete;
    FilesReadAhead& operator=(const FilesReadAhead&) = delete;

    // What load_document gives for the path: the result read ahead the first time each listed
    // file is asked for, a fresh read otherwise. The last listed file that opened comes with its
    // layout on the way (layout_ahead), made once the system's fonts are loaded and the window
    // is shown.
    Result<OpenedDocument> take(const std::string& path);
    // Lets go of the results no one asked for.
    void clear();
    // The window has shown its first frame: the layout begins (or at once when a frame waits
    // for it).
    void window_shown();

private:
    void wait();

    std::vector<std::string> files_;
    std::vector<Result<OpenedDocument>> results_;
    std::vector<bool> taken_;
    std::future<std::vector<Result<OpenedDocument>>> reading_;
    std::weak_ptr<LayoutAhead> layout_;  // the reading thread and the file's result hold it
    std::thread worker_;
};

}  // namespace quorvel
