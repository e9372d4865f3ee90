#pragma once
// Readers of single attributes from the raw attribute text of a start tag.
#include <cstdint>
#include <optional>
#include <string_view>

#include "xml/xml_text.h"

namespace quorvel {

// The decoded value of the first attribute whose local name is `name` (a name without prefix).
// A view into `attributes` unless the value held a reference.
std::optional<CowText> xml_attr(std::string_view attributes, std::string_view name);

// Whether the raw text is a plain list of attributes, each after white space, as name="value"
// or name='value' (white space allowed around '='), with no '<' in a value, so that it reads
// back as the same attributes wherever it is written into a start tag. Empty text is one.
bool is_attribute_list(std::string_view attributes);

// Decimal values, trimmed, with an optional '+' ('-' too for attr_i32); out of range is absent.
std::optional<uint8_t> attr_u8(std::string_view attributes, std::string_view name);
std::optional<uint16_t> attr_u16(std::string_view attributes, std::string_view name);
std::optional<uint32_t> attr_u32(std::string_view attributes, std::string_view name);
std::optional<int32_t> attr_i32(std::string_view attributes, std::string_view name);
std::optional<uint64_t> attr_u64(std::string_view attributes, std::string_view name);

// Lengths in twentieths of a point (twips) or half points: a whole number in that unit, or a
// universal measure as Strict files write them ("612pt", "8.5in", "2.54cm", "25.4mm", "1pc",
// "1pi"), rounded to the nearest unit. Out of range or anything else is absent.
std::optional<uint16_t> attr_twips_u16(std::string_view attributes, std::string_view name);
std::optional<uint32_t> attr_twips_u32(std::string_view attributes, std::string_view name);
std::optional<int32_t> attr_twips_i32(std::string_view attributes, std::string_view name);
std::optional<uint16_t> attr_half_points_u16(std::string_view attributes, std::string_view name);
std::optional<int32_t> attr_half_points_i32(std::string_view attributes, std::string_view name);

struct HexColor {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const HexColor&, const HexColor&) = default;
};

// RRGGBB with any number of leading '#'; "auto" and other values give none.
std::optional<HexColor> parse_hex_color(std::string_view text);

// An on/off property's w:val: absent or anything but "0", "off", "none", "false" is on.
bool read_on_off(std::string_view attributes);

}  // namespace quorvel
