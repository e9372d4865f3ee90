#pragma once
// Word and character counts of a document, kept per paragraph so an edit recounts only what
// changed.
#include <cstdint>

#include "doc/document.h"

namespace quorvel {

struct TextCounts {
    uint64_t words = 0;
    uint64_t characters = 0;
    friend bool operator==(const TextCounts&, const TextCounts&) = default;
};

// Characters: code points; words: runs without White_Space.
TextCounts paragraph_counts(const Paragraph& paragraph);
// The sum over every paragraph, counting only paragraphs the cache does not know yet.
TextCounts update_counts(const DocContent& content, CountCache& cache);

}  // namespace quorvel
