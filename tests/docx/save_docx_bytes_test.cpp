// Saving big documents: the package is the bytes the one-thread archive writer makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../bench/long_document.h"
#include "docx/open_docx.h"
#include "docx/save_docx.h"
#include "platform/zip_archive.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// The same entries, in the same order, through the writer with every entry on one thread.
std::string one_thread_archive(const std::string& archive, size_t& biggest) {
    auto zip = ZipReader::open(std::string_view(archive));
    EXPECT_TRUE(zip.has_value());
    if (!zip) return {};
    ZipWriter out(SIZE_MAX);
    biggest = 0;
    for (size_t i = 0; i < zip->size(); ++i) {
        auto bytes = zip->read(i);
        EXPECT_TRUE(bytes.has_value());
        biggest = std::max(biggest, bytes->size());
        EXPECT_TRUE(out.add(zip->name(i), std::move(*bytes)).has_value());
    }
    return out.finish().value_or("");
}

void expect_one_thread_bytes(const DocContent& content, const std::string& what) {
    SCOPED_TRACE(what);
    auto saved = save_docx(content);
    ASSERT_TRUE(saved.has_value());
    size_t biggest = 0;
    const std::string reference = one_thread_archive(*saved, biggest);
    EXPECT_GT(biggest, size_t{1} << 20);  // an entry went the parallel road
    EXPECT_EQ(saved->size(), reference.size());
    EXPECT_TRUE(*saved == reference);
}

TEST(SaveDocxBytes, LongDocumentsAreWhatOneThreadWrites) {
    for (int paragraphs : {1000, 10000})
        expect_one_thread_bytes(bench::long_document(paragraphs), std::to_string(paragraphs) + " paragraphs");
}

// Each corpus file opened, its body repeated until the main part is past 1 MB, and saved: its
// pictures and other kept parts travel beside it.
TEST(SaveDocxBytes, GrownCorpusFilesAreWhatOneThreadWrites) {
    const fs::path dir(QUORVEL_CORPUS_DIR);
    if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
    int saved = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".docx") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        auto opened = open_docx(ss.str());
        if (!opened || opened->content.paragraphs.empty()) continue;
        DocContent c = opened->content;
        auto main_part_size = [](const DocContent& d) -> size_t {
            auto bytes = save_docx(d);
            if (!bytes) return 0;
            auto zip = ZipReader::open(std::string_view(*bytes));
            if (!zip) return 0;
            return zip->read(*zip->find("word/document.xml")).value_or("").size();
        };
        while (main_part_size(c) < (size_t{3} << 19)) {
            const std::vector<ParagraphRef> body = c.paragraphs;
            c.paragraphs.insert(c.paragraphs.end(), body.begin(), body.end());
        }
        expect_one_thread_bytes(c, entry.path().filename().string());
        ++saved;
    }
    EXPECT_GT(saved, 5);
}

}  // namespace
}  // namespace quorvel
