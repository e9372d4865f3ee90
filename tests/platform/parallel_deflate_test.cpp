/*
 * Checks that deflating one input on several threads gives exactly the bytes of the serial zlib
 * road, or reports the road that kept it from doing so. Seeded generators build inputs that strain
 * block ends, segment starts and far matches, and cases() pairs each with the road expected for 64
 * KB segments. The tests then compare parallel_level6 with serial_level6, take zlib's streams
 * apart with read_blocks and rebuild them with encode_blocks. The later tests cover what steers
 * the choice of road, the usable CPUs, quotas and picture detection, and end with whole archives
 * written and read back.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/parallel_deflate.h"
#include "platform/usable_cpus.h"
#include "platform/zip_archive.h"
#include "only_cpus.h"

using namespace quorvel;
using deflate::Road;

namespace {

// Twice this is the 64 KB segment of the first split, so offsets written as multiples of 2 * K32
// are segment starts there.
constexpr size_t K32 = 32768;

// Words of a made-up language with markup between them, like a document's XML.
std::string words(size_t size, unsigned seed) {
    // A fixed seed gives the same text on each run, which the expected roads and block counts
    // below depend on.
    std::mt19937 rng(seed);
    std::vector<std::string> vocab;
    for (int i = 0; i < 3000; ++i) {
        std::string w;
        for (int k = 2 + int(rng() % 8); k > 0; --k) w += char('a' + rng() % 26);
        vocab.push_back(w);
    }
    std::string out;
    while (out.size() < size) {
        out += vocab[rng() % vocab.size()];
        out += rng() % 40 == 0 ? "</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>" : " ";
    }
    // The loop overshoots and the tail is cut, so for one seed a shorter text is a prefix of a
    // longer one. The two last-block cases rely on this: both begin with the same 395,116 bytes.
    out.resize(size);
    return out;
}

// Bytes spread evenly over all 256 values leave Huffman coding nothing to gain, so zlib stores
// them.
std::string random_bytes(size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string out(size, '\0');
    for (char& c : out) c = char(rng());
    return out;
}

// Has few useful matches, yet 26 letters need under 5 bits each, so the blocks are still coded and
// not stored.
std::string letters(size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string out(size, '\0');
    for (char& c : out) c = char('a' + rng() % 26);
    return out;
}

// The unit must not be empty, or the loop would not end for a size above zero.
std::string repeated(std::string_view unit, size_t size) {
    std::string out;
    while (out.size() < size) out += unit;
    out.resize(size);
    return out;
}

// Random letters where, every few KB and right at each multiple of 32 KB, 60 bytes repeat those
// exactly `distance` bytes before them.
std::string copies_back(size_t size, size_t distance, unsigned seed) {
    std::string out = letters(size, seed);
    // Starting 100 past the distance keeps p - distance at 100 or more, and as the distances used
    // are far above 60, source and target never overlap.
    for (size_t p = distance + 100; p + 60 < size; p += 4999) {
        out.replace(p, 60, out, p - distance, 60);
        // The next multiple of 32 KB above p; the copy begins 3 bytes before it and so straddles
        // it. With distance 32506, p starts at 32606, the edge is 32768, and bytes 259 to 318 are
        // copied to 32765 to 32824.
        const size_t edge = (p / K32 + 1) * K32;
        if (edge + 60 < size) out.replace(edge - 3, 60, out, edge - 3 - distance, 60);
    }
    return out;
}

// Text with runs of one byte across every multiple of 64 KB.
std::string runs_across_edges(size_t size) {
    std::string out = words(size, 11);
    // Each run is centred on its edge: for 65536 it fills 64536 to 66535, so a 64 KB segment
    // starts in the middle of a match.
    for (size_t edge = 2 * K32; edge + 2000 < size; edge += 2 * K32) out.replace(edge - 1000, 2000, 2000, 'q');
    return out;
}

std::string corpus_documents() {
    namespace fs = std::filesystem;
    std::string all;
    // Without the corpus directory the result is empty and cases() leaves its corpus entry out, so
    // the tests still run.
    if (!fs::is_directory(QUORVEL_CORPUS_DIR)) return all;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(QUORVEL_CORPUS_DIR))
        if (e.path().extension() == ".docx") files.push_back(e.path());
    // Directory iteration has no set order; sorting keeps the joined text the same from run to
    // run.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string bytes = ss.str();
        auto zip = ZipReader::open(std::string_view(bytes));
        // Files that do not open, or have no readable main document, are passed over and do not
        // fail the test.
        if (!zip) continue;
        if (auto i = zip->find("word/document.xml")) {
            if (auto xml = zip->read(*i)) all += *xml;
        }
    }
    return all;
}

// crc32_z takes a size_t length, where crc32 takes zlib's narrower uInt.
uint32_t crc_of(std::string_view s) {
    return uint32_t(crc32_z(0, reinterpret_cast<const Bytef*>(s.data()), s.size()));
}

struct Case {
    const char* name;
    std::string input;
    Road road;  // with segments of 64 KB
};

// The lists are built afresh on each call. LastBlockAsZlibEndsIt looks up two entries by name, so
// those names must stay as they are.
std::vector<Case> cases() {
    std::vector<Case> c;
    c.push_back({"words", words(1'200'000, 1), Road::parallel});
    c.push_back({"random bytes", random_bytes(400'000, 2), Road::stored});
    c.push_back({"text then random bytes", words(300'000, 3) + random_bytes(200'000, 4), Road::stored});
    c.push_back({"one byte", std::string(600'000, 'a'), Road::no_join});
    c.push_back({"period of seven", repeated("abcdefg", 600'000), Road::no_join});
    c.push_back({"runs across segment starts", runs_across_edges(700'000), Road::parallel});
    {
        // Longer than the overlap into the next segment: that boundary is dropped.
        std::string one_long_run = words(900'000, 12);
        // The boundary is at 327,680; the run fills 307,680 to 367,679, reaching 40,000 bytes into
        // the next segment but not as far as the boundary at 393,216.
        one_long_run.replace(5 * 2 * K32 - 20'000, 60'000, 60'000, 'q');
        c.push_back({"a run past the overlap", one_long_run, Road::parallel});
        // Across two boundaries next to each other: both are dropped.
        one_long_run.replace(2 * 2 * K32 - 20'000, 120'000, repeated("<w:p/>", 120'000));
        // The pattern fills 111,072 to 231,071 and so covers the boundaries at 131,072 and
        // 196,608. The run of the case before is still in the string, so three boundaries are
        // disturbed here.
        c.push_back({"a pattern across two boundaries", one_long_run, Road::parallel});
    }
    // With 64 KB segments the first three sizes leave the third segment one byte short, exactly
    // full, and one byte over. The 258 is deflate's longest match.
    for (size_t size : {6 * K32 - 1, 6 * K32, 6 * K32 + 1, 8 * K32 + 258, 12 * K32 + 1})
        c.push_back({"size near a multiple of 32 KB", words(size, unsigned(size)), Road::parallel});
    // zlib looks back at most 32768 - 262 = 32506 bytes, so the first distance is the farthest it
    // will use, the second is one too far, and the third is the limit of the format itself.
    for (size_t d : {size_t{32506}, size_t{32507}, size_t{32768}})
        c.push_back({"copies far back", copies_back(500'000, d, unsigned(d)), Road::parallel});
    c.push_back({"ends in a long repeat", words(400'000, 5) + repeated("xyz", 20'000), Road::parallel});
    c.push_back({"letters", letters(500'000, 6), Road::parallel});
    // 3 x 32767 symbols: the last literal fills the third block, which is the last; a last
    // match fills it and an empty last block follows.
    c.push_back({"full last block", words(395'141, 21), Road::parallel});
    c.push_back({"empty last block", words(395'116, 21) + words(1040, 21).substr(1000), Road::parallel});
    if (std::string xml = corpus_documents(); !xml.empty()) {
        std::string big;
        for (unsigned i = 0; big.size() < 1'500'000; ++i) big += xml + words(5000, i);
        c.push_back({"corpus documents", big, Road::parallel});
    }
    return c;
}

TEST(ParallelDeflate, GivesZlibsBytesOrSaysWhyNot) {
    struct Split {
        size_t segment;
        unsigned threads;
        bool check_road;
    };
    // The expected roads hold for 64 KB segments, so they are checked for the first split alone.
    // Under the others an input may take another road, and then its bytes are not compared.
    const Split splits[] = {{2 * K32, 3, true}, {4 * K32, 8, false}, {0, 0, false}};
    for (const Case& c : cases()) {
        const std::string serial = deflate::serial_level6(c.input);
        ASSERT_FALSE(serial.empty()) << c.name;
        for (const Split& s : splits) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.input.size()) + " bytes, segment " +
                         std::to_string(s.segment));
            deflate::Options o;
            o.min_size = 0;
            o.segment = s.segment;
            o.threads = s.threads;
            const deflate::Result r = deflate::parallel_level6(c.input, o);
            if (s.check_road) {
                EXPECT_EQ(r.road, c.road);
            }
            if (r.road == Road::parallel) {
                // Compared inside EXPECT_TRUE because EXPECT_EQ would print both binary strings on
                // a failure.
                EXPECT_TRUE(r.bytes == serial);
                EXPECT_EQ(r.crc, crc_of(c.input));
            }
        }
    }
}

TEST(ParallelDeflate, SmallInputsStayOnTheOldRoad) {
    EXPECT_EQ(deflate::parallel_level6(words(100'000, 1)).road, Road::too_small);
    deflate::Options o;
    o.min_size = 0;
    EXPECT_EQ(deflate::parallel_level6(words(3 * K32, 1), o).road, Road::too_small);  // nothing to split
    o.threads = 1;
    // Size is no obstacle here, so this shows that a single thread also reports too_small.
    EXPECT_EQ(deflate::parallel_level6(words(2'000'000, 1), o).road, Road::too_small);
}

// zlib's own stream read into blocks and written again by our block writer: the same bits.
TEST(ParallelDeflate, BlockWriterRepeatsZlib) {
    std::vector<Case> all = cases();
    // For these added cases the road is not run; it is read below just to tell stored from not
    // stored.
    all.push_back({"empty", "", Road::too_small});
    all.push_back({"one byte", "x", Road::too_small});
    all.push_back({"two bytes", "xy", Road::too_small});
    all.push_back({"a sentence", "the cat sat on the mat, the cat sat on the hat", Road::too_small});
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        const std::string serial = deflate::serial_level6(c.input);
        auto blocks = deflate::read_blocks(serial);
        ASSERT_TRUE(blocks.has_value());
        bool stored = false;
        uint64_t bytes = 0;
        for (size_t i = 0; i < blocks->size(); ++i) {
            const auto& b = (*blocks)[i];
            stored = stored || b.type == 0;
            // Coded blocks count here too: stored_bytes is the number of input bytes a block
            // covers, so the sum must be the input's length.
            bytes += b.stored_bytes;
            EXPECT_EQ(b.last, i + 1 == blocks->size());
            if (!b.last && b.type != 0) {
                // zlib ends a block when its symbol buffer is full, at 32767 literals or matches.
                // The last block may hold fewer, even none.
                EXPECT_EQ(b.symbols.size(), 32767u);
            }
        }
        EXPECT_EQ(bytes, c.input.size());
        const auto again = deflate::encode_blocks(*blocks);
        EXPECT_EQ(stored, c.road == Road::stored);  // zlib stores noise, and only noise
        if (stored) {
            // One stored block is enough for encode_blocks to refuse the whole list, as with the
            // text followed by random bytes.
            EXPECT_FALSE(again.has_value());
        } else {
            ASSERT_TRUE(again.has_value());
            EXPECT_TRUE(*again == serial);
        }
    }
}

TEST(ParallelDeflate, LastBlockAsZlibEndsIt) {
    const std::vector<Case> all = cases();
    for (const char* name : {"full last block", "empty last block"}) {
        SCOPED_TRACE(name);
        // The result is dereferenced at once, so the name must exist in cases(). The std::string
        // makes this compare text and not pointers.
        const Case& c = *std::find_if(all.begin(), all.end(), [&](const Case& x) { return x.name == std::string(name); });
        auto blocks = deflate::read_blocks(deflate::serial_level6(c.input));
        ASSERT_TRUE(blocks.has_value());
        const bool empty_last = name == std::string("empty last block");
        // Level 6 holds a literal back to see whether a longer match follows. A final literal is
        // therefore added after the main loop and goes into the closing block, while a final match
        // fills the block inside the loop and leaves an empty one to close the stream.
        ASSERT_EQ(blocks->size(), empty_last ? 4u : 3u);
        EXPECT_EQ(blocks->back().symbols.size(), empty_last ? 0u : 32767u);
    }
}

// Where zlib would store a block the writer says so rather than guess.
TEST(ParallelDeflate, BlockWriterRefusesWhatZlibWouldStore) {
    const std::string noise = random_bytes(32767, 8);
    deflate::Block b;
    b.type = 2;
    b.last = true;
    b.stored_bytes = noise.size();
    // A distance of 0 marks the symbol as a literal.
    for (char ch : noise) b.symbols.push_back({0, uint8_t(ch)});
    EXPECT_FALSE(deflate::encode_blocks({b}).has_value());
    const std::string text = words(32767, 8);
    // Type, last flag and stored_bytes carry over, since the text is also 32767 bytes long.
    b.symbols.clear();
    for (char ch : text) b.symbols.push_back({0, uint8_t(ch)});
    EXPECT_TRUE(deflate::encode_blocks({b}).has_value());  // all literals, but text: coded
}

TEST(ParallelDeflate, ReadBlocksRefusesDamagedStreams) {
    const std::string good = deflate::serial_level6(words(50'000, 9));
    ASSERT_TRUE(deflate::read_blocks(good).has_value());
    EXPECT_FALSE(deflate::read_blocks(good.substr(0, good.size() / 2)).has_value());
    EXPECT_FALSE(deflate::read_blocks(good + "x").has_value());
    EXPECT_FALSE(deflate::read_blocks("").has_value());
    // 0x07 is binary 111: the low bit marks the last block and the next two give type 3, which
    // deflate reserves.
    EXPECT_FALSE(deflate::read_blocks(std::string("\x07", 1)).has_value());  // block type 3
}

using test::OnlyCpus;

// The pool follows the CPUs the process may use: on one it takes the one-thread road at once.
TEST(ParallelDeflate, TheThreadsAreTheCpusTheProcessMayUse) {
    // The options are left at their defaults below, so the thread count comes from the CPUs
    // allowed.
    const std::string input = words(2'000'000, 11);
    {
        const OnlyCpus only(1);
        EXPECT_EQ(usable_cpus(), 1u);
        EXPECT_EQ(deflate::parallel_level6(input).road, Road::too_small);
    }
    // The inner scope above has ended and restored the affinity, so this sees the real count; a
    // machine with one CPU skips the part.
    if (usable_cpus() >= 2) {
        const OnlyCpus only(2);
        EXPECT_EQ(usable_cpus(), 2u);
        const deflate::Result r = deflate::parallel_level6(input);
        EXPECT_EQ(r.road, Road::parallel);
        EXPECT_TRUE(r.bytes == deflate::serial_level6(input));
    }
}

// A quota in either cgroup version bounds the CPUs, rounded up; none when it is unset or unreadable.
TEST(ParallelDeflate, CgroupQuotasGiveWholeCpus) {
    // Each line is quota then period: 150000 / 100000 is 1.5 and gives 2, and half a CPU gives 1.
    // A period of 0 gives none.
    const std::pair<const char*, std::optional<unsigned>> v2[] = {
        {"max 100000\n", std::nullopt}, {"100000 100000\n", 1u}, {"50000 100000", 1u}, {"150000 100000\n", 2u},
        {"800000 100000", 8u},          {"", std::nullopt},       {"abc", std::nullopt}, {"-1 100000", std::nullopt},
        {"100000 0", std::nullopt},
    };
    for (const auto& [line, want] : v2) EXPECT_EQ(cpus_of_cpu_max(line), want) << line;
    const std::tuple<const char*, const char*, std::optional<unsigned>> v1[] = {
        {"-1\n", "100000\n", std::nullopt}, {"200000\n", "100000\n", 2u}, {"25000", "100000", 1u},
        {"x", "100000", std::nullopt},
    };
    for (const auto& [quota, period, want] : v1) EXPECT_EQ(cpus_of_cfs(quota, period), want) << quota;
    EXPECT_GE(usable_cpus(), 1u);
}

// Pictures skip the parallel attempt: by name, or when zlib stores the first block of the bytes.
TEST(ParallelDeflate, PicturesAreKnownByNameOrByTheirFirstBlock) {
    const std::pair<const char*, bool> names[] = {
        {"word/media/image1.png", true}, {"word/media/image1.JPEG", true}, {"a.jpg", true},
        {"word/media/x.gif", true},      {"word/media/x.bmp", false},     {"word/media/x.tiff", false},
        {"word/document.xml", false},    {"png", false},                  {"word/media/x.png.xml", false},
    };
    for (const auto& [name, want] : names) EXPECT_EQ(deflate::compressed_picture_name(name), want) << name;
    EXPECT_TRUE(deflate::stores_first_block(random_bytes(2'000'000, 12)));
    // The first block holds at most 32767 symbols, nearly all literals in noise, so it ends well
    // within the 70,000 random bytes and the text after them has no say.
    EXPECT_TRUE(deflate::stores_first_block(random_bytes(70'000, 12) + words(2'000'000, 12)));
    EXPECT_FALSE(deflate::stores_first_block(words(2'000'000, 13)));
    EXPECT_FALSE(deflate::stores_first_block(""));
    deflate::Options o;
    // Set explicitly so that a machine with one CPU does not answer too_small before the bytes are
    // looked at.
    o.threads = 4;
    EXPECT_EQ(deflate::parallel_level6(random_bytes(2'000'000, 14), o).road, Road::stored);
}

// Archives with big entries are the bytes the one-thread road writes.
TEST(ParallelDeflate, ZipWriterWritesTheSameArchive) {
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"small.xml", words(5000, 1)},
        {"big.xml", words(3'000'000, 2)},
        {"at the threshold.xml", words(size_t{1} << 20, 3)},
        {"noise.bin", random_bytes(1'500'000, 4)},
        {"runs.bin", std::string(2'000'000, 'z')},
        {"empty", ""},
        // Pictures: known by name, or by zlib storing their first bytes; a BMP deflates well.
        {"word/media/image1.jpeg", random_bytes(1'200'000, 5)},
        {"word/media/image2.PNG", random_bytes(1'100'000, 6)},
        {"word/media/image3.tif", random_bytes(1'300'000, 7)},
        {"word/media/image4.bmp", words(1'400'000, 8)},
        {"word/media/image5.png", words(1'100'000, 9)},
    };
    auto archive = [&](ZipWriter zip) {
        for (const auto& [name, bytes] : entries) EXPECT_TRUE(zip.add(name, bytes).has_value());
        auto out = zip.finish();
        EXPECT_TRUE(out.has_value());
        return out.value_or("");
    };
    // No entry can reach a threshold of SIZE_MAX, so this archive is the one-thread reference.
    const std::string serial = archive(ZipWriter(SIZE_MAX));
    std::string parallel;
    // On every CPU the process has, and on one.
    for (unsigned cpus : {0u, 1u}) {
        SCOPED_TRACE(cpus ? "one CPU" : "every CPU");
        // A count of 0 leaves the affinity as it was.
        const OnlyCpus only(cpus);
        parallel = archive(ZipWriter());
        EXPECT_TRUE(parallel == serial);
        // The comparison above prints no detail, so the sizes give a first hint when it fails.
        EXPECT_EQ(parallel.size(), serial.size());
    }
    auto zip = ZipReader::open(std::string_view(parallel));
    ASSERT_TRUE(zip.has_value());
    for (const auto& [name, bytes] : entries) {
        auto i = zip->find(name);
        ASSERT_TRUE(i.has_value());
        // A failed read becomes "?", which no entry holds; an empty string would let the entry
        // named "empty" pass.
        EXPECT_TRUE(zip->read(*i).value_or("?") == bytes) << name;
    }
}

}  // namespace
