#pragma once
// Text helpers of the XML layer: entity decoding, escaping and white-space handling.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace quorvel {

// Either a view into someone else's text or an owned string; most texts need no change, so
// they stay views. Copies and moves are safe: the view is taken on demand.
class CowText {
public:
    CowText() = default;
    explicit CowText(std::string_view borrowed) : view_(borrowed) {}
    explicit CowText(std::string owned) : owned_(std::move(owned)), is_owned_(true) {}

    std::string_view view() const { return is_owned_ ? std::string_view(owned_) : view_; }
    operator std::string_view() const { return view(); }
    bool is_owned() const { return is_owned_; }
    bool empty() const { return view().empty(); }
    size_t size() const { return view().size(); }
    std::string str() const { return std::string(view()); }

    friend bool operator==(const CowText& a, std::string_view b) { return a.view() == b; }

private:
    std::string_view view_;
    std::string owned_;
    bool is_owned_ = false;
};

// Resolves the five named references and numeric ones; anything else stays as written.
// Returns the input itself when it holds no '&'.
CowText decode_xml_entities(std::string_view text);

// Escapes the five markup characters and drops control characters other than tab, LF and CR.
// Returns the input itself when nothing needs a change.
CowText escape_xml_text(std::string_view text);

// Byte length of the Unicode White_Space character at text[pos], or 0 when there is none.
size_t xml_white_space_at(std::string_view text, size_t pos);
// Byte length of a White_Space character ending just before text[end], or 0.
size_t xml_white_space_before(std::string_view text, size_t end);
std::string_view trim_xml_white_space(std::string_view text);

// The part of a qualified name after its last ':' (the whole name when it holds none).
inline std::string_view local_name(std::string_view qualified) {
    const size_t colon = qualified.rfind(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

}  // namespace quorvel
