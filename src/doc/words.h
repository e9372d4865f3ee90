#pragma once
// Word classes and word-wise positions, shared by caret moves, double click and comments.
#include <cstdint>
#include <utility>

#include "doc/document.h"

namespace quorvel {

inline constexpr uint8_t kClassWord = 0;
inline constexpr uint8_t kClassSpace = 1;
inline constexpr uint8_t kClassOther = 2;

uint8_t char_class(char32_t cp);
Position next_word_position(const DocContent& content, Position position);
Position previous_word_position(const DocContent& content, Position position);
// The word with the white space after it, a run of white space, or one other character.
std::pair<Position, Position> word_range_at(const DocContent& content, Position position);

}  // namespace quorvel
