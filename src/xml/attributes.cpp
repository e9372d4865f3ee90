/*
 * Turns the raw attribute text of a start tag into typed values: numbers, lengths, colours and
 * on/off flags. The attribute readers go through xml_attr, which scans from the left on every call
 * and keeps no state between calls. Whole numbers then pass through typed_attr, and lengths
 * through measure_attr, which tries a plain number before a unit suffix. A missing attribute and
 * an unusable value both come back as an empty optional, so callers cannot tell them apart. The
 * list check is a separate, stricter scan, and the colour parser takes a value that has already
 * been extracted.
 */
#include "xml/attributes.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace quorvel {

namespace {

// Steps by the byte length of each character, since white space here can be longer than one byte.
// Returns pos unchanged when none is found, which is how is_attribute_list notices a missing
// separator.
size_t skip_white_space(std::string_view text, size_t pos) {
    while (size_t n = xml_white_space_at(text, pos)) pos += n;
    return pos;
}

// Reads a whole decimal number of type T; a '-' is accepted only for signed types.
template <class T>
std::optional<T> parse_decimal(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || (std::numeric_limits<T>::is_signed && s[0] == '-'))) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    // Catches empty text as well as a lone sign.
    if (s.empty()) return std::nullopt;
    // Magnitude limit: one more than max for the negative side of a signed type.
    const uint64_t limit = negative ? static_cast<uint64_t>(std::numeric_limits<T>::max()) + 1
                                    : static_cast<uint64_t>(std::numeric_limits<T>::max());
    uint64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, so value never wraps. For uint8_t, "255" reaches 25 with digit
        // 5, and (255 - 5) / 10 = 25 lets it through; "256" gives (255 - 6) / 10 = 24 and is
        // refused.
        if (value > (limit - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    // Negated in 64 bits because the magnitude of the lowest int32_t, 2147483648, does not fit in
    // int32_t itself.
    if (negative) return static_cast<T>(-static_cast<int64_t>(value));
    return static_cast<T>(value);
}

template <class T>
std::optional<T> typed_attr(std::string_view attributes, std::string_view name) {
    // The CowText must stay alive while its view is parsed, as it may own the decoded string.
    const auto value = xml_attr(attributes, name);
    if (!value) return std::nullopt;
    return parse_decimal<T>(trim_xml_white_space(value->view()));
}

// Points per unit of the universal measures.
std::optional<double> points_per_unit(std::string_view suffix) {
    if (suffix == "pt") return 1.0;
    if (suffix == "in") return 72.0;
    if (suffix == "cm") return 72.0 / 2.54;
    if (suffix == "mm") return 72.0 / 25.4;
    if (suffix == "pc" || suffix == "pi") return 12.0;
    return std::nullopt;
}

// A whole number in the attribute's own unit, or a decimal number with a unit suffix; the
// number is plain digits with at most one '.', so no exponent, infinity or locale comes in.
template <class T>
std::optional<T> measure_attr(std::string_view attributes, std::string_view name, double units_per_point) {
    const auto value = xml_attr(attributes, name);
    if (!value) return std::nullopt;
    const std::string_view s = trim_xml_white_space(value->view());
    // A number without a suffix is already in the target unit and is not scaled.
    if (auto whole = parse_decimal<T>(s)) return whole;
    // The shortest measure is one digit and a two-letter unit. This also guarantees that number[0]
    // below exists.
    if (s.size() < 3) return std::nullopt;
    const auto per_unit = points_per_unit(s.substr(s.size() - 2));
    if (!per_unit) return std::nullopt;
    std::string_view number = s.substr(0, s.size() - 2);
    bool negative = false;
    if (number[0] == '+' || number[0] == '-') {
        negative = number[0] == '-';
        number.remove_prefix(1);
    }
    size_t digits = 0, points = 0;
    for (char c : number) {
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.') {
            ++points;
        } else {
            return std::nullopt;
        }
    }
    // Refuses leftovers such as "-pt" or ".pt", which hold no digit.
    if (digits == 0 || points > 1) return std::nullopt;
    double magnitude = 0;
    const auto parsed = std::from_chars(number.data(), number.data() + number.size(), magnitude);
    if (parsed.ec != std::errc() || parsed.ptr != number.data() + number.size()) return std::nullopt;
    // In twips "8.5in" gives 8.5 * 72 * 20 = 12240. Halves round away from zero, so "10.25pt" in
    // half points is 20.5 and becomes 21.
    const double units = std::round((negative ? -magnitude : magnitude) * *per_unit * units_per_point);
    // The range is checked while still a double, because converting an out-of-range double to an
    // integer is undefined. It also refuses negative lengths for unsigned types.
    if (units < static_cast<double>(std::numeric_limits<T>::min()) ||
        units > static_cast<double>(std::numeric_limits<T>::max()))
        return std::nullopt;
    return static_cast<T>(units);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<CowText> xml_attr(std::string_view attributes, std::string_view name) {
    size_t pos = 0;
    for (;;) {
        pos = skip_white_space(attributes, pos);
        const size_t eq = attributes.find('=', pos);
        if (eq == std::string_view::npos) return std::nullopt;
        // The prefix is ignored later by local_name, so "w:val" answers to "val".
        const std::string_view key = trim_xml_white_space(attributes.substr(pos, eq - pos));
        const size_t open = skip_white_space(attributes, eq + 1);
        if (open >= attributes.size()) return std::nullopt;
        const char quote = attributes[open];
        if (quote != '"' && quote != '\'') return std::nullopt;  // an unquoted value ends the scan
        const size_t close = attributes.find(quote, open + 1);
        if (close == std::string_view::npos) return std::nullopt;
        if (local_name(key) == name) return decode_xml_entities(attributes.substr(open + 1, close - open - 1));
        // Resuming after the closing quote keeps an '=' inside a value from being taken for the
        // next separator.
        pos = close + 1;
    }
}

bool is_attribute_list(std::string_view attributes) {
    size_t pos = 0;
    for (;;) {
        const size_t name_start = skip_white_space(attributes, pos);
        // Tested before the separator rule, so empty text and text ending right at a closing quote
        // pass. The first attribute needs leading white space too.
        if (name_start == attributes.size()) return true;
        if (name_start == pos) return false;  // a name glued to the previous value
        size_t name_end = name_start;
        while (name_end < attributes.size() && !xml_white_space_at(attributes, name_end) &&
               std::string_view("=\"'<>/&").find(attributes[name_end]) == std::string_view::npos)
            ++name_end;
        if (name_end == name_start) return false;
        const size_t eq = skip_white_space(attributes, name_end);
        if (eq >= attributes.size() || attributes[eq] != '=') return false;
        const size_t open = skip_white_space(attributes, eq + 1);
        if (open >= attributes.size() || (attributes[open] != '"' && attributes[open] != '\'')) return false;
        const size_t close = attributes.find(attributes[open], open + 1);
        if (close == std::string_view::npos) return false;
        // Only '<' is refused inside a value; '>' and '&' pass.
        if (attributes.substr(open + 1, close - open - 1).find('<') != std::string_view::npos) return false;
        pos = close + 1;
    }
}

std::optional<uint8_t> attr_u8(std::string_view attributes, std::string_view name) {
    return typed_attr<uint8_t>(attributes, name);
}
std::optional<uint16_t> attr_u16(std::string_view attributes, std::string_view name) {
    return typed_attr<uint16_t>(attributes, name);
}
std::optional<uint32_t> attr_u32(std::string_view attributes, std::string_view name) {
    return typed_attr<uint32_t>(attributes, name);
}
std::optional<int32_t> attr_i32(std::string_view attributes, std::string_view name) {
    return typed_attr<int32_t>(attributes, name);
}
std::optional<uint64_t> attr_u64(std::string_view attributes, std::string_view name) {
    return typed_attr<uint64_t>(attributes, name);
}

// A point is 20 twips. The uint16_t limit of 65535 lies just under 3277pt, so "3277pt" (65540) is
// absent.
std::optional<uint16_t> attr_twips_u16(std::string_view attributes, std::string_view name) {
    return measure_attr<uint16_t>(attributes, name, 20.0);
}
std::optional<uint32_t> attr_twips_u32(std::string_view attributes, std::string_view name) {
    return measure_attr<uint32_t>(attributes, name, 20.0);
}
std::optional<int32_t> attr_twips_i32(std::string_view attributes, std::string_view name) {
    return measure_attr<int32_t>(attributes, name, 20.0);
}
std::optional<uint16_t> attr_half_points_u16(std::string_view attributes, std::string_view name) {
    return measure_attr<uint16_t>(attributes, name, 2.0);
}
std::optional<int32_t> attr_half_points_i32(std::string_view attributes, std::string_view name) {
    return measure_attr<int32_t>(attributes, name, 2.0);
}

std::optional<HexColor> parse_hex_color(std::string_view text) {
    std::string_view s = trim_xml_white_space(text);
    while (!s.empty() && s[0] == '#') s.remove_prefix(1);
    if (s.size() != 6) return std::nullopt;
    // The length was checked with the sign included, so "+12345" has five digits and reads as 01,
    // 23, 45.
    if (s[0] == '+') s.remove_prefix(1);  // a sign, as the number reader takes it
    uint32_t value = 0;
    for (char c : s) {
        const int d = hex_digit(c);
        if (d < 0) return std::nullopt;
        value = value * 16 + static_cast<uint32_t>(d);
    }
    // The narrowing casts keep the low byte of each shift: 1A2B3C becomes 26, 43, 60.
    return HexColor{static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

bool read_on_off(std::string_view attributes) {
    const auto value = xml_attr(attributes, "val");
    if (!value) return true;
    // Compared exactly, without trimming or case folding, so "False" or " 0" counts as on.
    const std::string_view v = value->view();
    return !(v == "0" || v == "off" || v == "none" || v == "false");
}

}  // namespace quorvel
