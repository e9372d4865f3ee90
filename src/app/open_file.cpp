/*
 * Turns a path, or bytes already in memory, into an OpenedDocument, and builds the options of the
 * open dialog. load_document refuses some formats by name alone, reads the file through a single
 * descriptor, then hands the bytes to document_from_bytes, which sends them to the package reader
 * or to the plain-text import. Failures come back as Error values that gain the file's name once
 * on the way out. Size and paragraph limits are checked ahead of the step whose memory they bound.
 * Nothing is kept here between calls.
 */
#include "app/open_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <filesystem>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "app/file_paths.h"
#include "core/language.h"
#include "doc/editing.h"
#include "docx/open_docx.h"

namespace quorvel {

namespace {

std::string system_message(int error_number) { return std::generic_category().message(error_number); }

bool starts_with_bytes(std::string_view bytes, std::string_view prefix) { return bytes.starts_with(prefix); }

void decode_utf16(std::string_view bytes, bool little_endian, CodePoints& out) {
    const size_t units = bytes.size() / 2;  // an odd last byte is dropped
    auto unit = [&](size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[2 * i]);
        const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
        return little_endian ? (char32_t(b) << 8 | a) : (char32_t(a) << 8 | b);
    };
    for (size_t i = 0; i < units; ++i) {
        const char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const char32_t low = unit(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra ++i
                // skips the low half, which would otherwise come out as a second character.
                out.push_back(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // A surrogate that gets here has no partner, so U+FFFD takes its place. After a lone high
        // one, the next unit is still decoded by itself.
        out.push_back(u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
    }
}

// Works in place: w never passes r, so no unread character is overwritten. Only a CR directly
// before an LF is dropped; a lone CR stays, and CR CR LF becomes CR LF.
void collapse_crlf(CodePoints& text) {
    size_t w = 0;
    for (size_t r = 0; r < text.size(); ++r) {
        if (text[r] == U'\r' && r + 1 < text.size() && text[r + 1] == U'\n') continue;
        text[w++] = text[r];
    }
    text.resize(w);
}

Error open_error(const std::string& name, Error cause) {
    // tr picks the text at run time, so fmt cannot check it while compiling; both translations
    // need the same placeholders.
    cause.add_context(fmt::format(fmt::runtime(tr("Could not open {}", "Tidak bisa membuka {}")), name));
    return cause;
}

Error not_regular_file_error() { return Error(tr("it is not a regular file", "bukan berkas biasa")); }

size_t paragraph_breaks(const CodePoints& text) {
    size_t n = 0;
    for (char32_t c : text) n += c == U'\n' || c == 0x2028 || c == 0x2029;
    return n;
}

// A descriptor closed on every way out, a failed allocation included.
class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    // The source is left with -1, which its destructor skips. Without that, returning the file
    // from open_regular_file would close the descriptor its caller is about to read.
    OpenFile(OpenFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    OpenFile& operator=(OpenFile&&) = delete;
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }

private:
    int fd_;
};

// Opens without waiting for a writer (a FIFO) or a device, and refuses anything but a regular
// file: reading one would never end, or fill the memory.
std::expected<OpenFile, Error> open_regular_file(const std::string& path, struct stat& info) {
    OpenFile file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.fd() < 0) return fail(system_message(errno));
    // Asked of the descriptor and not of the path, so the type and size belong to the very file
    // that is read, even if the name is pointed elsewhere meanwhile.
    if (::fstat(file.fd(), &info) != 0) return fail(system_message(errno));
    // Opening a folder read-only succeeds, so it has to be caught here; EISDIR gives it the
    // system's own wording.
    if (S_ISDIR(info.st_mode)) return fail(system_message(EISDIR));
    if (!S_ISREG(info.st_mode)) return std::unexpected(not_regular_file_error());
    return file;
}

// The rest of the file after `bytes`, never more than `limit` bytes in all.
Result<std::string> read_rest(const OpenFile& file, std::string bytes, size_t limit, const Error& over_limit) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.fd(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(system_message(errno));
        }
        if (n == 0) break;
        // It grew since it was measured.
        if (static_cast<size_t>(n) > limit - std::min(limit, bytes.size())) return std::unexpected(over_limit);
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

Error text_too_large_error() {
    return Error(tr("text files over 256 MB are not opened", "berkas teks di atas 256 MB tidak dibuka"));
}

// The file's bytes for the open road: a regular file only, and a plain-text file only up to the
// text limit, both decided before anything is read.
Result<std::string> read_document_file(const std::string& path) {
    struct stat info {};
    auto file = open_regular_file(path, info);
    if (!file) return std::unexpected(std::move(file.error()));
    char head[4] = {};
    ssize_t got = 0;
    // pread leaves the file offset at 0, so read_rest still delivers the file from its first byte.
    // Four bytes are enough because file_kind looks at no more than that; a longer signature there
    // needs a larger head. A failed read counts as an empty head, which leaves the name to decide,
    // or plain text.
    do got = ::pread(file->fd(), head, sizeof head, 0);
    while (got < 0 && errno == EINTR);
    const bool text = file_kind(path, std::string_view(head, got > 0 ? static_cast<size_t>(got) : 0)) == FileKind::PlainText;
    if (text && static_cast<uint64_t>(info.st_size) > kMaxTextFileSize) return std::unexpected(text_too_large_error());
    const size_t limit = text ? kMaxTextFileSize : SIZE_MAX;
    std::string bytes;
    // The size is only a hint for the allocation. A file that reports 0 bytes is still read until
    // read returns 0.
    if (info.st_size > 0) bytes.reserve(static_cast<size_t>(std::min<uint64_t>(info.st_size, limit)));
    return read_rest(*file, std::move(bytes), limit, text_too_large_error());
}

}  // namespace

Error out_of_memory_open_error(const std::string& name) {
    return open_error(name, Error(tr("not enough memory", "memori tidak cukup")));
}

std::optional<FileKind> file_kind_by_name(std::string_view path) {
    const auto ext = lower_extension(path);
    if (!ext) return std::nullopt;
    if (*ext == "doc" || *ext == "odt" || *ext == "rtf") return FileKind::Refused;
    if (*ext == "docx" || *ext == "docm" || *ext == "dotx" || *ext == "dotm") return FileKind::WordPackage;
    return std::nullopt;
}

// The name outranks the content: a ZIP named .odt is still Refused, while notes.txt that starts
// with the signature counts as a package.
FileKind file_kind(std::string_view path, std::string_view bytes) {
    if (const auto by_name = file_kind_by_name(path)) return *by_name;
    if (starts_with_bytes(bytes, std::string_view("PK\x03\x04", 4))) return FileKind::WordPackage;
    return FileKind::PlainText;
}

bool is_template_name(std::string_view path) {
    const auto ext = lower_extension(path);
    return ext && ext->starts_with("dot");
}

CodePoints decode_plain_text(std::string_view bytes) {
    CodePoints text;
    // The marks are tested before UTF-8 validity, and each is cut off so that it does not become a
    // character of the text.
    if (starts_with_bytes(bytes, "\xEF\xBB\xBF")) {
        text = utf8_to_code_points(bytes.substr(3));
    } else if (starts_with_bytes(bytes, "\xFF\xFE")) {
        decode_utf16(bytes.substr(2), true, text);
    } else if (starts_with_bytes(bytes, "\xFE\xFF")) {
        decode_utf16(bytes.substr(2), false, text);
    } else if (is_valid_utf8(bytes)) {
        text = utf8_to_code_points(bytes);
    } else {
        text.reserve(bytes.size());
        // The cast keeps bytes from 0x80 up from turning negative where char is signed: 0xE9
        // becomes U+00E9.
        for (char c : bytes) text.push_back(static_cast<unsigned char>(c));
    }
    collapse_crlf(text);
    return text;
}

DocContent import_plain_text(std::string_view bytes) {
    DocContent content = new_document();
    insert_text(content, Position{0, 0}, decode_plain_text(bytes), plain_text_format());
    return content;
}

CharFormat plain_text_format() {
    CharFormat format;
    // Counted in half-points, so 22 is 11 points.
    format.size = 22;
    format.font = 0;
    return format;
}

// A text with n breaks makes n + 1 paragraphs, so reaching kMaxParagraphs breaks is already one
// paragraph too many; hence >= in the test. import_plain_text makes no such check.
Result<DocContent> import_plain_text_within_limits(std::string_view bytes) {
    CodePoints text = decode_plain_text(bytes);
    // Counted before the paragraphs are made: they are what costs the memory.
    if (paragraph_breaks(text) >= kMaxParagraphs) return fail(too_many_paragraphs_text());
    DocContent content = new_document();
    insert_text(content, Position{0, 0}, std::move(text), plain_text_format());
    return content;
}

// Both failure paths add the "Could not open" context here, so a caller passes the error on as it
// is.
Result<OpenedDocument> document_from_bytes(const std::string& path, std::string_view bytes) {
    OpenedDocument opened;
    opened.title = display_file_name(path);
    if (file_kind(path, bytes) == FileKind::WordPackage) {
        auto read = open_docx(bytes);
        if (!read) return std::unexpected(open_error(opened.title, std::move(read.error())));
        opened.content = std::move(read->content);
        opened.warnings = std::move(read->warnings);
        // A template keeps its title but gets no path, so the document is not tied to the
        // template's file.
        if (!is_template_name(path)) opened.path = path;
        return opened;
    }
    auto content = import_plain_text_within_limits(bytes);
    if (!content) return std::unexpected(open_error(opened.title, std::move(content.error())));
    opened.content = std::move(*content);
    opened.path = path;
    opened.plain_text = true;
    return opened;
}

Result<OpenedDocument> load_document(const std::string& path) {
    const std::string name = display_file_name(path);
    // Tested before the file is touched, so a .doc that does not exist gets this message too, not
    // a system error.
    if (file_kind_by_name(path) == FileKind::Refused) {
        return fail(fmt::format(
            fmt::runtime(tr("{}: this format is not supported yet \u2014 save it as .docx in Word or LibreOffice first.",
                            "{}: format ini belum didukung \u2014 simpan dulu sebagai .docx di Word atau LibreOffice.")),
            name));
    }
    // Running out of memory fails this open only: the other tabs and the program go on.
    try {
        auto bytes = read_document_file(path);
        // Only the reading error is wrapped here; document_from_bytes has already put the name on
        // its own, and wrapping again would show it twice.
        if (!bytes) return std::unexpected(open_error(name, std::move(bytes.error())));
        return document_from_bytes(path, *bytes);
    } catch (const std::bad_alloc&) {
        // The file's bytes and any half-built document were released as the stack unwound, before
        // this message is put together.
        return std::unexpected(out_of_memory_open_error(name));
    }
}

Result<std::string> read_whole_file(const std::string& path) {
    struct stat info {};
    auto file = open_regular_file(path, info);
    if (!file) return std::unexpected(std::move(file.error()));
    std::string bytes;
    if (info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
    // With SIZE_MAX as the limit, the over-limit error is just a filler for the parameter. Unlike
    // load_document, this lets std::bad_alloc reach the caller.
    return read_rest(*file, std::move(bytes), SIZE_MAX, Error(""));
}

std::vector<FileFilter> open_filters() {
    return {
        {tr("Documents", "Dokumen"), {"*.docx", "*.docm", "*.dotx", "*.txt", "*.md"}},
        {tr("Word document", "Dokumen Word"), {"*.docx"}},
        {tr("Text", "Teks"), {"*.txt", "*.md", "*.csv", "*.log"}},
        {tr("All files", "Semua berkas"), {"*"}},
    };
}

FileDialogOptions open_dialog_options(const std::optional<std::string>& active_tab_path) {
    FileDialogOptions options;
    options.title = tr("Open document", "Buka dokumen");
    options.filters = open_filters();
    if (active_tab_path) {
        const std::filesystem::path folder = std::filesystem::path(*active_tab_path).parent_path();
        // A bare name such as notes.txt has no parent folder; start_folder then stays unset.
        if (!folder.empty()) options.start_folder = folder;
    }
    return options;
}

}  // namespace quorvel
