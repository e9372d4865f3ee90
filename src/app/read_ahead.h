#pragma once
// The command line's files, read on a thread of their own while the window and its fonts come up.
#include <future>
#include <string>
#include <vector>

#include "app/open_file.h"

namespace quorvel {

class FilesReadAhead {
public:
    explicit FilesReadAhead(std::vector<std::string> files);
    // Waits for the reading to finish when it is still going.
    ~FilesReadAhead();

    FilesReadAhead(const FilesReadAhead&) = delete;
    FilesReadAhead& operator=(const FilesReadAhead&) = delete;

    // What load_document gives for the path: the result read ahead the first time each listed
    // file is asked for, a fresh read otherwise.
    Result<OpenedDocument> take(const std::string& path);
    // Lets go of the results no one asked for.
    void clear();

private:
    void wait();

    std::vector<std::string> files_;
    std::vector<Result<OpenedDocument>> results_;
    std::vector<bool> taken_;
    std::future<std::vector<Result<OpenedDocument>>> reading_;
};

}  // namespace quorvel
