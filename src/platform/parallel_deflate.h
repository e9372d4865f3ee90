#pragma once
// Raw Deflate that is byte for byte the stream zlib writes at level 6 with a 32 KB window and
// memory level 9 (the settings the archive writer has always used), made on several threads.
//
// zlib itself parses each segment (the segment after the first is primed with the 32 KB before
// it), the raw output of each is read back into symbols, the symbol streams are joined where two
// segments' parses provably agree, and the joined stream is cut into blocks and encoded exactly
// as zlib's one stream would be. Whenever that cannot be shown to give zlib's bytes the result
// says so, and the caller compresses the old way.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::deflate {

// One Deflate symbol: a literal byte (distance 0) or a match of `length` 3..258 bytes back
// `distance` 1..32768 bytes.
struct Symbol {
    uint16_t distance = 0;
    uint16_t value = 0;  // the byte of a literal, the length of a match
    friend bool operator==(const Symbol&, const Symbol&) = default;
};

struct Block {
    int type = 0;  // 0 stored, 1 fixed codes, 2 dynamic codes
    bool last = false;
    std::vector<Symbol> symbols;  // empty for a stored block
    uint64_t stored_bytes = 0;     // the bytes the block stands for
};

// Reads a raw Deflate stream into its blocks; nothing when the stream is damaged or has bytes
// after its last block.
std::optional<std::vector<Block>> read_blocks(std::string_view raw);

// Encodes blocks as zlib's block writer does, choosing fixed or dynamic codes by its rule. The
// block's type is chosen anew, not taken from `Block::type`. Nothing when one of them is a
// stored block (its symbols are not known) or zlib would have chosen to store one.
std::optional<std::string> encode_blocks(const std::vector<Block>& blocks);

// zlib in one stream, fed in one piece: the reference the parallel road must equal.
std::string serial_level6(std::string_view input);

// Why the parallel road was not taken for an input.
enum class Road {
    parallel,     // the result holds the bytes
    too_small,    // under the size that pays, or too short to split
    stored,       // a block zlib might store: its symbols are not known
    no_join,      // two segments' parses did not meet before the end of the overlap
    failed,       // zlib failed, or our reading of its output did
};

struct Options {
    size_t min_size = size_t{1} << 20;  // smaller inputs go the old way
    size_t segment = 0;                 // bytes per segment, a multiple of 32768; 0 picks one
    size_t overlap = 32768;             // bytes each segment's parse runs into the next
    unsigned threads = 0;               // 0: the CPUs the process may use, at most 8
    bool probe = true;                  // first ask whether zlib stores the input's first bytes
};

struct Result {
    Road road = Road::failed;
    std::string bytes;  // raw Deflate, set when road is parallel
    uint32_t crc = 0;   // CRC-32 of the input, set when road is parallel
};

Result parallel_level6(std::string_view input, const Options& options = {});

// Whether zlib stores a block of the input's first kProbeBytes: bytes already compressed (a
// picture), which the parallel road would deflate on every thread only to find them stored.
inline constexpr size_t kProbeBytes = 64 * 1024;
bool stores_first_block(std::string_view input);

// Names of entries that are compressed pictures, whose bytes zlib stores.
bool compressed_picture_name(std::string_view name);

}  // namespace quorvel::deflate
