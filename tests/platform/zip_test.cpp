/*
 * Checks ZipWriter and ZipReader against each other and against archives assembled byte by byte.
 * write_zip gives archives made by the writer, while build_zip lays out headers itself, so a test
 * can state a false CRC, an odd method or a repeated name. central_directory parses the result
 * without ZipReader, which keeps the writer's checks independent of the reader and yields the
 * offsets that set32 then patches. Random input comes from generators with fixed seeds, so a
 * failing round can be repeated.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/zip_archive.h"

using namespace quorvel;

namespace {

// Bitwise CRC-32 in its reflected form: bits leave at the low end, the register starts as all ones
// and the result is inverted. It is computed here so that expected checksums do not depend on the
// code under test.
uint32_t crc32_of(std::string_view data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : data) {
        crc ^= byte;
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied only when a one is shifted out, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Appends the low 16 bits, low byte first, as ZIP fields require; 0x0021 becomes the bytes 21 00.
// Higher bits are dropped silently, so names, extra fields and entry counts must stay below 65536.
void put16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
// Each byte goes through uint8_t first, because a plain char may be signed and a byte such as 0xC3
// would otherwise spread ones over the upper bits. The caller must make sure that at + 1 is inside
// the view.
uint32_t get16(std::string_view s, size_t at) {
    return static_cast<uint8_t>(s[at]) | static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 8;
}
uint32_t get32(std::string_view s, size_t at) { return get16(s, at) | get16(s, at + 2) << 16; }
// Overwrites four bytes in place, low byte first, so the length and all later offsets of the
// archive stay valid.
void set32(std::string& s, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) s[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

// An entry written as given; stored data unless the method says otherwise.
struct RawEntry {
    std::string name;
    std::string data;
    // Only a label for the headers: build_zip copies the data unchanged whatever the method is.
    uint16_t method = 0;
    uint16_t flags = 0;
    std::optional<uint32_t> crc = std::nullopt;  // the real CRC when unset
    // Goes into both the local header and the central directory, with its length.
    std::string extra = {};
};

// Writes local headers with their data into one string and gathers the directory in another,
// because the directory has to follow the last entry. Nothing is validated or merged, so duplicate
// names and folders come out as given.
std::string build_zip(const std::vector<RawEntry>& entries) {
    std::string out, central;
    for (const auto& e : entries) {
        // Taken before the local header is written, since the directory entry must point at that
        // header's first byte.
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const uint32_t crc = e.crc.value_or(crc32_of(e.data));
        put32(out, 0x04034b50);
        // In the DOS date 0x21 the low five bits are the day and the next four the month: 33 = 1 *
        // 32 + 1, so January 1st, with year 0 meaning 1980.
        put16(out, 20), put16(out, e.flags), put16(out, e.method), put16(out, 0), put16(out, 0x21);
        // Compressed and uncompressed size are equal because the data is never compressed here.
        put32(out, crc), put32(out, static_cast<uint32_t>(e.data.size())), put32(out, static_cast<uint32_t>(e.data.size()));
        put16(out, static_cast<uint32_t>(e.name.size())), put16(out, static_cast<uint32_t>(e.extra.size()));
        out += e.name;
        out += e.extra;
        out += e.data;
        put32(central, 0x02014b50);
        put16(central, 20), put16(central, 20), put16(central, e.flags), put16(central, e.method);
        put16(central, 0), put16(central, 0x21);
        put32(central, crc), put32(central, static_cast<uint32_t>(e.data.size())), put32(central, static_cast<uint32_t>(e.data.size()));
        put16(central, static_cast<uint32_t>(e.name.size())), put16(central, static_cast<uint32_t>(e.extra.size()));
        put16(central, 0), put16(central, 0), put16(central, 0), put32(central, 0), put32(central, offset);
        central += e.name;
        central += e.extra;
    }
    // Must be read before the directory is appended: the end record stores where the directory
    // starts.
    const uint32_t central_offset = static_cast<uint32_t>(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0), put16(out, 0);
    put16(out, static_cast<uint32_t>(entries.size())), put16(out, static_cast<uint32_t>(entries.size()));
    put32(out, static_cast<uint32_t>(central.size())), put32(out, central_offset), put16(out, 0);
    return out;
}

// The name is a copy, so an entry stays usable after the archive it came from has been patched.
struct CentralEntry {
    std::string name;
    uint32_t flags, method, time, date, crc, comp_size, size, extra_len, comment_len, external, local_offset;
};

// Walks the central directory of an archive without comment.
std::vector<CentralEntry> central_directory(std::string_view zip) {
    std::vector<CentralEntry> result;
    // The end record is 22 bytes when there is no comment, so it starts exactly there. The
    // subtraction is unsigned, so the archive must have at least 22 bytes.
    const size_t end = zip.size() - 22;
    EXPECT_EQ(get32(zip, end), 0x06054b50u);
    const uint32_t count = get16(zip, end + 10);
    size_t at = get32(zip, end + 16);
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(get32(zip, at), 0x02014b50u);
        CentralEntry e;
        e.flags = get16(zip, at + 8), e.method = get16(zip, at + 10), e.time = get16(zip, at + 12);
        e.date = get16(zip, at + 14), e.crc = get32(zip, at + 16), e.comp_size = get32(zip, at + 20);
        e.size = get32(zip, at + 24);
        const uint32_t name_len = get16(zip, at + 28);
        e.extra_len = get16(zip, at + 30), e.comment_len = get16(zip, at + 32);
        e.external = get32(zip, at + 38), e.local_offset = get32(zip, at + 42);
        e.name = std::string(zip.substr(at + 46, name_len));
        result.push_back(e);
        // A directory entry has 46 fixed bytes followed by its name, extra field and comment. For
        // "a.xml" with neither of the last two, the next entry starts 46 + 5 = 51 bytes on.
        at += 46 + name_len + e.extra_len + e.comment_len;
    }
    return result;
}

std::string random_bytes(std::mt19937& rng, size_t n) {
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

// Uses EXPECT because gtest's ASSERT macros return without a value and work only in void
// functions. After a failure the caller gets an empty string and carries on.
std::string write_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
    ZipWriter writer;
    for (const auto& [name, data] : entries) EXPECT_TRUE(writer.add(name, data)) << name;
    auto bytes = writer.finish();
    EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().message());
    return bytes ? *bytes : std::string();
}

}  // namespace

TEST(Zip, WrittenArchiveReadsBack) {
    std::mt19937 rng(1);
    // Covers an empty part, bytes that hardly compress, a run that compresses strongly and a
    // non-ASCII name. That name is split into two literals because a hex escape takes every hex
    // digit after it, and the d of "dia" is one.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"[Content_Types].xml", "<Types/>"},
        {"word/empty.xml", ""},
        {"word/media/pic.bin", random_bytes(rng, 200000)},
        {"word/repeat.txt", std::string(300000, 'a')},
        {"word/m\xC3\xA9" "dia/\xC3\xA9.xml", "caf\xC3\xA9"},
    };
    const std::string zip = write_zip(entries);
    auto reader = ZipReader::open(zip);
    ASSERT_TRUE(reader) << reader.error().message();
    ASSERT_EQ(reader->size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(reader->name(i), entries[i].first);
        auto data = reader->read(i);
        ASSERT_TRUE(data) << data.error().message();
        EXPECT_EQ(*data, entries[i].second) << entries[i].first;
    }
    EXPECT_EQ(reader->find("word/empty.xml"), 1u);
    EXPECT_FALSE(reader->find("word/EMPTY.xml"));
}

TEST(Zip, SharedBytesAreHeldUntilFinish) {
    ZipWriter writer;
    auto bytes = std::make_shared<const std::string>("kept part");
    ASSERT_TRUE(writer.add("a.xml", bytes));
    bytes.reset();  // the writer's copy of the pointer keeps them alive
    auto zip = writer.finish();
    ASSERT_TRUE(zip);
    auto reader = ZipReader::open(*zip);
    ASSERT_TRUE(reader);
    // A failed read turns into an empty string, which differs from the expected text, so one check
    // covers both the error and the content.
    EXPECT_EQ(reader->read(0).value_or(""), "kept part");
}

TEST(Zip, CentralDirectoryHasTheFixedEntrySettings) {
    const std::string zip = write_zip({{"a.xml", "<a/>"}, {"word/\xC3\xA9.xml", "x"}, {"empty", ""}});
    const auto entries = central_directory(zip);
    ASSERT_EQ(entries.size(), 3u);
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name);
        // Holds for the entry without data too: the writer marks it as Deflate, not as stored.
        EXPECT_EQ(e.method, 8u);
        EXPECT_EQ(e.date, 0x0021u);  // 1980-01-01
        EXPECT_EQ(e.time, 0u);
        EXPECT_EQ(e.external, 0u);
        EXPECT_EQ(e.extra_len, 0u);
        EXPECT_EQ(e.comment_len, 0u);
        EXPECT_EQ(e.flags & 1u, 0u);  // not encrypted
        // The local header agrees and carries no extra field either.
        EXPECT_EQ(get32(zip, e.local_offset), 0x04034b50u);
        // The local header lacks the directory's first version field, so its method is at 8 rather
        // than 10, its time at 10 and its date at 12.
        EXPECT_EQ(get16(zip, e.local_offset + 8), 8u);
        EXPECT_EQ(get16(zip, e.local_offset + 10), 0u);
        EXPECT_EQ(get16(zip, e.local_offset + 12), 0x0021u);
        EXPECT_EQ(get16(zip, e.local_offset + 28), 0u);
    }
    EXPECT_EQ(entries[1].name, "word/\xC3\xA9.xml");
    EXPECT_NE(entries[1].flags & 0x0800u, 0u);  // UTF-8 name flag
    EXPECT_EQ(entries[0].crc, crc32_of("<a/>"));
    EXPECT_EQ(get16(zip, zip.size() - 2), 0u);  // no archive comment
}

TEST(Zip, WriterRefusesADuplicateName) {
    ZipWriter writer;
    ASSERT_TRUE(writer.add("word/document.xml", std::string("1")));
    auto again = writer.add("word/document.xml", std::string("2"));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message(), "Duplicate filename: word/document.xml");
    ASSERT_TRUE(writer.add("word/Document.xml", std::string("3")));  // names are case-sensitive
    auto zip = writer.finish();
    ASSERT_TRUE(zip);
    auto reader = ZipReader::open(*zip);
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->size(), 2u);
    // The refused add must leave the first part in place and the writer usable: the archive holds
    // "1" and "3", not "2".
    EXPECT_EQ(reader->read(0).value_or(""), "1");
}

TEST(Zip, EmptyArchiveRoundTrips) {
    auto zip = ZipWriter().finish();
    ASSERT_TRUE(zip);
    // An archive without entries is just the end record.
    EXPECT_EQ(zip->size(), 22u);
    auto reader = ZipReader::open(*zip);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->size(), 0u);
}

TEST(Zip, NotAnArchive) {
    std::mt19937 rng(3);
    auto opens = [](std::string_view bytes) { return ZipReader::open(bytes).has_value(); };
    EXPECT_FALSE(opens(""));
    EXPECT_FALSE(opens(std::string(21, '\0')));
    // The right signature, but one byte short of the 22 an end record needs.
    EXPECT_FALSE(opens(std::string("PK\x05\x06", 4) + std::string(17, '\0')));  // 21 bytes
    for (int round = 0; round < 200; ++round) EXPECT_FALSE(opens(random_bytes(rng, rng() % 4096)));
}

TEST(Zip, TruncatedArchiveDoesNotOpen) {
    const std::string zip = write_zip({{"a.xml", std::string(5000, 'x')}, {"b.xml", "<b/>"}});
    // Cuts of 1 and 10 bytes break the end record, 22 removes it exactly, and 60 reaches into the
    // directory. The last cut leaves only the first 22 bytes, enough for an end record by length
    // but not by content.
    for (size_t cut : {size_t{1}, size_t{10}, size_t{22}, size_t{60}, zip.size() / 2, zip.size() - 22}) {
        EXPECT_FALSE(ZipReader::open(std::string_view(zip).substr(0, zip.size() - cut))) << cut;
    }
}

TEST(Zip, WrongCrcMakesOnlyThatEntryUnreadable) {
    // Stored entries built by hand, and a Deflate entry of the writer with its CRC changed.
    const std::string stored_zip = build_zip({{"good", "hello"}, {"bad", "world", 0, 0, 0x12345678u}});
    auto stored = ZipReader::open(stored_zip);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->read(0).value_or(""), "hello");
    EXPECT_FALSE(stored->read(1));

    std::string zip = write_zip({{"a.xml", "some text that deflates"}, {"b.xml", "<b/>"}});
    const auto entries = central_directory(zip);
    const size_t central_at = get32(zip, zip.size() - 22 + 16);
    // The CRC is at 16 in the directory entry and at 14 in the local header. Both are changed
    // alike, so the headers still agree and only the data contradicts them. Flipping one bit
    // guarantees a different value.
    set32(zip, central_at + 16, entries[0].crc ^ 1u);
    set32(zip, entries[0].local_offset + 14, entries[0].crc ^ 1u);
    auto reader = ZipReader::open(zip);
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->read(0));
    EXPECT_EQ(reader->read(1).value_or(""), "<b/>");
}

TEST(Zip, EncryptedAndUnsupportedEntriesAreRefused) {
    // AES: method 99 with its extra field (version 2, "AE", 256-bit, Deflate inside).
    const std::string aes_extra("\x01\x99\x07\x00\x02\x00" "AE" "\x03\x08\x00", 11);
    std::vector<RawEntry> entries = {{"plain", "ok"},
                                     {"locked", "xxxxxxxxxxxxxxxx", 0, 1},
                                     {"aes", "xxxxxxxxxxxxxxxxxxxxxxxxxxxx", 99, 1, std::nullopt, aes_extra}};
    // Sizes and CRC match the bytes of these entries, which leaves the method as the reason to
    // refuse them. The archive as a whole must still open.
    for (uint16_t method : {1, 6, 9, 12, 14, 93, 95, 98}) entries.push_back({"m" + std::to_string(method), "data", method});
    const std::string zip = build_zip(entries);
    auto reader = ZipReader::open(zip);
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->size(), entries.size());
    EXPECT_EQ(reader->read(0).value_or(""), "ok");
    for (size_t i = 1; i < entries.size(); ++i) EXPECT_FALSE(reader->read(i)) << entries[i].name;
}

TEST(Zip, NamesAsStoredDuplicatesFoldersAndLeadingSlashes) {
    const std::string zip = build_zip({
        {"/word/document.xml", "<w:document/>"},
        {"word/", ""},
        {"dup.xml", "first"},
        {"dup.xml", "second"},
    });
    auto reader = ZipReader::open(zip);
    ASSERT_TRUE(reader);
    ASSERT_EQ(reader->size(), 4u);
    EXPECT_EQ(reader->name(0), "/word/document.xml");
    EXPECT_EQ(reader->read(0).value_or(""), "<w:document/>");
    EXPECT_EQ(reader->name(1), "word/");
    auto folder = reader->read(1);
    // Checked apart from the content, since value_or("") could not tell an empty folder entry from
    // a failed read.
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, "");
    EXPECT_EQ(reader->find("dup.xml"), 3u);  // the later one wins
    EXPECT_EQ(reader->read(2).value_or(""), "first");
    EXPECT_EQ(reader->read(3).value_or(""), "second");
    // One past the last index has to give an error.
    EXPECT_FALSE(reader->read(4));
}

TEST(Zip, LimitsMakeEntriesUnreadableNotHuge) {
    const std::string zip = write_zip({{"a", std::string(1000, 'a')}, {"b", std::string(1001, 'b')},
                                       {"c", std::string(600, 'c')}, {"d", "d"}});
    {
        // The limits do not stop the archive from opening; they show up when an entry is read.
        // Entry b has 1001 bytes against 1000, and index 3 lies beyond the three entries allowed.
        auto reader = ZipReader::open(zip, ZipLimits{.max_entry_size = 1000, .max_total_size = 1u << 30, .max_entries = 3});
        ASSERT_TRUE(reader);
        EXPECT_TRUE(reader->read(0));
        EXPECT_FALSE(reader->read(1));  // over the entry limit
        EXPECT_TRUE(reader->read(2));
        EXPECT_FALSE(reader->read(3));  // past the entry count
    }
    {
        auto reader = ZipReader::open(zip, ZipLimits{.max_entry_size = 5000, .max_total_size = 1500, .max_entries = 10});
        ASSERT_TRUE(reader);
        EXPECT_TRUE(reader->read(0));
        EXPECT_FALSE(reader->read(2));  // 1000 + 600 is over the total
        // The refused entry must not use up the total: 1000 + 1 still fits into 1500.
        EXPECT_TRUE(reader->read(3));
    }
    {
        // A header that understates the size does not get past the limit.
        std::string lying = zip;
        const auto entries = central_directory(lying);
        const size_t central_at = get32(lying, lying.size() - 22 + 16);
        // The uncompressed size is at 24 in the directory entry and at 22 in the local header. The
        // stated 10 bytes are within the limit of 100 while the data expands to 1000, so checking
        // the header alone would let it through.
        set32(lying, central_at + 24, 10);
        set32(lying, entries[0].local_offset + 22, 10);
        auto reader = ZipReader::open(lying, ZipLimits{.max_entry_size = 100, .max_total_size = 1u << 30, .max_entries = 10});
        ASSERT_TRUE(reader);
        EXPECT_FALSE(reader->read(0));
    }
}

TEST(Zip, DamagedArchivesNeverCrash) {
    std::mt19937 rng(9);
    const std::string zip = write_zip({{"word/document.xml", std::string(3000, 'w') + "<w:p/>"}, {"b", "bb"}, {"c/", ""}});
    for (int round = 0; round < 3000; ++round) {
        std::string damaged = zip;
        const int flips = 1 + static_cast<int>(rng() % 4);
        // The new byte may equal the old one, or hit a place that does not matter, so a round may
        // also read back normally. That is why neither a failed open nor a failed read counts as
        // an error below.
        for (int k = 0; k < flips; ++k) damaged[rng() % damaged.size()] = static_cast<char>(rng() & 0xFF);
        auto reader = ZipReader::open(damaged, ZipLimits{.max_entry_size = 1 << 16, .max_total_size = 1 << 20, .max_entries = 100});
        if (!reader) continue;
        for (size_t i = 0; i < reader->size(); ++i) {
            auto data = reader->read(i);
            if (data) {
                // The content may be anything the reader accepts; only the entry limit of 65536
                // bytes has to hold.
                EXPECT_LE(data->size(), size_t{1} << 16);
            }
        }
    }
}

// Every part of an open document stays in memory: a one-byte part must not keep a read buffer.
TEST(Zip, ReadEntriesKeepTheirOwnSize) {
    std::mt19937 rng(5);
    // Sizes lie far below 64 KiB, exactly on it, one byte above and well beyond, so the results
    // need buffers of very different lengths.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"one", "x"},
        {"small", std::string(100, 's')},
        {"chunk", std::string(64 * 1024, 'c')},
        {"odd", random_bytes(rng, 64 * 1024 + 1)},
        {"large", std::string(3 * 1024 * 1024 + 7, 'l')},
    };
    const std::string deflated = write_zip(entries);
    std::vector<RawEntry> raw;
    for (const auto& [name, data] : entries) raw.push_back({name, data});
    const std::string stored = build_zip(raw);
    // The same parts are read once from Deflate and once from stored data, as both must meet the
    // bound on capacity.
    for (const std::string* zip : {&deflated, &stored}) {
        auto reader = ZipReader::open(*zip);
        ASSERT_TRUE(reader);
        for (size_t i = 0; i < entries.size(); ++i) {
            auto data = reader->read(i);
            ASSERT_TRUE(data) << entries[i].first;
            EXPECT_EQ(*data, entries[i].second) << entries[i].first;
            // Allows an eighth of the size plus 64 bytes as slack: 65 for the one-byte part, 100 +
            // 12 + 64 = 176 for the small one.
            EXPECT_LE(data->capacity(), std::max<size_t>(15, data->size() + data->size() / 8 + 64)) << entries[i].first;
        }
    }
}
