/*
 * Compresses one large input to a raw deflate stream on several threads, following the choices
 * zlib makes at level 6, and computes its CRC-32 on the way. parallel_level6 cuts the input into
 * overlapping segments, lets zlib compress each, and reads the symbols back out of zlib's output.
 * Neighbouring symbol lists are joined where both parses have just finished a match at the same
 * position, then cut into blocks, Huffman-coded here and shifted together bit by bit. A stage that
 * cannot go on returns early with the reason in road, before bytes is set. The same block reader
 * and encoder also work alone through read_blocks and encode_blocks.
 */
#include "platform/parallel_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>
#include <stdexcept>
#include <thread>

#include "core/ascii.h"
#include "platform/usable_cpus.h"

namespace quorvel::deflate {
namespace {

// BitWriter::put appends a word by copying its memory, and deflate wants the lowest bits in the
// first byte.
static_assert(std::endian::native == std::endian::little, "the bit writer stores words little-endian");

// zlib's settings: level 6, 32 KB window, memory level 9 (so a block holds 32767 symbols).
constexpr int kLevel = 6;
constexpr int kWindowBits = 15;
constexpr int kMemLevel = 9;
constexpr size_t kWindow = size_t{1} << kWindowBits;
constexpr size_t kBlockSymbols = (size_t{1} << (kMemLevel + 6)) - 1;
// How far before the end of its input a segment's parse may be affected by that end: the
// lazy look one byte ahead, a match's 258 bytes and zlib's 262 bytes of needed look-ahead,
// with room to spare.
constexpr size_t kEndEffect = 600;

constexpr int kLiterals = 256;
constexpr int kEndBlock = 256;
constexpr int kLengthCodes = 29;
constexpr int kLitCodes = kLiterals + 1 + kLengthCodes;  // 286
constexpr int kDistCodes = 30;
constexpr int kBitLenCodes = 19;
// A tree over 286 leaves has 285 inner nodes, 571 in all, so 573 slots hold every node with slot 0
// of the heap left unused.
constexpr int kHeapSize = 2 * kLitCodes + 1;
constexpr int kMaxBits = 15;

// Indexed by length code, which is the symbol minus 257. Code 9 has base 13 and one extra bit, so
// it covers lengths 13 and 14.
constexpr std::array<uint8_t, kLengthCodes> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                            2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, kLengthCodes> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10,  11,  13,
                                                            15, 17, 19, 23, 27, 31, 35, 43,  51,  59,
                                                            67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, kBitLenCodes> kBitLenExtra = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                            0, 0, 0, 0, 0, 0, 2, 3, 7};
// The order in which the lengths of the bit length code are sent. Rarely used ones come last, so
// that encode_block can drop them when they are zero.
constexpr std::array<uint8_t, kBitLenCodes> kBitLenOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                            11, 4,  12, 3, 13, 2, 14, 1, 15};

// From code 4 on, each pair of codes shares a number of extra bits. Code 5 has one extra bit and
// base ((2 | 1) << 1) + 1 = 7, so it covers distances 7 and 8.
constexpr int dist_extra(int code) { return code < 4 ? 0 : code / 2 - 1; }
constexpr uint32_t dist_base(int code) {
    return code < 4 ? uint32_t(code) + 1 : ((2u | (uint32_t(code) & 1u)) << (code / 2 - 1)) + 1;
}
// The distance code of distance d (1..32768).
inline int dist_code(uint32_t d) {
    const uint32_t x = d - 1;
    if (x < 4) return int(x);
    // The code is twice the position of the top bit plus the bit below it. For d = 7, x is 6
    // (binary 110), top is 2 and the next bit is 1, which gives code 5.
    const int top = std::bit_width(x) - 1;
    return 2 * top + int((x >> (top - 1)) & 1u);
}

struct LengthTable {
    std::array<uint8_t, 259> code{};  // by length
    constexpr LengthTable() {
        for (int c = 0; c < kLengthCodes - 1; ++c)
            for (int n = 0; n < (1 << kLengthExtra[c]); ++n) code[kLengthBase[c] + n] = uint8_t(c);
        // Code 27 with its five extra bits also reaches 227 + 31 = 258, so the loop has filled
        // this entry. Length 258 has a code of its own without extra bits, which must win.
        code[258] = kLengthCodes - 1;
    }
};
constexpr LengthTable kLengthCode;

// Deflate sends a Huffman code from its top bit, while BitWriter fills from the lowest. Codes are
// kept reversed, so that one put sends them whole: 110 becomes 011.
inline uint32_t reverse_bits(uint32_t code, int len) {
    uint32_t r = 0;
    for (int i = 0; i < len; ++i, code >>= 1) r = (r << 1) | (code & 1u);
    return r;
}

// Canonical codes from lengths, bit-reversed for sending first bit first.
void make_codes(const int* len, int max_code, const uint16_t* bl_count, uint16_t* code) {
    std::array<uint32_t, kMaxBits + 1> next{};
    uint32_t c = 0;
    for (int bits = 1; bits <= kMaxBits; ++bits) {
        // bl_count[0] must be zero, or every code shifts. For symbols of lengths 2, 1, 3, 3 the
        // first codes are 0 at one bit, 10 at two and 110 at three, so the symbols get 10, 0, 110
        // and 111.
        c = (c + bl_count[bits - 1]) << 1;
        next[bits] = c;
    }
    for (int n = 0; n <= max_code; ++n) {
        if (len[n] == 0) continue;
        code[n] = uint16_t(reverse_bits(next[len[n]]++, len[n]));
    }
}

// The fixed code counts 288 literal and length symbols although the last two are not sent, because
// they take part in the numbering. With all 152 eight-bit codes the nine-bit ones start at (48 +
// 152) * 2 = 400; without those two they would start at 396.
struct FixedCodes {
    std::array<int, kLitCodes + 2> lit_len{};
    std::array<uint16_t, kLitCodes + 2> lit_code{};
    std::array<int, kDistCodes> dist_len{};
    std::array<uint16_t, kDistCodes> dist_code{};
    FixedCodes() {
        std::array<uint16_t, kMaxBits + 1> count{};
        for (int n = 0; n < kLitCodes + 2; ++n) {
            lit_len[n] = n < 144 ? 8 : n < 256 ? 9 : n < 280 ? 7 : 8;
            ++count[lit_len[n]];
        }
        make_codes(lit_len.data(), kLitCodes + 1, count.data(), lit_code.data());
        for (int n = 0; n < kDistCodes; ++n) {
            dist_len[n] = 5;
            dist_code[n] = uint16_t(reverse_bits(uint32_t(n), 5));
        }
    }
};
const FixedCodes& fixed_codes() {
    // Built on first use. Worker threads may get here together, and the language lets one of them
    // construct the static while the others wait.
    static const FixedCodes codes;
    return codes;
}

// ---- bits out ----------------------------------------------------------------------------------

struct BitWriter {
    std::string bytes;
    uint64_t acc = 0;
    int count = 0;  // bits in acc, under 32 between calls

    // value must have no bits at or above len. With at most 31 bits waiting, 32 more still fit in
    // acc. The longest real call is a distance: a 15-bit code with 13 extra bits.
    void put(uint64_t value, int len) {  // len <= 32
        acc |= value << count;
        count += len;
        if (count >= 32) {
            const auto word = uint32_t(acc);
            bytes.append(reinterpret_cast<const char*>(&word), 4);
            acc >>= 32;
            count -= 32;
        }
    }
    uint64_t bits() const { return uint64_t(bytes.size()) * 8 + uint64_t(count); }
    // The bits as bytes, the last one padded with zero bits.
    void flush_bytes() {
        while (count > 0) {
            bytes.push_back(char(acc & 0xffu));
            acc >>= 8;
            count -= 8;
        }
        // A last partial byte takes count below zero (5 - 8 = -3), so it is set back. bits() must
        // be read before this function, as it would count the padding afterwards.
        count = 0;
    }
    // zlib's bi_windup: pad to a byte with zero bits.
    std::string finish() && {
        while (count > 0) {
            bytes.push_back(char(acc & 0xffu));
            acc >>= 8;
            count -= 8;
        }
        count = 0;
        return std::move(bytes);
    }
};

// ---- Huffman trees as zlib builds them ------------------------------------------------------

struct TreeKind {
    int elems;
    int max_length;
    const uint8_t* extra;  // extra bits by code - extra_base, or null
    int extra_base;
    const int* fixed_len;  // lengths of the fixed code, or null (the bit length tree has none)
};

// Indices below the kind's elems are symbols, and inner nodes are numbered from there on. freq is
// filled by the caller; Builder::build sets the rest, max_code being the highest symbol that has a
// code.
struct Tree {
    std::array<uint32_t, kHeapSize> freq{};
    std::array<int, kHeapSize> dad{};
    std::array<int, kHeapSize + 1> len{};  // one past for the guard of the tree scan
    std::array<uint16_t, kHeapSize> code{};
    int max_code = -1;
};

// heap holds two things at once: a min-heap in 1..heap_len, and from heap_max up the nodes already
// taken out, rarest at the end. opt_len and static_len add up over several build calls, so one
// Builder serves exactly one block.
struct Builder {
    std::array<int, kHeapSize + 1> heap{};
    std::array<uint8_t, kHeapSize> depth{};
    std::array<uint16_t, kMaxBits + 1> bl_count{};
    int heap_len = 0;
    int heap_max = 0;
    uint64_t opt_len = 0;
    uint64_t static_len = 0;

    bool smaller(const Tree& t, int n, int m) const {
        // Ties go to the shallower node, and to n when the depths match too. Another rule would
        // give codes that are just as valid but different from zlib's.
        return t.freq[n] < t.freq[m] || (t.freq[n] == t.freq[m] && depth[n] <= depth[m]);
    }
    void down_heap(const Tree& t, int k) {
        const int v = heap[k];
        int j = k << 1;
        while (j <= heap_len) {
            if (j < heap_len && smaller(t, heap[j + 1], heap[j])) ++j;
            if (smaller(t, v, heap[j])) break;
            heap[k] = heap[j];
            k = j;
            j <<= 1;
        }
        heap[k] = v;
    }

    void bit_lengths(Tree& t, const TreeKind& kind) {
        bl_count.fill(0);
        int overflow = 0;
        t.len[heap[heap_max]] = 0;
        int h = heap_max + 1;
        // Nodes were laid down from the end in order of rising frequency, so going up from the
        // root meets a parent before its children and its length is known.
        for (; h < kHeapSize; ++h) {
            const int n = heap[h];
            int bits = t.len[t.dad[n]] + 1;
            // The clamp leaves too many codes at the longest length for a valid code. Inner nodes
            // are counted in overflow as well, while bl_count holds symbols only.
            if (bits > kind.max_length) bits = kind.max_length, ++overflow;
            t.len[n] = bits;
            if (n > t.max_code) continue;
            ++bl_count[bits];
            const int xbits = kind.extra && n >= kind.extra_base ? kind.extra[n - kind.extra_base] : 0;
            const uint64_t f = t.freq[n];
            opt_len += f * uint64_t(bits + xbits);
            if (kind.fixed_len) static_len += f * uint64_t(kind.fixed_len[n] + xbits);
        }
        if (overflow == 0) return;
        do {
            int bits = kind.max_length - 1;
            while (bl_count[bits] == 0) --bits;
            // One code moves down from the deepest level that has any above the limit, and an
            // overlong one becomes its sibling. With limit 7 and bits 6, level 6 loses one code
            // and level 7 gains one net: the number of codes stays and 1/128 of the code space is
            // freed.
            --bl_count[bits];
            bl_count[bits + 1] += 2;
            --bl_count[kind.max_length];
            overflow -= 2;
        } while (overflow > 0);
        // h is still one past the end of the heap, so symbols are met from the rarest up and the
        // longest lengths go to them first. Inner nodes are skipped without using up a length.
        for (int bits = kind.max_length; bits != 0; --bits) {
            int n = bl_count[bits];
            while (n != 0) {
                const int m = heap[--h];
                if (m > t.max_code) continue;
                if (t.len[m] != bits) {
                    // The difference may be negative. The unsigned arithmetic wraps, and the sum
                    // still comes out right.
                    opt_len += (uint64_t(bits) - uint64_t(t.len[m])) * t.freq[m];
                    t.len[m] = bits;
                }
                --n;
            }
        }
    }

    void build(Tree& t, const TreeKind& kind) {
        heap_len = 0;
        heap_max = kHeapSize;
        int max_code = -1;
        for (int n = 0; n < kind.elems; ++n) {
            if (t.freq[n] != 0) {
                heap[++heap_len] = max_code = n;
                depth[n] = 0;
            } else {
                t.len[n] = 0;
            }
        }
        // At least two codes, so that every code sends at least one bit.
        while (heap_len < 2) {
            // A block without matches has no distance code in use, so codes 0 and 1 are forced, at
            // one bit each. With code 5 alone, code 0 joins it.
            const int node = heap[++heap_len] = (max_code < 2 ? ++max_code : 0);
            t.freq[node] = 1;
            depth[node] = 0;
            // bit_lengths will charge one bit for the forced code at frequency 1, but it is not
            // sent, so the cost is taken off in advance, here and in static_len.
            --opt_len;
            if (kind.fixed_len) static_len -= uint64_t(kind.fixed_len[node]);
        }
        t.max_code = max_code;
        // Only the first half of the heap has children, so sifting those entries down orders the
        // whole.
        for (int n = heap_len / 2; n >= 1; --n) down_heap(t, n);
        int node = kind.elems;
        do {
            const int n = heap[1];
            heap[1] = heap[heap_len--];
            down_heap(t, 1);
            const int m = heap[1];
            // The two rarest nodes leave the heap for the sorted end of the array, and their
            // parent takes the free place at the top. Each round shrinks the heap by one, until
            // only the root is left.
            heap[--heap_max] = n;
            heap[--heap_max] = m;
            t.freq[node] = t.freq[n] + t.freq[m];
            depth[node] = uint8_t(std::max(depth[n], depth[m]) + 1);
            t.dad[n] = t.dad[m] = node;
            heap[1] = node++;
            down_heap(t, 1);
        } while (heap_len >= 2);
        heap[--heap_max] = heap[1];
        bit_lengths(t, kind);
        make_codes(t.len.data(), max_code, bl_count.data(), t.code.data());
    }
};

// Visits the run-length form of a tree's lengths as zlib sends it: (code, extra bits, extra).
template <typename Emit>
void walk_lengths(Tree& t, int max_code, Emit&& emit) {
    int prevlen = -1;
    int nextlen = t.len[0];
    int count = 0;
    int max_count = 7, min_count = 4;
    if (nextlen == 0) max_count = 138, min_count = 3;
    // No real length equals the guard, so the last run ends at max_code and does not go on into
    // the slots behind it.
    t.len[max_code + 1] = 0xffff;  // guard
    for (int n = 0; n <= max_code; ++n) {
        const int curlen = nextlen;
        nextlen = t.len[n + 1];
        // A run ends when the length changes or the count reaches what one code can hold. Nine 8s
        // after another value go out as 8, then code 16 for six repeats, then 8 and 8, since the
        // two left over are below min_count.
        if (++count < max_count && curlen == nextlen) continue;
        if (count < min_count) {
            do emit(curlen, 0, 0); while (--count != 0);
        } else if (curlen != 0) {
            // Code 16 repeats the length sent before it, so a new length is sent once by itself
            // first. min_count is 4 in that case, which leaves at least three for the repeat.
            if (curlen != prevlen) {
                emit(curlen, 0, 0);
                --count;
            }
            emit(16, count - 3, 2);
        } else if (count <= 10) {
            emit(17, count - 3, 3);
        } else {
            emit(18, count - 11, 7);
        }
        count = 0;
        prevlen = curlen;
        if (nextlen == 0) {
            max_count = 138, min_count = 3;
        } else if (curlen == nextlen) {
            max_count = 6, min_count = 3;
        } else {
            max_count = 7, min_count = 4;
        }
    }
}

using Spans = std::vector<std::span<const Symbol>>;

inline void send_symbols(BitWriter& out, const Spans& spans, const uint16_t* lcode, const int* llen,
                         const uint16_t* dcode, const int* dlen) {
    for (const auto& span : spans) {
        for (const Symbol& s : span) {
            if (s.distance == 0) {
                out.put(lcode[s.value], llen[s.value]);
                continue;
            }
            const int lc = kLengthCode.code[s.value];
            const int sym = lc + kLiterals + 1;
            uint64_t bits = lcode[sym];
            int n = llen[sym];
            if (kLengthExtra[lc]) {
                // Extra bits follow the code in the stream, so they are placed above it. Length 14
                // is symbol 266 with the one extra bit 14 - 13 = 1.
                bits |= uint64_t(s.value - kLengthBase[lc]) << n;
                n += kLengthExtra[lc];
            }
            out.put(bits, n);
            const int dc = dist_code(s.distance);
            bits = dcode[dc];
            n = dlen[dc];
            if (dist_extra(dc)) {
                bits |= uint64_t(s.distance - dist_base(dc)) << n;
                n += dist_extra(dc);
            }
            out.put(bits, n);
        }
    }
    // The end symbol is not in the spans. It closes every block here, and encode_block counts it
    // separately.
    out.put(lcode[kEndBlock], llen[kEndBlock]);
}

// One block as zlib's block writer sends it; false when zlib would store it.
bool encode_block(BitWriter& out, const Spans& spans, uint64_t stored_len, bool last) {
    static const TreeKind lit_kind{kLitCodes, kMaxBits, kLengthExtra.data(), kLiterals + 1,
                                   fixed_codes().lit_len.data()};
    static const TreeKind dist_kind{kDistCodes, kMaxBits, nullptr, 0, fixed_codes().dist_len.data()};
    static const TreeKind bl_kind{kBitLenCodes, 7, kBitLenExtra.data(), 0, nullptr};
    static const std::array<uint8_t, kDistCodes> dist_extra_table = [] {
        std::array<uint8_t, kDistCodes> t{};
        for (int c = 0; c < kDistCodes; ++c) t[c] = uint8_t(dist_extra(c));
        return t;
    }();
    TreeKind dist_k = dist_kind;
    dist_k.extra = dist_extra_table.data();

    Tree lit, dist, bl;
    for (const auto& span : spans) {
        for (const Symbol& s : span) {
            if (s.distance == 0) {
                ++lit.freq[s.value];
            } else {
                ++lit.freq[kLengthCode.code[s.value] + kLiterals + 1];
                ++dist.freq[dist_code(s.distance)];
            }
        }
    }
    // Counted once for the symbol send_symbols adds. It also keeps lit.max_code at 256 or more, so
    // that lcodes - 257 below cannot go negative.
    lit.freq[kEndBlock] = 1;
    Builder b;
    b.build(lit, lit_kind);
    b.build(dist, dist_k);
    // The bit length code is built from the run-length form of the other two trees, so those must
    // be finished first. The same walk is repeated below for sending and has to visit the same
    // ranges.
    walk_lengths(lit, lit.max_code, [&](int c, int, int) { ++bl.freq[c]; });
    walk_lengths(dist, dist.max_code, [&](int c, int, int) { ++bl.freq[c]; });
    b.build(bl, bl_kind);
    // Trailing zero lengths in sending order are left out, but at least four are sent, as the
    // 4-bit count holds the number minus 4.
    int max_blindex = kBitLenCodes - 1;
    for (; max_blindex >= 3; --max_blindex)
        if (bl.len[kBitLenOrder[max_blindex]] != 0) break;
    // The cost of the table header: three bits for each length sent, and 14 for the three counts.
    b.opt_len += 3 * (uint64_t(max_blindex) + 1) + 5 + 5 + 4;

    // Three bits of block header, rounded up to bytes: 100 bits become 110 >> 3 = 13. The choice
    // compares whole bytes, so a gain of a few bits may not show, and a tie goes to the fixed
    // code.
    uint64_t opt_lenb = (b.opt_len + 3 + 7) >> 3;
    const uint64_t static_lenb = (b.static_len + 3 + 7) >> 3;
    if (static_lenb <= opt_lenb) opt_lenb = static_lenb;
    // A stored block costs four bytes for its length and the complement. This return comes before
    // the first put, so out is untouched when the answer is false.
    if (stored_len + 4 <= opt_lenb) return false;
    // opt_lenb has become the smaller of the two, so equality means that the fixed code was
    // chosen.
    if (static_lenb == opt_lenb) {
        const FixedCodes& f = fixed_codes();
        // The lowest bit marks the last block and the two above it give the type: 3 for a last
        // block with the fixed code, 5 for a last one with its own.
        out.put((1u << 1) + (last ? 1u : 0u), 3);
        send_symbols(out, spans, f.lit_code.data(), f.lit_len.data(), f.dist_code.data(), f.dist_len.data());
        return true;
    }
    out.put((2u << 1) + (last ? 1u : 0u), 3);
    const int lcodes = lit.max_code + 1, dcodes = dist.max_code + 1, blcodes = max_blindex + 1;
    out.put(uint32_t(lcodes - 257), 5);
    out.put(uint32_t(dcodes - 1), 5);
    out.put(uint32_t(blcodes - 4), 4);
    for (int rank = 0; rank < blcodes; ++rank) out.put(uint32_t(bl.len[kBitLenOrder[rank]]), 3);
    auto send = [&](int c, int extra, int extra_bits) {
        out.put(bl.code[c], bl.len[c]);
        if (extra_bits) out.put(uint32_t(extra), extra_bits);
    };
    walk_lengths(lit, lcodes - 1, send);
    walk_lengths(dist, dcodes - 1, send);
    send_symbols(out, spans, lit.code.data(), lit.len.data(), dist.code.data(), dist.len.data());
    return true;
}

// ---- bits in ----------------------------------------------------------------------------------

struct BitReader {
    const uint8_t* p;
    const uint8_t* end;
    uint64_t buf = 0;
    int count = 0;
    size_t past_end = 0;  // zero bytes read beyond the data

    BitReader(std::string_view data)
        : p(reinterpret_cast<const uint8_t*>(data.data())), end(p + data.size()) {}
    void refill() {
        // Takes whole bytes while eight more bits fit into buf. Beyond the data it supplies zeros
        // and counts them, which is how left() can turn negative.
        while (count <= 56) {
            uint64_t byte = 0;
            if (p < end) byte = *p++;
            else ++past_end;
            buf |= byte << count;
            count += 8;
        }
    }
    uint32_t take(int n) {
        if (count < n) refill();
        const auto v = uint32_t(buf & ((uint64_t{1} << n) - 1));
        buf >>= n;
        count -= n;
        return v;
    }
    // Bits of the data not yet consumed; negative when the reader ran past the end.
    int64_t left() const { return int64_t(end - p) * 8 + count - int64_t(past_end) * 8; }
};

struct Decoder {
    // One flat table: a lookup takes the next max_len bits and ignores those beyond the code's own
    // length.
    std::vector<uint16_t> table;  // by the next max_len bits: symbol << 4 | length
    int max_len = 0;

    bool build(const int* lens, int n) {
        std::array<int, kMaxBits + 1> count{};
        for (int i = 0; i < n; ++i) ++count[lens[i]];
        // Symbols of length zero have no code and must not enter the sums below.
        count[0] = 0;
        max_len = 0;
        for (int b = 1; b <= kMaxBits; ++b)
            if (count[b]) max_len = b;
        if (max_len == 0) return false;
        // Only complete codes: zlib writes no other.
        int64_t room = 1;
        for (int b = 1; b <= kMaxBits; ++b) {
            // room is the number of codes still free at this length. Lengths 1, 2, 2 give 2 - 1 =
            // 1, then 2 - 2 = 0, which is complete. Below zero there are too many codes, and above
            // zero at the end some bit patterns would mean nothing.
            room = (room << 1) - count[b];
            if (room < 0) return false;
        }
        if (room != 0) return false;
        std::array<uint32_t, kMaxBits + 1> next{};
        uint32_t c = 0;
        for (int b = 1; b <= kMaxBits; ++b) {
            c = (c + uint32_t(count[b - 1])) << 1;
            next[b] = c;
        }
        table.assign(size_t{1} << max_len, 0);
        for (int s = 0; s < n; ++s) {
            const int len = lens[s];
            if (!len) continue;
            const uint32_t r = reverse_bits(next[len]++, len);
            // Fills every index whose low len bits are the code. In a 3-bit table the reversed
            // 2-bit code 01 takes entries 1 and 5.
            for (uint32_t i = r; i < table.size(); i += 1u << len) table[i] = uint16_t(s << 4 | len);
        }
        return true;
    }
    int decode(BitReader& in) const {
        if (in.count < max_len) in.refill();
        const uint16_t e = table[in.buf & ((uint64_t{1} << max_len) - 1)];
        // Since the code is complete, no table entry is left empty and each decode uses up at
        // least one bit.
        in.buf >>= (e & 15);
        in.count -= (e & 15);
        return e >> 4;
    }
};

bool read_dynamic_tables(BitReader& in, Decoder& lit, Decoder& dist) {
    const int hlit = int(in.take(5)) + 257;
    const int hdist = int(in.take(5)) + 1;
    const int hclen = int(in.take(4)) + 4;
    if (hlit > kLitCodes || hdist > kDistCodes) return false;
    std::array<int, kBitLenCodes> bl{};
    for (int i = 0; i < hclen; ++i) bl[kBitLenOrder[i]] = int(in.take(3));
    Decoder bld;
    if (!bld.build(bl.data(), kBitLenCodes)) return false;
    // Both sets of lengths share one array, because the format lets a repeat run from the literal
    // lengths into the distance lengths.
    std::array<int, kLitCodes + kDistCodes> lens{};
    int n = 0;
    while (n < hlit + hdist) {
        const int sym = bld.decode(in);
        if (sym < 16) {
            lens[n++] = sym;
            continue;
        }
        int repeat = 0, value = 0;
        if (sym == 16) {
            // Code 16 repeats the previous length, and at the start there is none.
            if (n == 0) return false;
            value = lens[n - 1];
            repeat = 3 + int(in.take(2));
        } else if (sym == 17) {
            repeat = 3 + int(in.take(3));
        } else {
            repeat = 11 + int(in.take(7));
        }
        if (n + repeat > hlit + hdist) return false;
        while (repeat--) lens[n++] = value;
    }
    if (lens[kEndBlock] == 0) return false;
    return lit.build(lens.data(), hlit) && dist.build(lens.data() + hlit, hdist);
}

bool read_symbols(BitReader& in, const Decoder& lit, const Decoder& dist, Block& block) {
    for (;;) {
        // 48 bits cover the longest match: a 15-bit code and 5 extra bits for the length, then 15
        // and 13 for the distance.
        if (in.count < 48) in.refill();
        const int sym = lit.decode(in);
        if (sym < kLiterals) {
            // Distance 0 marks a literal, whose value is the byte itself; for a match, value is
            // the length. symbol_bytes and the encoder depend on this.
            block.symbols.push_back({0, uint16_t(sym)});
            ++block.stored_bytes;
            continue;
        }
        if (sym == kEndBlock) return in.left() >= 0;
        const int lc = sym - kLiterals - 1;
        // The fixed code also has symbols 286 and 287, which stand for no length and are refused.
        // The same holds for distance codes 30 and 31 below.
        if (lc >= kLengthCodes) return false;
        const uint32_t length = kLengthBase[lc] + (kLengthExtra[lc] ? in.take(kLengthExtra[lc]) : 0);
        const int dc = dist.decode(in);
        if (dc >= kDistCodes) return false;
        const uint32_t distance = dist_base(dc) + (dist_extra(dc) ? in.take(dist_extra(dc)) : 0);
        if (distance > kWindow || in.left() < 0) return false;
        block.symbols.push_back({uint16_t(distance), uint16_t(length)});
        block.stored_bytes += length;
    }
}

// ---- the parallel road --------------------------------------------------------------------------

uint64_t symbol_bytes(const Symbol& s) { return s.distance ? s.value : 1; }

// A segment is parsed past its boundary up to end, so that its parse and the next one cover a
// common stretch in which find_join can look for a meeting point.
struct Segment {
    size_t begin = 0;     // where its parse starts
    size_t end = 0;       // where its input ends (into the next segment by the overlap)
    size_t boundary = 0;  // where the next segment starts
    std::vector<Symbol> symbols;
    size_t tail = 0;      // the first symbol that reaches the boundary
    uint64_t tail_at = 0;  // where it starts
    Road road = Road::parallel;
    uint32_t crc = 0;  // of [begin, boundary)
};

// Compresses the segment with zlib only to learn its choices: the output is read back into symbols
// and then dropped. Whatever goes wrong is left in seg.road for the caller.
void parse_segment(std::string_view input, Segment& seg) {
    const auto* data = reinterpret_cast<const Bytef*>(input.data());
    // Covers the input only up to the boundary, without the overlap, so that the checksums of all
    // segments tile the input and can be combined.
    seg.crc = uint32_t(crc32_z(crc32_z(0, nullptr, 0), data + seg.begin, seg.boundary - seg.begin));
    z_stream z{};
    // The negative window size asks zlib for raw deflate, without header or checksum.
    if (deflateInit2(&z, kLevel, Z_DEFLATED, -kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
        seg.road = Road::failed;
        return;
    }
    bool ok = true;
    // The 32 KB before the segment serve as history, so that matches can reach back across its
    // start. The starts after the first lie at least two windows into the input, so those bytes
    // exist.
    if (seg.begin > 0) ok = deflateSetDictionary(&z, data + seg.begin - kWindow, uInt(kWindow)) == Z_OK;
    const size_t length = seg.end - seg.begin;
    std::string out(deflateBound(&z, uLong(length)), '\0');
    if (ok) {
        z.next_in = const_cast<Bytef*>(data + seg.begin);
        z.avail_in = uInt(length);
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        // deflateBound has sized out for the whole result, so a single call must finish the
        // stream.
        ok = ::deflate(&z, Z_FINISH) == Z_STREAM_END;
        out.resize(z.total_out);
    }
    deflateEnd(&z);
    if (!ok) {
        seg.road = Road::failed;
        return;
    }
    auto blocks = read_blocks(out);
    if (!blocks) {
        seg.road = Road::failed;
        return;
    }
    size_t total = 0;
    uint64_t bytes = 0;
    for (const Block& b : *blocks) {
        // A stored block gives no symbols to join or encode again, so one with content ends the
        // parallel road.
        if (b.type == 0 && b.stored_bytes > 0) {
            seg.road = Road::stored;
            return;
        }
        total += b.symbols.size();
        bytes += b.stored_bytes;
    }
    // The symbols must stand for exactly the bytes that went in, since every later position is
    // summed from them.
    if (bytes != length) {
        seg.road = Road::failed;
        return;
    }
    seg.symbols.reserve(total);
    for (const Block& b : *blocks) seg.symbols.insert(seg.symbols.end(), b.symbols.begin(), b.symbols.end());
    uint64_t pos = seg.begin;
    size_t i = 0;
    while (i < seg.symbols.size() && pos + symbol_bytes(seg.symbols[i]) < seg.boundary) pos += symbol_bytes(seg.symbols[i++]);
    // The tail is the first symbol that ends at or after the boundary. With a boundary of 65536, a
    // match of 10 bytes at 65530 qualifies, as its end at 65540 may already be a joining point.
    seg.tail = i;
    seg.tail_at = pos;
}

// Right after a match zlib's parser holds no pending literal and no match in hand, the state a
// segment's parse starts in. So a position where both parses have just finished a match is a
// point from which they go on alike. Finds the first such position at or after `b`'s start and
// at least kEndEffect before `a`'s end; sets where `a` stops and `b` starts (symbol indices).
bool find_join(const Segment& a, size_t a_from, const Segment& b, size_t& a_to, size_t& b_from) {
    // Symbols near the end of a's input may be shaped by that end, so nothing behind this position
    // is used.
    const uint64_t limit = a.end - kEndEffect;
    size_t j = 0;
    uint64_t pb = b.begin;
    // The symbols before a's tail end before b starts, and a's own join with the segment before
    // it lies before them.
    if (a.tail < a_from) return false;
    uint64_t pos = a.tail_at;
    for (size_t i = a.tail; i < a.symbols.size() && pos < limit; ++i) {
        pos += symbol_bytes(a.symbols[i]);
        if (a.symbols[i].distance == 0 || pos < b.begin || pos > limit) continue;
        while (pb < pos && j < b.symbols.size()) pb += symbol_bytes(b.symbols[j++]);
        // Say b starts at 65536 and its first symbol is a match of 4, while a match in a also ends
        // at 65540. Then a is kept through that match and b is taken from its symbol 1. With j at
        // 0 b has only just started, which counts like a finished match.
        if (pb == pos && (j == 0 || b.symbols[j - 1].distance != 0)) {
            a_to = i + 1;
            b_from = j;
            return true;
        }
    }
    return false;
}

// Calls f(0) .. f(count - 1) on up to `threads` threads.
template <typename F>
void run_parallel(size_t count, unsigned threads, F&& f) {
    // With count 0 this falls to zero threads, and the plain loop below does nothing.
    threads = unsigned(std::min<size_t>(threads, count));
    if (threads <= 1) {
        for (size_t i = 0; i < count; ++i) f(i);
        return;
    }
    // The threads are joined when pool is destroyed, so f's work is complete on return. An
    // exception leaving f on one of them would end the process, which is why callers whose work
    // allocates catch inside f.
    std::vector<std::jthread> pool;
    pool.reserve(threads);
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            // Thread t takes t, t + threads and so on, so no index is shared and no lock is
            // needed.
            for (size_t i = t; i < count; i += threads) f(i);
        });
}

// Blocks written one after another with no padding between them, then padded to a byte as
// zlib ends its stream. Each block is shifted into place on its own thread; a byte two blocks
// share is written by the first and the second's bits are added after. `blocks` hold their
// bits as bytes (flush_bytes), `bits_of` says how many of them count.
std::string join_blocks(const std::vector<BitWriter>& blocks, const std::vector<uint64_t>& bits_of,
                        unsigned threads) {
    std::vector<uint64_t> at(blocks.size() + 1, 0);
    // at[b] is the bit where block b starts. If block 0 has 13 bits, block 1 starts in byte 1 with
    // a shift of 5.
    for (size_t b = 0; b < blocks.size(); ++b) at[b + 1] = at[b] + bits_of[b];
    std::string out((at.back() + 7) / 8, '\0');
    std::vector<uint8_t> shared(blocks.size(), 0);
    run_parallel(blocks.size(), threads, [&](size_t b) {
        const uint64_t bits = bits_of[b];
        const auto* src = reinterpret_cast<const uint8_t*>(blocks[b].bytes.data());
        const size_t n = blocks[b].bytes.size();
        const unsigned shift = unsigned(at[b] % 8);
        auto* dst = reinterpret_cast<uint8_t*>(out.data()) + at[b] / 8;
        // The bytes the block touches, counting a partly used first and last one: 10 bits at shift
        // 5 touch (5 + 10 + 7) / 8 = 2.
        const size_t span = size_t((shift + bits + 7) / 8);
        if (shift == 0) {
            std::memcpy(dst, src, span);
            return;
        }
        for (size_t d = 0; d < span; ++d) {
            // Each output byte takes the low bits of its own source byte and the bits that the
            // byte before pushed out at the top.
            const unsigned lo = d < n ? unsigned(src[d]) << shift : 0u;
            const unsigned hi = d > 0 ? unsigned(src[d - 1]) >> (8 - shift) : 0u;
            const auto v = uint8_t(lo | hi);
            // The previous block's thread may be writing this same byte, so the value is put aside
            // and added once all threads are done.
            if (d == 0) shared[b] = v;
            else dst[d] = v;
        }
    });
    for (size_t b = 0; b < blocks.size(); ++b)
        if (at[b] % 8) out[at[b] / 8] = char(uint8_t(out[at[b] / 8]) | shared[b]);
    return out;
}

}  // namespace

std::optional<std::vector<Block>> read_blocks(std::string_view raw) {
    std::vector<Block> blocks;
    BitReader in(raw);
    for (;;) {
        Block block;
        block.last = in.take(1) != 0;
        block.type = int(in.take(2));
        if (block.type == 0) {
            // refill loads whole bytes, so the count modulo 8 is what remains of the current one.
            in.take(in.count % 8);  // to a byte boundary
            const uint32_t len = in.take(16);
            const uint32_t nlen = in.take(16);
            if ((len ^ 0xffffu) != nlen) return std::nullopt;
            for (uint32_t i = 0; i < len; ++i) in.take(8);
            // Only the length of a stored block is kept. Its symbols stay empty, which is why
            // encode_blocks refuses this type.
            block.stored_bytes = len;
            if (in.left() < 0) return std::nullopt;
        } else if (block.type == 1) {
            Decoder lit, dist;
            const FixedCodes& f = fixed_codes();
            // All 32 five-bit distance codes are given, although two mean nothing, because
            // Decoder::build takes only complete codes.
            std::array<int, kDistCodes + 2> dlens{};
            dlens.fill(5);
            if (!lit.build(f.lit_len.data(), kLitCodes + 2) || !dist.build(dlens.data(), kDistCodes + 2) ||
                !read_symbols(in, lit, dist, block))
                return std::nullopt;
        } else if (block.type == 2) {
            Decoder lit, dist;
            if (!read_dynamic_tables(in, lit, dist) || !read_symbols(in, lit, dist, block)) return std::nullopt;
        } else {
            return std::nullopt;
        }
        const bool last = block.last;
        blocks.push_back(std::move(block));
        if (last) break;
    }
    // Only the padding of the last byte may follow.
    if (in.left() < 0 || in.left() >= 8) return std::nullopt;
    return blocks;
}

std::optional<std::string> encode_blocks(const std::vector<Block>& blocks) {
    BitWriter out;
    for (const Block& b : blocks) {
        if (b.type == 0) return std::nullopt;  // its symbols are not known
        // The symbols are coded afresh, with the choice between fixed and own code made again; a
        // block that comes out no smaller than stored ends the attempt.
        if (!encode_block(out, Spans{std::span<const Symbol>(b.symbols)}, b.stored_bytes, b.last))
            return std::nullopt;
    }
    return std::move(out).finish();
}

std::string serial_level6(std::string_view input) {
    z_stream z{};
    if (deflateInit2(&z, kLevel, Z_DEFLATED, -kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string out(deflateBound(&z, uLong(input.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    z.avail_in = uInt(input.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int ret = ::deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    // An empty string means failure. It cannot be mistaken for a result, as even empty input gives
    // a stream with one block.
    return ret == Z_STREAM_END ? out : std::string();
}

bool compressed_picture_name(std::string_view name) {
    const size_t dot = name.rfind('.');
    // The count includes the dot, so extensions of up to five characters go on to the list. A name
    // without a dot is not taken as a picture, even if it reads "png".
    if (dot == std::string_view::npos || name.size() - dot > 6) return false;
    const std::string ext = ascii_lower(name.substr(dot + 1));
    // Formats whose bytes are compressed already; BMP, TIFF and metafiles often deflate well.
    static constexpr std::string_view kCompressed[] = {"png", "jpg", "jpeg", "jpe", "jfif", "gif",
                                                       "webp", "wdp", "hdp", "emz", "wmz"};
    return std::find(std::begin(kCompressed), std::end(kCompressed), ext) != std::end(kCompressed);
}

bool stores_first_block(std::string_view input) {
    // Compresses only the start of the input, to find out cheaply whether zlib would store it.
    // Every block of that sample is looked at, not just the first.
    const std::string probe = serial_level6(input.substr(0, std::min(input.size(), kProbeBytes)));
    const auto blocks = read_blocks(probe);
    if (!blocks) return false;  // the parallel road finds out for itself
    for (const Block& b : *blocks)
        if (b.type == 0 && b.stored_bytes > 0) return true;
    return false;
}

Result parallel_level6(std::string_view input, const Options& options) {
    Result result;
    const size_t n = input.size();
    // On one CPU the segments would only take turns, and their joins cost more than they save.
    unsigned threads = options.threads ? options.threads : std::min(8u, usable_cpus());
    // zlib's input counter has 32 bits and each segment goes in with one call, so longer inputs
    // are turned away here.
    if (n < options.min_size || n > UINT32_MAX || threads < 2) {
        result.road = Road::too_small;
        return result;
    }
    if (options.probe && stores_first_block(input)) {
        result.road = Road::stored;
        return result;
    }
    // Twice kEndEffect at least, because find_join gives up the last kEndEffect bytes and needs
    // some overlap left to search.
    const size_t overlap = std::max(options.overlap, kEndEffect * 2);
    size_t seg = options.segment ? options.segment : (n + threads - 1) / threads;
    // Rounded up to whole windows, two at least. 10,000,000 bytes on 8 threads ask for 1,250,000
    // and get 39 windows, 1,277,952. Two windows also guarantee the full dictionary before every
    // later start.
    seg = std::max((seg + kWindow - 1) / kWindow * kWindow, 2 * kWindow);
    // Gives the next multiple of the window above the sum, so that a segment is always longer than
    // the overlap its neighbour reads into it.
    if (seg <= overlap + kEndEffect) seg = (overlap + kEndEffect + kWindow) / kWindow * kWindow;
    // The last segment is long enough that its parse slides the window, as the whole one does,
    // and longer than the overlap into it.
    size_t count = n / seg + 1;
    while (count > 1 && n - (count - 1) * seg < std::max(2 * kWindow, overlap + kEndEffect)) --count;
    if (count < 2) {
        result.road = Road::too_small;
        return result;
    }
    // A boundary where the two parses do not meet (inside a long run of one short pattern, where
    // both go on in matches of 258 bytes out of step) is dropped and the segments around it are
    // parsed again as one; once.
    std::vector<size_t> starts;
    for (size_t k = 0; k < count; ++k) starts.push_back(k * seg);
    std::vector<Segment> segs;
    std::vector<size_t> a_to, b_from;
    for (int round = 0;; ++round) {
        std::vector<Segment> next(starts.size());
        std::vector<size_t> todo;
        for (size_t k = 0; k < starts.size(); ++k) {
            Segment& s = next[k];
            s.begin = starts[k];
            s.boundary = k + 1 < starts.size() ? starts[k + 1] : n;
            s.end = k + 1 < starts.size() ? std::min(n, s.boundary + overlap) : n;
            // In the second round, segments with the same start and boundary are moved over with
            // their symbols. Dropping B from the starts 0, A, B, C leaves only the stretch from A
            // to C to parse again.
            auto old = std::find_if(segs.begin(), segs.end(), [&](const Segment& o) {
                return o.begin == s.begin && o.boundary == s.boundary;
            });
            if (old != segs.end()) s = std::move(*old);
            else todo.push_back(k);
        }
        segs = std::move(next);
        run_parallel(todo.size(), threads, [&](size_t t) {
            // This runs on a pool thread, so running out of memory has to be caught here and
            // turned into a road.
            try {
                parse_segment(input, segs[todo[t]]);
            } catch (const std::exception&) {  // out of memory: the old road may still manage
                segs[todo[t]].road = Road::failed;
            }
        });
        for (const Segment& s : segs) {
            if (s.road != Road::parallel) {
                result.road = s.road;
                return result;
            }
        }
        a_to.assign(segs.size(), 0);
        b_from.assign(segs.size(), 0);
        std::vector<size_t> apart;  // indices in starts of boundaries to drop
        for (size_t k = 0; k + 1 < segs.size(); ++k)
            if (!find_join(segs[k], k ? b_from[k - 1] : 0, segs[k + 1], a_to[k], b_from[k]))
                apart.push_back(k + 1);
        if (apart.empty()) break;
        // Erased from the back, so that the indices still to come stay valid.
        for (auto it = apart.rbegin(); it != apart.rend(); ++it) starts.erase(starts.begin() + ptrdiff_t(*it));
        // One more round is allowed. A second miss, or a single segment left over, means there is
        // nothing to gain from going on.
        if (round > 0 || starts.size() < 2) {
            result.road = Road::no_join;
            return result;
        }
    }

    // Join the parses: pieces[k] is the part of segment k's symbols that the whole parse has.
    const size_t parts = segs.size();
    Spans pieces(parts);
    for (size_t k = 0; k < parts; ++k) {
        const size_t from = k ? b_from[k - 1] : 0;
        const size_t to = k + 1 < parts ? a_to[k] : segs[k].symbols.size();
        // A segment's join with the next must not lie before its join with the previous one, or
        // the length below would wrap around.
        if (to < from) {
            result.road = Road::failed;
            return result;
        }
        pieces[k] = std::span<const Symbol>(segs[k].symbols).subspan(from, to - from);
    }

    // Cut into zlib's blocks: one is sent each time it holds kBlockSymbols, except when the
    // symbol that fills it is the literal of the input's last byte (zlib adds that one after
    // its loop without the test); then the last block, maybe empty.
    size_t total = 0;
    for (const auto& p : pieces) total += p.size();
    const bool ends_in_literal = pieces.back().empty() ? false : pieces.back().back().distance == 0;
    struct Cut {
        Spans spans;
        uint64_t bytes = 0;
        bool last = false;
    };
    std::vector<Cut> cuts;
    {
        size_t full = total / kBlockSymbols;
        // With 65534 symbols there are two full blocks and then an empty last one. If the final
        // symbol is a literal, the second full block is itself the last.
        if (full > 0 && total % kBlockSymbols == 0 && ends_in_literal) --full;
        cuts.resize(full + 1);
        size_t piece = 0, offset = 0;
        for (size_t c = 0; c <= full; ++c) {
            size_t want = c < full ? kBlockSymbols : total - full * kBlockSymbols;
            // While want is above zero some symbols are still to be handed out, so the search for
            // the next piece stops within the list.
            while (want > 0) {
                while (offset == pieces[piece].size()) ++piece, offset = 0;
                const size_t take = std::min(want, pieces[piece].size() - offset);
                // A block may run over several segments, so it is a list of views. They point into
                // segs, which must stay unchanged until the encoding is done.
                cuts[c].spans.push_back(pieces[piece].subspan(offset, take));
                offset += take;
                want -= take;
            }
        }
        cuts.back().last = true;
    }
    std::vector<BitWriter> encoded(cuts.size());
    // char and not bool, as vector<bool> packs neighbours into shared words that the threads would
    // overwrite for each other. 1 means zlib would store the block, 2 that an exception was
    // caught.
    std::vector<char> stored(cuts.size(), 0);
    std::vector<uint64_t> bits(cuts.size(), 0);
    run_parallel(cuts.size(), threads, [&](size_t c) {
        for (const auto& span : cuts[c].spans)
            for (const Symbol& s : span) cuts[c].bytes += symbol_bytes(s);
        try {
            encoded[c].bytes.reserve(cuts[c].bytes / 2);
            if (!encode_block(encoded[c], cuts[c].spans, cuts[c].bytes, cuts[c].last)) stored[c] = 1;
            // Taken before flush_bytes pads the last byte; join_blocks needs the true number of
            // bits to place the next block.
            bits[c] = encoded[c].bits();
            encoded[c].flush_bytes();
        } catch (const std::exception&) {
            stored[c] = 2;
        }
    });
    uint64_t covered = 0;
    for (const Cut& c : cuts) covered += c.bytes;
    // The symbols of all blocks together must stand for the input's length. A join that lost or
    // repeated bytes would show here.
    if (covered != n) {
        result.road = Road::failed;
        return result;
    }
    if (std::find(stored.begin(), stored.end(), 2) != stored.end()) {
        result.road = Road::failed;
        return result;
    }
    // One block that zlib would store is enough to give up the whole result, since encode_block
    // has written nothing for it.
    if (std::find(stored.begin(), stored.end(), 1) != stored.end()) {
        result.road = Road::stored;
        return result;
    }
    result.bytes = join_blocks(encoded, bits, threads);

    uint32_t crc = segs[0].crc;
    // Combining needs the length of the second part and the order of the input. The segments'
    // ranges follow on from one another without gap or overlap.
    for (size_t k = 1; k < segs.size(); ++k)
        crc = uint32_t(crc32_combine(crc, segs[k].crc, z_off_t(segs[k].boundary - segs[k].begin)));
    result.crc = crc;
    result.road = Road::parallel;
    return result;
}

}  // namespace quorvel::deflate
