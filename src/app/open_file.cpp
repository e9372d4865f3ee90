/*
 * Reads a file into a document, either as a Word package through open_docx or as text decoded to
 * code points. load_document turns away refused extensions, reads all bytes and passes them to
 * document_from_bytes, which picks the road by name first and content second. Failures travel back
 * as error values, with the file's name added for the user. The file dialog's filters and start
 * folder are also made here.
 */
#include "app/open_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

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
        // Through unsigned char, as a negative char would spread its sign bits into the other
        // byte.
        const auto a = static_cast<unsigned char>(bytes[2 * i]);
        const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
        return little_endian ? (char32_t(b) << 8 | a) : (char32_t(a) << 8 | b);
    };
    for (size_t i = 0; i < units; ++i) {
        const char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const char32_t low = unit(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each half of a pair carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                // 0x1F600.
                out.push_back(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // A surrogate without its partner is no character, so it becomes U+FFFD.
        out.push_back(u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
    }
}

// Compacts in place: w never passes r, so no unread element is overwritten. "a\r\nb" becomes
// "a\nb", and a lone carriage return stays.
void collapse_crlf(CodePoints& text) {
    size_t w = 0;
    for (size_t r = 0; r < text.size(); ++r) {
        if (text[r] == U'\r' && r + 1 < text.size() && text[r + 1] == U'\n') continue;
        text[w++] = text[r];
    }
    text.resize(w);
}

Error open_error(const std::string& name, Error cause) {
    cause.add_context(fmt::format(fmt::runtime(tr("Could not open {}", "Tidak bisa membuka {}")), name));
    return cause;
}

}  // namespace

std::optional<FileKind> file_kind_by_name(std::string_view path) {
    const auto ext = lower_extension(path);
    if (!ext) return std::nullopt;
    if (*ext == "doc" || *ext == "odt" || *ext == "rtf") return FileKind::Refused;
    if (*ext == "docx" || *ext == "docm" || *ext == "dotx" || *ext == "dotm") return FileKind::WordPackage;
    // Nothing means that the name does not settle it and file_kind has to look at the bytes.
    return std::nullopt;
}

FileKind file_kind(std::string_view path, std::string_view bytes) {
    if (const auto by_name = file_kind_by_name(path)) return *by_name;
    // The four bytes that open a ZIP archive, so a package with a missing or unlisted extension is
    // still recognised. A listed extension wins over the content.
    if (starts_with_bytes(bytes, std::string_view("PK\x03\x04", 4))) return FileKind::WordPackage;
    return FileKind::PlainText;
}

bool is_template_name(std::string_view path) {
    const auto ext = lower_extension(path);
    return ext && ext->starts_with("dot");
}

CodePoints decode_plain_text(std::string_view bytes) {
    CodePoints text;
    // Byte order marks are tested first: the UTF-8 mark is itself valid UTF-8 and would otherwise
    // stay in the text as a character.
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
        // The fallback cannot fail, since each byte becomes the code point of the same value: E9
        // turns into U+00E9.
        for (char c : bytes) text.push_back(static_cast<unsigned char>(c));
    }
    collapse_crlf(text);
    return text;
}

DocContent import_plain_text(std::string_view bytes) {
    DocContent content = new_document();
    CharFormat format;
    format.size = 22;
    format.font = 0;
    insert_text(content, Position{0, 0}, decode_plain_text(bytes), format);
    return content;
}

// Callers must turn away refused formats first, as load_document does; here such a file would be
// imported as text.
Result<OpenedDocument> document_from_bytes(const std::string& path, std::string_view bytes) {
    OpenedDocument opened;
    opened.title = display_file_name(path);
    if (file_kind(path, bytes) == FileKind::WordPackage) {
        auto read = open_docx(bytes);
        if (!read) return std::unexpected(open_error(opened.title, std::move(read.error())));
        opened.content = std::move(read->content);
        opened.warnings = std::move(read->warnings);
        // A template leaves the path empty, so save_command asks for a new name instead of
        // overwriting the template.
        if (!is_template_name(path)) opened.path = path;
        return opened;
    }
    opened.content = import_plain_text(bytes);
    opened.path = path;
    // save_command passes this flag on, so the file is written back as text.
    opened.plain_text = true;
    return opened;
}

Result<OpenedDocument> load_document(const std::string& path) {
    const std::string name = display_file_name(path);
    // Decided by name alone, before the file is read.
    if (file_kind_by_name(path) == FileKind::Refused) {
        return fail(fmt::format(
            fmt::runtime(tr("{}: this format is not supported yet \u2014 save it as .docx in Word or LibreOffice first.",
                            "{}: format ini belum didukung \u2014 simpan dulu sebagai .docx di Word atau LibreOffice.")),
            name));
    }
    auto bytes = read_whole_file(path);
    if (!bytes) return std::unexpected(open_error(name, std::move(bytes.error())));
    return document_from_bytes(path, *bytes);
}

Result<std::string> read_whole_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(system_message(errno));
    std::string bytes;
    struct stat info {};
    // The size only reserves memory. The loop below reads until the end, so a file that grows, or
    // a pipe without a size, is still taken in full.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A signal interrupted the read before it gave data, so it is simply repeated.
            if (errno == EINTR) continue;
            // Saved first, because close may change errno.
            const int error_number = errno;
            ::close(fd);
            return fail(system_message(error_number));
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return bytes;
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
        // A bare file name has an empty parent, and then the start folder stays unset.
        if (!folder.empty()) options.start_folder = folder;
    }
    return options;
}

}  // namespace quorvel
