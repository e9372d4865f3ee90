#pragma once
// ZIP archives held in memory: a reader with size limits and a writer with fixed entry settings.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

struct zip;
struct zip_source;

namespace quorvel {

// Bounds on what reading may inflate; an entry past one of them is unreadable.
struct ZipLimits {
    uint64_t max_entry_size = uint64_t{256} << 20;  // bytes of one entry
    uint64_t max_total_size = uint64_t{1} << 30;    // bytes of all entries read from one archive
    uint64_t max_entries = 10000;                   // entries past this index are refused
};

// Reads an archive from bytes in memory. Borrows the bytes: they must outlive the reader.
// Only stored and Deflate entries without encryption are read; every read checks the CRC-32.
class ZipReader {
public:
    // Fails when the bytes are not a readable archive (under 22 bytes never is).
    static Result<ZipReader> open(std::string_view bytes, ZipLimits limits = {});
    // The reader would outlive a temporary buffer.
    static Result<ZipReader> open(std::string&& bytes, ZipLimits limits = {}) = delete;

    ZipReader(ZipReader&& other) noexcept;
    ZipReader& operator=(ZipReader&& other) noexcept;
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;
    ~ZipReader();

    // Entries in central-directory order, names as stored (UTF-8).
    size_t size() const { return names_.size(); }
    const std::string& name(size_t index) const { return names_.at(index); }
    // The last entry of that exact name: a later duplicate replaces an earlier one.
    std::optional<size_t> find(std::string_view name) const;

    // The whole uncompressed entry.
    Result<std::string> read(size_t index);

    // Why the last read failed, for the readers' own messages.
    enum class Refusal : uint8_t { None, TooLarge, TooManyEntries, Other };
    Refusal last_refusal() const { return last_refusal_; }

private:
    ZipReader(::zip* archive, ZipLimits limits);

    ::zip* archive_ = nullptr;
    ZipLimits limits_;
    uint64_t total_read_ = 0;
    std::vector<std::string> names_;
    Refusal last_refusal_ = Refusal::None;
};

// Builds an archive in memory. Every entry is Deflate at level 6, dated 1980-01-01 00:00:00,
// with a UTF-8 name, external attributes 0 and no extra fields.
class ZipWriter {
public:
    // Entries of at least `parallel_from` bytes are compressed on several threads into the bytes
    // the one-thread road writes; SIZE_MAX keeps every entry on that road.
    static constexpr size_t kParallelFrom = size_t{1} << 20;
    ZipWriter();
    explicit ZipWriter(size_t parallel_from);
    ZipWriter(ZipWriter&& other) noexcept;
    ZipWriter& operator=(ZipWriter&& other) noexcept;
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;
    ~ZipWriter();

    // A name given twice fails with "Duplicate filename: " and the name. Shared bytes are
    // written without a copy; they are held until finish.
    Result<void> add(std::string_view name, std::shared_ptr<const std::string> bytes);
    Result<void> add(std::string_view name, std::string bytes);

    // Writes the central directory and returns the archive's bytes; the writer is spent.
    Result<std::string> finish();

private:
    void release();

    ::zip_source* buffer_ = nullptr;  // where the archive is written
    ::zip* archive_ = nullptr;
    std::optional<Error> open_error_;
    std::vector<std::shared_ptr<const std::string>> held_;
    size_t parallel_from_ = kParallelFrom;
};

}  // namespace quorvel
