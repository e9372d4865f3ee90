#include "platform/zip_archive.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/parallel_deflate.h"

namespace quorvel {

namespace {

constexpr size_t kEndOfCentralDirectorySize = 22;
constexpr size_t kReadChunk = 64 * 1024;
constexpr size_t kReservedStep = 1024 * 1024;
// Deflate cannot expand data by more than about 1032:1; a declared size beyond that is a lie
// and must not size an allocation.
constexpr uint64_t kMaxDeflateRatio = 1032;

std::string error_text(zip_error_t* error) { return zip_error_strerror(error); }

// An entry whose Deflate bytes are made already: libzip copies them as they are, since the
// method it is told matches the entry's, and takes the CRC and sizes from here.
struct Compressed {
    std::shared_ptr<const std::string> bytes;
    // Length before compression; the compressed length is bytes->size().
    uint64_t size = 0;
    uint32_t crc = 0;
    // Read position within bytes, set back to 0 on each open.
    uint64_t offset = 0;
    zip_error_t error;
};

// libzip calls this with one command at a time, and user is the Compressed allocated in
// precompressed. A return of -1 means failure; other values are 0, a byte count or, for
// ZIP_SOURCE_SUPPORTS, a bitmap.
zip_int64_t compressed_source(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* c = static_cast<Compressed*>(user);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        c->offset = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // Clamped to what is left, so the read after the last byte returns 0, the end of the data.
        // With 100 bytes and len 64 the reads give 64, 36 and 0.
        const uint64_t n = std::min<uint64_t>(len, c->bytes->size() - c->offset);
        std::memcpy(data, c->bytes->data() + c->offset, n);
        c->offset += n;
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        if (len < sizeof(zip_stat_t)) return -1;
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        // libzip goes by the fields whose bits are in valid, so a field added below needs its bit
        // here too.
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                    ZIP_STAT_ENCRYPTION_METHOD;
        st->size = c->size;
        st->comp_size = c->bytes->size();
        st->comp_method = ZIP_CM_DEFLATE;
        st->crc = c->crc;
        st->encryption_method = ZIP_EM_NONE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
        // What libzip's own Deflate layer reports at level 6: version 2.0, no speed flags.
        if (len < sizeof(zip_file_attributes_t)) return -1;
        auto* a = static_cast<zip_file_attributes_t*>(data);
        a->valid |= ZIP_FILE_ATTRIBUTES_VERSION_NEEDED | ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
        a->version_needed = 20;
        a->general_purpose_bit_mask = 0x0836;  // the bits libzip lets a source set
        a->general_purpose_bit_flags = 0;
        return sizeof(zip_file_attributes_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&c->error, data, len);
    // The source owns its Compressed, and this command ends both; c must not be touched
    // afterwards.
    case ZIP_SOURCE_FREE:
        zip_error_fini(&c->error);
        delete c;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
    default:
        // The code stored here is what a following ZIP_SOURCE_ERROR hands to libzip.
        zip_error_set(&c->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// The entry's bytes already compressed, when the parallel road gives zlib's bytes for them.
// A picture's bytes are stored by zlib, so they go the one-thread way without the attempt.
zip_source_t* precompressed(zip_t* archive, std::string_view name, const std::string& bytes, size_t from) {
    if (bytes.size() < from || deflate::compressed_picture_name(name)) return nullptr;
    deflate::Options options;
    options.min_size = from;
    deflate::Result r;
    try {
        r = deflate::parallel_level6(bytes, options);
    } catch (const std::exception&) {  // out of memory: the one-thread road needs less
        return nullptr;
    }
    if (r.road != deflate::Road::parallel) return nullptr;
    auto* c = new Compressed{std::make_shared<const std::string>(std::move(r.bytes)), bytes.size(), r.crc, 0, {}};
    zip_error_init(&c->error);
    zip_source_t* source = zip_source_function(archive, compressed_source, c);
    if (!source) {
        zip_error_fini(&c->error);
        delete c;
    }
    return source;
}

}  // namespace

// ---- reading -------------------------------------------------------------------------------

ZipReader::ZipReader(::zip* archive, ZipLimits limits) : archive_(archive), limits_(limits) {}

ZipReader::ZipReader(ZipReader&& other) noexcept
    : archive_(std::exchange(other.archive_, nullptr)),
      limits_(other.limits_),
      total_read_(other.total_read_),
      names_(std::move(other.names_)),
      last_refusal_(other.last_refusal_) {}

ZipReader& ZipReader::operator=(ZipReader&& other) noexcept {
    if (this != &other) {
        if (archive_) zip_discard(archive_);
        archive_ = std::exchange(other.archive_, nullptr);
        limits_ = other.limits_;
        total_read_ = other.total_read_;
        names_ = std::move(other.names_);
        last_refusal_ = other.last_refusal_;
    }
    return *this;
}

ZipReader::~ZipReader() {
    if (archive_) zip_discard(archive_);
}

Result<ZipReader> ZipReader::open(std::string_view bytes, ZipLimits limits) {
    // libzip takes an empty buffer for an empty archive; anything shorter than the end record
    // is not an archive at all.
    if (bytes.size() < kEndOfCentralDirectorySize) return fail("not a ZIP archive: too short");
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It makes no copy either, so bytes must outlive
    // the reader.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        std::string text = error_text(&error);
        zip_error_fini(&error);
        return fail("not a ZIP archive: " + text);
    }
    ::zip* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    // A failed open leaves the source with the caller, so it is freed here; after success the
    // archive owns it. The text is copied first because it belongs to error.
    if (!archive) {
        std::string text = error_text(&error);
        zip_error_fini(&error);
        zip_source_free(source);
        return fail("not a ZIP archive: " + text);
    }
    zip_error_fini(&error);
    ZipReader reader(archive, limits);
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    reader.names_.reserve(static_cast<size_t>(std::max<zip_int64_t>(count, 0)));
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        // Position in names_ is the entry index in the archive, so an entry without a readable
        // name still takes a place, as an empty string.
        reader.names_.emplace_back(name ? name : "");
    }
    return reader;
}

std::optional<size_t> ZipReader::find(std::string_view name) const {
    // Goes backwards so that the last of several equal names wins: in {a, b, a} looking for "a"
    // gives 2. The test comes before the decrement, so i never wraps, even with no names.
    for (size_t i = names_.size(); i-- > 0;) {
        if (names_[i] == name) return i;
    }
    return std::nullopt;
}

Result<std::string> ZipReader::read(size_t index) {
    last_refusal_ = Refusal::Other;
    if (index >= names_.size()) return fail("no such entry");
    if (index >= limits_.max_entries) {
        last_refusal_ = Refusal::TooManyEntries;
        return fail("too many entries in the archive");
    }
    const auto i = static_cast<zip_uint64_t>(index);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_, i, 0, &st) != 0) return fail("entry unreadable: " + std::string(zip_strerror(archive_)));
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) return fail("entry is encrypted");
    if (!(st.valid & ZIP_STAT_COMP_METHOD) || (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE)) {
        return fail("unsupported compression method");
    }
    const uint64_t budget = std::min(limits_.max_entry_size, limits_.max_total_size - std::min(total_read_, limits_.max_total_size));
    if ((st.valid & ZIP_STAT_SIZE) && st.size > budget) {
        last_refusal_ = Refusal::TooLarge;
        return fail("entry too large");
    }

    // Closed on every way out, an allocation that fails below included.
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> opened(zip_fopen_index(archive_, i, 0), zip_fclose);
    zip_file_t* file = opened.get();
    if (!file) return fail("entry unreadable: " + std::string(zip_strerror(archive_)));

    std::string out;
    if ((st.valid & ZIP_STAT_SIZE) && (st.valid & ZIP_STAT_COMP_SIZE)) {
        const uint64_t plausible = st.comp_size > budget / kMaxDeflateRatio ? budget : st.comp_size * kMaxDeflateRatio;
        // One byte past the declared size, so that the read which finds the end needs no growth.
        out.reserve(static_cast<size_t>(std::min({st.size, plausible, budget}) + 1));
    }
    // Read to the end, so that the CRC-32 is checked, but never past the budget: the sizes in
    // the headers are not trusted.
    size_t length = 0;
    for (;;) {
        const uint64_t room = budget - length + 1;  // one byte more tells an overflow
        // Fill what is reserved before growing, so that an entry keeps its own size; in steps,
        // so that a header overstating it does not make every reserved page touched.
        const size_t spare = out.capacity() > length ? out.capacity() - length : 0;
        const size_t step = spare > 0 ? std::min(spare, kReservedStep) : kReadChunk;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(step, room));
        out.resize(length + want);
        const zip_int64_t got = zip_fread(file, out.data() + length, want);
        if (got < 0) {
            return fail("entry unreadable: " + std::string(zip_error_strerror(zip_file_get_error(file))));
        }
        if (got == 0) break;
        length += static_cast<size_t>(got);
        if (length > budget) {
            last_refusal_ = Refusal::TooLarge;
            return fail("entry too large");
        }
    }
    opened.reset();
    out.resize(length);
    // An entry whose header understated or left out its size grew by chunks; every entry stays
    // in memory while its document is open, so the spare room goes back.
    if (out.capacity() - length > length / 8 + 64) out.shrink_to_fit();
    total_read_ += length;
    last_refusal_ = Refusal::None;
    return out;
}

// ---- writing -------------------------------------------------------------------------------

ZipWriter::ZipWriter() : ZipWriter(kParallelFrom) {}

ZipWriter::ZipWriter(size_t parallel_from) : parallel_from_(parallel_from) {
    zip_error_t error;
    zip_error_init(&error);
    buffer_ = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (buffer_) {
        zip_source_keep(buffer_);  // survives zip_close, which writes into it
        archive_ = zip_open_from_source(buffer_, ZIP_TRUNCATE, &error);
    }
    // A constructor cannot return a Result, so the failure is kept for add and finish to return.
    if (!archive_) open_error_ = Error("cannot create a ZIP archive: " + error_text(&error));
    zip_error_fini(&error);
}

ZipWriter::ZipWriter(ZipWriter&& other) noexcept
    : buffer_(std::exchange(other.buffer_, nullptr)),
      archive_(std::exchange(other.archive_, nullptr)),
      open_error_(std::move(other.open_error_)),
      held_(std::move(other.held_)),
      parallel_from_(other.parallel_from_) {}

ZipWriter& ZipWriter::operator=(ZipWriter&& other) noexcept {
    if (this != &other) {
        // The old handles must go before they are overwritten, or they would leak.
        release();
        buffer_ = std::exchange(other.buffer_, nullptr);
        archive_ = std::exchange(other.archive_, nullptr);
        open_error_ = std::move(other.open_error_);
        held_ = std::move(other.held_);
        parallel_from_ = other.parallel_from_;
    }
    return *this;
}

ZipWriter::~ZipWriter() { release(); }

void ZipWriter::release() {
    // The archive goes first, since its sources may still point into held_, which is cleared last.
    // The pointers are set to null so that a second call, such as the destructor's after finish,
    // does nothing.
    if (archive_) zip_discard(archive_);
    archive_ = nullptr;
    if (buffer_) zip_source_free(buffer_);
    buffer_ = nullptr;
    held_.clear();
}

Result<void> ZipWriter::add(std::string_view name, std::string bytes) {
    return add(name, std::make_shared<const std::string>(std::move(bytes)));
}

Result<void> ZipWriter::add(std::string_view name, std::shared_ptr<const std::string> bytes) {
    if (open_error_) return std::unexpected(*open_error_);
    if (!archive_) return fail("the ZIP archive is already finished");
    const std::string entry_name(name);
    if (entry_name.find('\0') != std::string::npos) return fail("invalid entry name");
    zip_source_t* source = bytes ? precompressed(archive_, entry_name, *bytes, parallel_from_) : nullptr;
    const bool reads_bytes = !source;  // at finish, so they are held till then
    if (!source) {
        source = bytes ? zip_source_buffer(archive_, bytes->data(), bytes->size(), 0)
                       : zip_source_buffer(archive_, nullptr, 0, 0);
    }
    if (!source) return fail("cannot add " + entry_name + ": " + zip_strerror(archive_));
    const zip_int64_t index = zip_file_add(archive_, entry_name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        const bool duplicate = zip_error_code_zip(zip_get_error(archive_)) == ZIP_ER_EXISTS;
        std::string text = zip_strerror(archive_);
        zip_source_free(source);
        if (duplicate) return fail("Duplicate filename: " + entry_name);
        return fail("cannot add " + entry_name + ": " + text);
    }
    if (bytes && reads_bytes) held_.push_back(std::move(bytes));
    const auto i = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive_, i, ZIP_CM_DEFLATE, 6) != 0 ||
        zip_file_set_dostime(archive_, i, 0, 0x0021, 0) != 0 ||  // 00:00:00, 1980-01-01
        zip_file_set_external_attributes(archive_, i, 0, ZIP_OPSYS_DEFAULT, 0) != 0) {
        return fail("cannot add " + entry_name + ": " + zip_strerror(archive_));
    }
    return {};
}

Result<std::string> ZipWriter::finish() {
    if (open_error_) return std::unexpected(*open_error_);
    if (!archive_) return fail("the ZIP archive is already finished");
    if (zip_get_num_entries(archive_, 0) == 0) {
        // libzip writes nothing for an empty archive; an empty archive is its end record alone.
        release();
        // The 4 signature bytes and 18 zeros make the 22 bytes of an end record whose counts,
        // sizes and comment length are zero.
        return std::string("PK\x05\x06", 4) + std::string(18, '\0');
    }
    // A failed zip_close leaves the archive open, so release discards it, after the text that
    // belongs to it has been copied.
    if (zip_close(archive_) != 0) {
        std::string text = zip_strerror(archive_);
        release();
        return fail("cannot write the ZIP archive: " + text);
    }
    // zip_close has freed the handle; left in place, release would discard it a second time. The
    // sources have been read by now, so the held bytes can go as well.
    archive_ = nullptr;
    held_.clear();

    std::string out;
    zip_stat_t st;
    zip_stat_init(&st);
    // The order matters: the buffer is opened only once its size is known, and so it is closed
    // only inside the branch below.
    bool ok = zip_source_stat(buffer_, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && zip_source_open(buffer_) == 0;
    if (ok) {
        out.resize(static_cast<size_t>(st.size));
        const zip_int64_t got = zip_source_read(buffer_, out.data(), st.size);
        // A short read counts as a failure, so a truncated archive is never returned.
        ok = got >= 0 && static_cast<zip_uint64_t>(got) == st.size;
        zip_source_close(buffer_);
    }
    release();
    if (!ok) return fail("cannot write the ZIP archive: reading the result failed");
    return out;
}

}  // namespace quorvel
