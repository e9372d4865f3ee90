// Packages we write, read by other tools: python-docx reads them back and xmllint checks every
// generated part. Skipped when the tools are missing.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "docx/open_docx.h"
#include "docx/save_docx.h"
#include "write_test_helpers.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// The same absolute path is probed by have_python_docx() and used to run the dump script, so the
// interpreter that was checked is the one that runs. access() does no PATH search, hence the full
// path.
constexpr const char* kPython = "/usr/bin/python3";

// Owns a directory for the length of one test. If mkdtemp fails, path stays empty, so each test
// asserts that it is not empty before writing, and the destructor then has nothing to remove.
struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string; the directory name is read back from it.
        std::string pattern = (fs::temp_directory_path() / "quorvel-docx-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
};

// Part names such as "word/document.xml" contain directories, so the parents are made first. The
// stream is a temporary: it is flushed and closed at the end of its statement, before another
// process opens the file.
void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs a command given as words (no shell), returning its exit status and standard output.
std::pair<int, std::string> run(const std::vector<std::string>& words) {
    // popen hands the string to sh, so each word is put in single quotes to arrive unchanged. A
    // quote inside a word closes the quoting, adds an escaped quote and opens it again: it's
    // becomes 'it'\''s'.
    std::string command;
    for (const std::string& w : words) {
        command += " '";
        for (char c : w) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
        command += "'";
    }
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {-1, output};
    char buffer[4096];
    // Reads to end of file before pclose, so the child cannot block on a full pipe while we wait
    // for it. Appending by length keeps zero bytes.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = pclose(pipe);
    // A child ended by a signal has no exit status; -1 stands for that and for a failed popen, and
    // cannot be mistaken for a real status, which is 0 to 255.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Importing the module is the test: Python exits with a non-zero status when the import fails.
bool have_python_docx() {
    if (access(kPython, X_OK) != 0) return false;
    return run({kPython, "-c", "import docx"}).first == 0;
}

// One line per body paragraph ("P", style name, text) and per table cell ("C", row, column,
// text), texts hex-encoded as UTF-8.
constexpr const char* kDump = R"(
import sys, docx
d = docx.Document(sys.argv[1])
h = lambda s: s.encode('utf-8').hex()
for p in d.paragraphs:
    print('P', p.style.name.replace(' ', '_'), h(p.text) or '-')
for t in d.tables:
    for r, row in enumerate(t.rows):
        for c, cell in enumerate(row.cells):
            print('C', r, c, h(cell.text) or '-')
)";

// Must match kDump byte for byte: lower-case digits, and "-" for empty text so that a line keeps
// its last field. "ab" gives "6162". The loop variable is unsigned because a negative char would
// index before the digits.
std::string hex(const std::string& s) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out.empty() ? "-" : out;
}

// Spaces are underscores here because kDump replaces them, which keeps the style a single word in
// its line.
std::string style_name(StyleKind kind) {
    switch (kind) {
        case StyleKind::Title: return "Title";
        case StyleKind::Heading1: return "Heading_1";
        case StyleKind::Heading2: return "Heading_2";
        case StyleKind::Heading3: return "Heading_3";
        case StyleKind::Normal: break;
    }
    return "Normal";
}

// What python-docx should report for a document of one table.
std::string expected_dump(const DocContent& content) {
    // Body paragraphs come first and cells after them, whatever their order in the document,
    // because kDump prints in two passes.
    std::string out;
    for (const ParagraphRef& p : content.paragraphs)
        if (!p->table_cell) out += "P " + style_name(p->format.style) + " " + hex(test::text_of(*p)) + "\n";
    // A document that ends in a table is expected to read back with one more empty Normal
    // paragraph after it. The content must hold at least one paragraph for back().
    if (content.paragraphs.back()->table_cell) out += "P Normal -\n";
    // Cells: paragraphs of one cell joined by line feeds; a spanned cell repeats in each grid
    // column it covers, a vertically continued cell shows the text of the cell above.
    struct Cell {
        std::string text;
        int span = 1;
        bool continued = false;
    };
    // Keyed by row and column without the table, which is why this holds for one table per
    // document.
    std::map<std::pair<int, int>, Cell> cells;
    for (const ParagraphRef& p : content.paragraphs) {
        if (!p->table_cell) continue;
        const TableCell& tc = *p->table_cell;
        auto [it, fresh] = cells.try_emplace({tc.row, tc.column});
        if (fresh) {
            // Span and merge state come from the first paragraph of the cell; later ones add text.
            // A grid_span of 0 counts as one column.
            it->second = {test::text_of(*p), std::max<int>(1, tc.grid_span), tc.vertical_merge == VerticalMerge::Continue};
        } else {
            it->second.text += "\n" + test::text_of(*p);
        }
    }
    // The map order visits rows from the top, so the row above is complete when a continued cell
    // copies from it, and a chain of continued cells passes the top text down. A cell "a" at (0,
    // 0) with span 2 and a continued one below it fill all four places with "a".
    std::map<std::pair<int, int>, std::string> grid;
    for (const auto& [key, cell] : cells)
        for (int k = 0; k < cell.span; ++k)
            grid[{key.first, key.second + k}] = cell.continued ? grid[{key.first - 1, key.second + k}] : cell.text;
    for (const auto& [key, text] : grid)
        out += "C " + std::to_string(key.first) + " " + std::to_string(key.second) + " " + hex(text) + "\n";
    return out;
}

TEST(Interop, PythonDocxReadsParagraphsCellsAndStyles) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const DocContent content = test::rich_document();
    auto bytes = save_docx(content);
    ASSERT_TRUE(bytes.has_value());
    const fs::path file = dir.path / "rich.docx";
    write_file(file, *bytes);
    write_file(dir.path / "dump.py", kDump);
    const auto [status, output] = run({kPython, (dir.path / "dump.py").string(), file.string()});
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(output, expected_dump(content));
}

TEST(Interop, PythonDocxOpensEveryWrittenPackage) {
    if (!have_python_docx()) GTEST_SKIP() << "python3-docx is not installed";
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    write_file(dir.path / "dump.py", kDump);
    std::vector<DocContent> documents{new_document(), test::doc_with({"a", "b"})};
    DocContent only_table = new_document();
    // One row of two cells and no body paragraph, which takes the trailing paragraph branch of
    // expected_dump(). The table number 1 is the key into tables.
    only_table.paragraphs = {test::make_cell_para("x", 1, 0, 0), test::make_cell_para("y", 1, 0, 1)};
    only_table.tables[1] = TableInfo{{2000, 2000}, false};
    documents.push_back(only_table);
    for (size_t i = 0; i < documents.size(); ++i) {
        auto bytes = save_docx(documents[i]);
        ASSERT_TRUE(bytes.has_value());
        const fs::path file = dir.path / ("doc" + std::to_string(i) + ".docx");
        write_file(file, *bytes);
        const auto [status, output] = run({kPython, (dir.path / "dump.py").string(), file.string()});
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(output, expected_dump(documents[i])) << i;
    }
}

TEST(Interop, XmllintAcceptsEveryGeneratedPart) {
    if (access("/usr/bin/xmllint", X_OK) != 0) GTEST_SKIP() << "xmllint is not installed";
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    auto bytes = save_docx(test::rich_document());
    ASSERT_TRUE(bytes.has_value());
    const test::PackageEntries package = test::read_package(*bytes);
    size_t checked = 0;
    for (const auto& [name, data] : package.bytes) {
        if (!name.ends_with(".xml") && !name.ends_with(".rels")) continue;
        const fs::path file = dir.path / "parts" / name;
        write_file(file, data);
        const auto [status, output] = run({"/usr/bin/xmllint", "--noout", file.string()});
        EXPECT_EQ(status, 0) << name << "\n" << output;
        ++checked;
    }
    // Guards the loop above: if names stopped matching the suffixes, nothing would be checked and
    // the test would still pass.
    EXPECT_EQ(checked, 7u);  // content types, two relationship parts, document, styles, numbering, comments
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every corpus document, opened and saved by us, is read by python-docx with the same body
// paragraphs, and every part we generated passes xmllint.
TEST(Interop, CorpusDocumentsSavedByUs) {
    std::vector<fs::path> files;
    // With an error_code a missing corpus directory gives an empty range instead of an exception,
    // and the test is skipped.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(QUORVEL_CORPUS_DIR, error))
        if (entry.path().extension() == ".docx") files.push_back(entry.path());
    // Directory order is unspecified; sorting makes every run go through the files in the same
    // order.
    std::sort(files.begin(), files.end());
    if (files.empty()) GTEST_SKIP() << "no corpus at " << QUORVEL_CORPUS_DIR;
    // The tools are looked up separately, so either one alone still runs its half of the checks.
    const bool python = have_python_docx();
    const bool xmllint = access("/usr/bin/xmllint", X_OK) == 0;
    if (!python && !xmllint) GTEST_SKIP() << "neither python3-docx nor xmllint is installed";
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    write_file(dir.path / "dump.py", kDump);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        auto opened = open_docx(read_file(file));
        ASSERT_TRUE(opened.has_value()) << opened.error().message();
        auto saved = save_docx(opened->content);
        ASSERT_TRUE(saved.has_value()) << saved.error().message();
        const fs::path out = dir.path / file.filename();
        write_file(out, *saved);
        // python-docx reads only Transitional packages: a Strict original is saved as one.
        if (python) {
            const auto [status, output] = run({kPython, (dir.path / "dump.py").string(), out.string()});
            ASSERT_EQ(status, 0) << output;
            std::string expected, actual;
            // Styles are left out of this comparison: of "P Heading_1 6162" just the part after
            // the last space, "6162", is kept. That works because an empty text is printed as "-".
            for (const ParagraphRef& p : opened->content.paragraphs)
                if (!p->table_cell) expected += hex(test::text_of(*p)) + "\n";
            if (opened->content.paragraphs.back()->table_cell) expected += "-\n";
            std::istringstream lines(output);
            for (std::string line; std::getline(lines, line);)
                if (line.starts_with("P ")) actual += line.substr(line.rfind(' ') + 1) + "\n";
            EXPECT_EQ(actual, expected);
        }
        if (xmllint) {
            const auto package = test::read_package(*saved);
            // The extras may be null. Parts listed in kept_parts do not count as generated here,
            // so they are not held to xmllint, and neither is the package's own relationship part.
            const PackageExtras* extras = opened->content.package_extras.get();
            for (const auto& [name, data] : package.bytes) {
                const bool kept = extras && extras->kept_parts.contains(name);
                if (kept || name == "_rels/.rels" || !(name.ends_with(".xml") || name.ends_with(".rels"))) continue;
                // A directory for each document keeps parts of the same name apart.
                const fs::path part = dir.path / "parts" / file.stem() / name;
                write_file(part, data);
                const auto [status, output] = run({"/usr/bin/xmllint", "--noout", part.string()});
                EXPECT_EQ(status, 0) << name << "\n" << output;
            }
        }
    }
}

}  // namespace
}  // namespace quorvel
