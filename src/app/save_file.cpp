#include "app/save_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <new>

#include <fmt/format.h>

#include "app/file_paths.h"
#include "core/files.h"
#include "core/language.h"
#include "doc/ranges.h"
#include "docx/save_docx.h"

namespace quorvel {

namespace {

std::error_code errno_code(int error_number) { return {error_number, std::generic_category()}; }

// An empty hook gives 0, which lets the real step run.
int injected(const WriteFaultHook& fault, WriteStep step) { return fault ? fault(step) : 0; }

// Purely textual: "a.txt" gives ".", "/a.txt" gives "/", "/d/a.txt" gives "/d".
std::string parent_folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Follows links until a path that is not one (or does not exist); the links stay in place.
std::expected<std::string, std::error_code> resolve_links(std::string path) {
    // The hop limit ends a chain of links that points back to itself; it comes out as ELOOP.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            // A missing path is a valid result: it is a new file, or the place a dangling link
            // points to, which the save then creates.
            if (errno == ENOENT) return path;
            return std::unexpected(errno_code(errno));
        }
        if (!S_ISLNK(info.st_mode)) return path;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) return std::unexpected(errno_code(errno));
        // readlink cuts a long target silently, so a completely filled buffer may be incomplete
        // and is refused.
        if (static_cast<size_t>(n) >= target.size()) return std::unexpected(errno_code(ENAMETOOLONG));
        target.resize(static_cast<size_t>(n));
        // A relative target counts from the link's own folder: "/d/a" pointing to "b.txt" becomes
        // "/d/b.txt". The root case avoids a doubled slash.
        if (!target.starts_with('/')) {
            const std::string folder = parent_folder(path);
            target = folder == "/" ? "/" + target : folder + "/" + target;
        }
        path = std::move(target);
    }
    return std::unexpected(errno_code(ELOOP));
}

// On false, errno still holds the cause, and the caller reads it at once.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write may take only part of the bytes; the loop goes on with the rest.
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Makes the rename itself durable; file systems that cannot sync a folder say EINVAL.
std::error_code sync_folder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno_code(errno);
    std::error_code result;
    if (::fsync(fd) != 0 && errno != EINVAL) result = errno_code(errno);
    ::close(fd);
    return result;
}

}  // namespace

std::string export_plain_text(const DocContent& content) {
    std::string out = "\xEF\xBB\xBF";
    // An empty document has no last paragraph to index, so it exports as the mark and one CR LF,
    // five bytes.
    if (!content.paragraphs.empty()) {
        const size_t last = content.size() - 1;
        out += range_text(content, Position{0, 0}, Position{last, content.para(last).size()});
    }
    // The range stops at the end of the last paragraph's text, so its line ending is added here.
    out += "\r\n";
    return out;
}

Result<std::string> document_file_bytes(const DocContent& content, bool as_text) {
    if (as_text) return export_plain_text(content);
    return with_context(save_docx(content), tr("Could not save", "Gagal menyimpan"));
}

std::expected<void, std::error_code> write_file_replacing(const std::string& target, std::string_view bytes,
                                                          const WriteFaultHook& fault) {
    if (const int e = injected(fault, WriteStep::Resolve)) return std::unexpected(errno_code(e));
    auto resolved = resolve_links(target);
    if (!resolved) return std::unexpected(resolved.error());
    const std::string& real = *resolved;
    const std::string temporary_prefix = real + std::string(kTemporarySuffix);
    // Made now: between the temporary file's creation and the rename nothing may fail for want
    // of memory, or the file would be left behind, and after the rename a saved file would be
    // reported as not saved.
    const std::string folder = parent_folder(real);

    struct stat old {};
    const bool had_old = ::stat(real.c_str(), &old) == 0;
    // The rename below would replace a file that the user marked read-only as easily as any
    // other; it is refused as writing into it would be. No write bit at all counts for root too.
    if (had_old && S_ISREG(old.st_mode) &&
        ((old.st_mode & 0222) == 0 || (::access(real.c_str(), W_OK) != 0 && errno == EACCES)))
        return std::unexpected(errno_code(EACCES));

    // Leftovers of killed saves go once they are old; a newer one may be another writer's
    // file in the middle of its save, and removing it would make that save lose its bytes.
    if (const int e = injected(fault, WriteStep::RemoveLeftover)) return std::unexpected(errno_code(e));
    remove_stale_files(temporary_prefix);

    if (const int e = injected(fault, WriteStep::Create)) return std::unexpected(errno_code(e));
    // A name of its own, so that two saves of one file never write into each other's file.
    const auto created = create_unique_file(temporary_prefix + "-", had_old ? (old.st_mode & 0777) : 0666);
    if (!created) return std::unexpected(errno_code(errno));
    const int fd = created->fd;
    const std::string& temporary = created->path;
    // Not masked by the umask, so the bits are exactly the old file's; a refusal leaves the
    // stricter masked bits.
    if (had_old) (void)::fchmod(fd, old.st_mode & 0777);

    auto abandon = [&](std::error_code error, bool close_fd) -> std::expected<void, std::error_code> {
        if (close_fd) ::close(fd);
        ::unlink(temporary.c_str());
        return std::unexpected(error);
    };

    if (const int e = injected(fault, WriteStep::Write)) return abandon(errno_code(e), true);
    if (!write_all(fd, bytes)) return abandon(errno_code(errno), true);
    if (const int e = injected(fault, WriteStep::Sync)) return abandon(errno_code(e), true);
    if (::fsync(fd) != 0) return abandon(errno_code(errno), true);
    {
        const int e = injected(fault, WriteStep::Close);
        // Close once whatever happens: a retried close may close another thread's descriptor.
        const int closed = ::close(fd);
        const int close_errno = errno;
        if (e != 0) return abandon(errno_code(e), false);
        if (closed != 0 && close_errno != EINTR) return abandon(errno_code(close_errno), false);
    }
    if (const int e = injected(fault, WriteStep::Rename)) return abandon(errno_code(e), false);
    if (::rename(temporary.c_str(), real.c_str()) != 0) return abandon(errno_code(errno), false);

    // The new file is in place; a failed folder sync is still reported, since the rename may
    // not survive a crash.
    if (const int e = injected(fault, WriteStep::SyncFolder)) return std::unexpected(errno_code(e));
    if (const std::error_code error = sync_folder(folder)) return std::unexpected(error);
    return {};
}

std::string save_failure_message(std::string_view path, const std::error_code& error) {
    // EACCES and EPERM both earn the hint; other causes, such as a full disk, show the system's
    // text alone.
    const bool denied = error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
    const char* hint = denied ? tr(" (is it open in another program?)", " (apakah sedang dibuka di program lain?)") : "";
    // The format is picked by language at run time, so fmt cannot check it while compiling; both
    // languages must keep the same placeholders in the same order.
    return fmt::format(fmt::runtime(tr("Could not save {}: {}{}", "Gagal menyimpan {}: {}{}")), display_path(path),
                       error.message(), hint);
}

std::string save_success_message(std::string_view path, bool as_text) {
    const std::string name = display_file_name(path);
    if (as_text) {
        return fmt::format(
            fmt::runtime(tr("Saved {} as plain text \u2014 formatting is not kept in .txt.",
                            "{} disimpan sebagai teks biasa \u2014 format tidak ikut tersimpan di .txt.")),
            name);
    }
    return fmt::format(fmt::runtime(tr("Saved {}", "{} tersimpan")), name);
}

SaveOutcome save_content_to_path(const DocContent& content, const std::string& path, bool as_text,
                                 const WriteFaultHook& fault) {
    // Running out of memory while the package is built fails this save only; the file on disk
    // is touched by the rename alone, after everything is in memory.
    try {
        auto bytes = document_file_bytes(content, as_text);
        if (!bytes) return {false, bytes.error().message()};
        // Made first: a file that was replaced is never reported as not saved.
        std::string saved = save_success_message(path, as_text);
        auto written = write_file_replacing(path, *bytes, fault);
        if (!written) return {false, save_failure_message(path, written.error())};
        return {true, std::move(saved)};
    } catch (const std::bad_alloc&) {
        return {false, out_of_memory_save_message(path)};
    }
}

std::string out_of_memory_save_message(std::string_view path) {
    return fmt::format(fmt::runtime(tr("Could not save {}: not enough memory", "Gagal menyimpan {}: memori tidak cukup")),
                       display_path(path));
}

std::string suggested_save_name(std::string_view title) {
    const auto stem = path_stem(title);
    return fmt::format("{}.docx", stem ? *stem : title);
}

std::vector<FileFilter> save_as_filters() {
    return {
        {tr("Word document", "Dokumen Word"), {"*.docx"}},
        {tr("Plain text (no formatting)", "Teks biasa (tanpa format)"), {"*.txt"}},
    };
}

FileDialogOptions save_as_dialog_options(const std::optional<std::string>& tab_path) {
    FileDialogOptions options;
    options.title = tr("Save as", "Simpan sebagai");
    options.filters = save_as_filters();
    if (tab_path) {
        const std::filesystem::path folder = std::filesystem::path(*tab_path).parent_path();
        // A bare file name has an empty parent, and the start folder then stays unset.
        if (!folder.empty()) options.start_folder = folder;
    }
    return options;
}

SaveAsTarget save_as_target(std::string_view chosen) {
    const auto ext = lower_extension(chosen);
    if (ext == "docx") return {std::string(chosen), false, false};
    if (ext == "txt" || ext == "md" || ext == "csv" || ext == "log") return {std::string(chosen), true, false};
    const auto name = path_file_name(chosen);
    if (!name) return {std::string(chosen) + ".docx", false, true};
    // The offset works only because name is a view into chosen. For "/d/notes.odt" name_start is 3
    // and name_end is 12, and the result is "/d/notes.docx"; whatever follows the name is kept.
    const size_t name_start = static_cast<size_t>(name->data() - chosen.data());
    const size_t name_end = name_start + name->size();
    const std::string_view stem = *path_stem(chosen);
    std::string path(chosen.substr(0, name_start));
    path += stem;
    path += ".docx";
    path += chosen.substr(name_end);
    return {std::move(path), false, true};
}

SaveAsDecision decide_save_as(const SaveAsTarget& target) {
    if (!target.corrected) return SaveAsDecision::Save;
    struct stat info {};
    // lstat, not stat, so a dangling link also counts as a name in use.
    return ::lstat(target.path.c_str(), &info) == 0 ? SaveAsDecision::AskAgain : SaveAsDecision::Save;
}

std::optional<SaveAsTarget> choose_save_as_target(FileDialogs& dialogs, std::string_view title,
                                                  const std::optional<std::string>& tab_path) {
    FileDialogOptions options = save_as_dialog_options(tab_path);
    std::string name = suggested_save_name(title);
    // Accepting the offered .docx name comes back with corrected false, which decide_save_as lets
    // through, so the loop ends there or on cancel.
    for (;;) {
        const auto chosen = dialogs.save_file(options, name);
        if (!chosen) return std::nullopt;
        SaveAsTarget target = save_as_target(chosen->string());
        if (decide_save_as(target) == SaveAsDecision::Save) return target;
        // Offer the corrected name in its folder, so the dialog asks before replacing it.
        const auto corrected_name = path_file_name(target.path);
        name = corrected_name ? std::string(*corrected_name) : target.path;
        const std::filesystem::path folder = std::filesystem::path(target.path).parent_path();
        if (!folder.empty()) options.start_folder = folder;
    }
}

}  // namespace quorvel
