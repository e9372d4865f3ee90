#include "app/read_ahead.h"

namespace quorvel {

FilesReadAhead::FilesReadAhead(std::vector<std::string> files) : files_(std::move(files)) {
    if (files_.empty()) return;
    reading_ = std::async(std::launch::async, [files = files_] {
        std::vector<Result<OpenedDocument>> results;
        results.reserve(files.size());
        for (const std::string& file : files) results.push_back(load_document(file));
        return results;
    });
}

FilesReadAhead::~FilesReadAhead() {
    if (reading_.valid()) reading_.wait();
}

void FilesReadAhead::wait() {
    if (!reading_.valid()) return;
    // A fault on the reading thread comes out here, on the thread that asked.
    results_ = reading_.get();
    taken_.assign(results_.size(), false);
}

Result<OpenedDocument> FilesReadAhead::take(const std::string& path) {
    wait();
    for (size_t i = 0; i < results_.size() && i < files_.size(); ++i) {
        if (taken_[i] || files_[i] != path) continue;
        taken_[i] = true;
        return std::move(results_[i]);
    }
    return load_document(path);
}

void FilesReadAhead::clear() {
    wait();
    results_.clear();
    taken_.clear();
}

}  // namespace quorvel
