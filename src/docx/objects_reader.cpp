/*
 * Reads the markup of one captured object in a single pass and reduces it to an EmbeddedObject.
 * scan_object sends start, end and text events to helpers that share one ObjectScan, and settles
 * the kind, size and position after the last event, since what decides them may come anywhere in
 * the markup. Elements are matched by local name, so DrawingML and VML forms fill the same fields.
 * Pictures are found through a PictureSource, which is built beforehand for the part and remembers
 * its lookups between objects.
 */
#include "docx/objects_reader.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "core/unicode.h"
#include "core/utf8.h"
#include "xml/attributes.h"
#include "xml/xml_reader.h"

namespace quorvel {

namespace {

struct ObjectScan {
    // Set by a pic element even when its image cannot be found, so the object still counts as a
    // picture.
    bool picture_seen = false;
    bool text_box = false;
    bool chart = false;
    bool equation = false;
    bool shape = false;
    bool anchored = false;
    std::optional<PictureData> picture;
    // Size in EMU; 0 means not known yet, which lets a later extent or VML style fill it.
    uint64_t cx = 0;
    uint64_t cy = 0;
    int64_t h_offset = 0;
    int64_t v_offset = 0;
    // kAlignByOffset, or a letter set by scan_text: 'l', 'c' or 'r' across, 't', 'c' or 'b' down.
    uint32_t h_align = kAlignByOffset;
    uint32_t v_align = kAlignByOffset;
    // Codes from relative_from; the starting values equal its results for an unlisted word and for
    // "paragraph".
    uint8_t h_relative = 1;
    uint8_t v_relative = 2;
    std::string text;
    // Local names of the open elements, innermost last. They are views, so the storage behind a
    // name must last until its element is popped.
    std::vector<std::string_view> stack;
    // positionH and positionV elements on the stack; counted, so text in deep markup stays cheap
    size_t open_position_h = 0;
    size_t open_position_v = 0;
    // The branches of an AlternateContent hold the same text twice; it is collected from the
    // first branch only. Branches met so far, per open AlternateContent, and the stack depth of
    // the later branch being read (0: none).
    std::vector<uint32_t> branches;
    size_t later_branch_depth = 0;

    bool collects_text() const { return later_branch_depth == 0; }

    // An element whose parent is an AlternateContent counts as a branch. With that parent alone on
    // the stack, its second child sets later_branch_depth to 2, and text is skipped until pop
    // brings the stack back to 1. An AlternateContent nested in a skipped branch leaves the depth
    // alone, so the outer branch decides when text resumes.
    void push(std::string_view name) {
        if (!stack.empty() && stack.back() == "AlternateContent" && !branches.empty() && ++branches.back() > 1 &&
            later_branch_depth == 0)
            later_branch_depth = stack.size() + 1;
        stack.push_back(name);
        if (name == "positionH") ++open_position_h;
        if (name == "positionV") ++open_position_v;
        if (name == "AlternateContent") branches.push_back(0);
    }
    void pop() {
        // A stray end tag is ignored, because back() on an empty vector is undefined.
        if (stack.empty()) return;
        if (stack.back() == "positionH") --open_position_h;
        if (stack.back() == "positionV") --open_position_v;
        if (stack.back() == "AlternateContent" && !branches.empty()) branches.pop_back();
        stack.pop_back();
        if (stack.size() < later_branch_depth) later_branch_depth = 0;
    }
};

uint8_t relative_from(std::string_view v) {
    if (v == "page") return 0;
    if (v == "paragraph" || v == "line") return 2;
    return 1;
}

// Decimal with optional sign, fraction and exponent; nothing else.
bool is_decimal(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    // Digits on one side of the point are enough: "5." and ".5" pass, "." and a lone sign fail.
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t exp = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exp;
        if (exp == 0) return false;
    }
    return i == s.size();
}

std::optional<float> parse_decimal(std::string_view s) {
    // from_chars by itself would also accept "inf" and "nan".
    if (!is_decimal(s)) return std::nullopt;
    // from_chars takes a minus but no plus. is_decimal has already ruled out empty text, so
    // front() is valid.
    if (s.front() == '+') s.remove_prefix(1);
    float v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // "1e50" is well formed but too large for a float, so it gives no value.
    if (ec == std::errc::result_out_of_range) return std::nullopt;
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<int64_t> parse_i64(std::string_view s) {
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        // Without this check "+-5" would be read as -5 once the plus is gone.
        if (!s.empty() && s.front() == '-') return std::nullopt;
    }
    int64_t v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // All of the text must be consumed: "12.5" stops at the point and is refused.
    if (ec != std::errc() || ptr != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

std::string_view trim(std::string_view s) { return trim_xml_white_space(s); }

// A point is 12700 EMU, so "1in" gives 72 points and 914400. Unreadable, negative and zero lengths
// give 0, which the scan treats as no size.
uint64_t emu_of_length(std::string_view value) {
    auto points = parse_vml_length(value);
    if (!points) return 0;
    const float emu = *points * 12700.0f;
    if (!(emu > 0.0f)) return 0;
    // The constant rounds to 2^64 as a float; values from there up, infinity included, must not
    // reach the cast, which would be undefined.
    if (emu >= 18446744073709551615.0f) return UINT64_MAX;
    return static_cast<uint64_t>(emu);
}

// Unlike a size, an offset keeps its sign: "-10pt" gives -127000.
int64_t offset_of_length(std::string_view value) {
    auto points = parse_vml_length(value);
    if (!points) return 0;
    const double emu = static_cast<double>(*points) * 12700.0;
    if (!(emu == emu)) return 0;
    // The limits lie just inside the int64_t range, so the cast below cannot overflow.
    if (emu >= 9.2e18) return INT64_MAX;
    if (emu <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(emu);
}

// Splits the style at semicolons and skips pieces without a colon.
// "position:absolute;margin-left:36pt;width:72pt" marks the object as anchored with h_offset
// 457200 and cx 914400. The order of keys does not matter, as scan_object looks at the anchor flag
// last.
void read_vml_style(ObjectScan& scan, std::string_view style) {
    while (!style.empty()) {
        const size_t semi = style.find(';');
        const std::string_view piece = style.substr(0, semi);
        style = semi == std::string_view::npos ? std::string_view() : style.substr(semi + 1);
        const size_t colon = piece.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key = trim(piece.substr(0, colon));
        const std::string_view value = piece.substr(colon + 1);
        if (key == "width") {
            if (scan.cx == 0) scan.cx = emu_of_length(value);
        } else if (key == "height") {
            if (scan.cy == 0) scan.cy = emu_of_length(value);
        } else if (key == "position") {
            if (trim(value) == "absolute") scan.anchored = true;
        } else if (key == "margin-left") {
            scan.h_offset = offset_of_length(value);
        } else if (key == "margin-top") {
            scan.v_offset = offset_of_length(value);
        } else if (key == "mso-position-horizontal-relative") {
            scan.h_relative = relative_from(trim(value));
        } else if (key == "mso-position-vertical-relative") {
            scan.v_relative = relative_from(trim(value));
        }
    }
}

void scan_start(ObjectScan& scan, std::string_view n, std::string_view a, const PictureSource& part) {
    if (n == "sp" || n == "wsp" || n == "rect" || n == "oval" || n == "line" || n == "shape" || n == "roundrect") {
        scan.shape = true;
        if (auto style = xml_attr(a, "style")) read_vml_style(scan, style->view());
    } else if (n == "pic") {
        scan.picture_seen = true;
    } else if (n == "blip") {
        // The first image that resolves wins; an id that leads nowhere leaves room for a later
        // blip or imagedata.
        if (!scan.picture)
            if (auto id = xml_attr(a, "embed")) scan.picture = picture_by_rel_id(part, id->view());
    } else if (n == "imagedata") {
        if (!scan.picture)
            if (auto id = xml_attr(a, "id")) scan.picture = picture_by_rel_id(part, id->view());
    } else if (n == "txbx" || n == "textbox" || n == "txbxContent") {
        scan.text_box = true;
    } else if (n == "chart") {
        scan.chart = true;
    } else if (n == "oMath" || n == "oMathPara") {
        scan.equation = true;
    } else if (n == "extent") {
        // Both sides are taken together, and only while no width is known.
        if (scan.cx == 0) {
            scan.cx = attr_u64(a, "cx").value_or(0);
            scan.cy = attr_u64(a, "cy").value_or(0);
        }
    } else if (n == "anchor") {
        scan.anchored = true;
    } else if (n == "positionH" || n == "positionV") {
        auto v = xml_attr(a, "relativeFrom");
        const uint8_t rel = relative_from(v ? v->view() : std::string_view());
        (n == "positionH" ? scan.h_relative : scan.v_relative) = rel;
    } else if (n == "p") {
        // Separates paragraphs, but puts no newline before the first text.
        if (!scan.text.empty() && scan.collects_text()) scan.text.push_back('\n');
    }
}

void scan_text(ObjectScan& scan, std::string_view text) {
    if (scan.stack.empty()) return;
    const std::string_view inner = scan.stack.back();
    if (inner == "t") {
        if (scan.collects_text()) scan.text.append(text);
    } else if (inner == "align") {
        const std::string_view v = trim(text);
        // One letter serves both axes at first; for the vertical one 'r' becomes 'b' and 'l'
        // becomes 't'.
        const char letter = (v == "right" || v == "bottom" || v == "outside") ? 'r' : v == "center" ? 'c' : 'l';
        if (scan.open_position_h > 0) {
            scan.h_align = static_cast<uint32_t>(letter);
        } else if (scan.open_position_v > 0) {
            scan.v_align = letter == 'r' ? 'b' : letter == 'c' ? 'c' : 't';
        }
    } else if (inner == "posOffset") {
        const int64_t v = parse_i64(trim(text)).value_or(0);
        if (scan.open_position_h > 0) {
            scan.h_offset = v;
        } else if (scan.open_position_v > 0) {
            scan.v_offset = v;
        }
    }
}

}  // namespace

// Keeps a reference to the context and pointers to its relationships, so both must outlive this
// object unchanged.
PictureSource::PictureSource(const PartContext& context) : part(context) {
    for (const Relationship& rel : part.relationships)
        if (!rel.external) internal_by_id.try_emplace(rel.id, &rel);
}

std::optional<PictureData> picture_by_rel_id(const PictureSource& source, std::string_view id) {
    const auto rel = source.internal_by_id.find(id);
    if (rel == source.internal_by_id.end() || !source.part.parts) return std::nullopt;
    // The empty entry goes in before the lookup, so a missing target is remembered too. This
    // writes to the source despite its const, so calls sharing one source must not run
    // concurrently.
    auto [memo, inserted] = source.found.try_emplace(rel->second);
    if (!inserted) return memo->second;
    const std::string name = resolve_part_target(source.part.folder, rel->second->target);
    const auto it = source.part.parts->find(name);
    if (it == source.part.parts->end()) return std::nullopt;
    const size_t dot = name.rfind('.');
    // "image1.PNG" gives "png"; a name without a dot is used whole.
    std::string ext = dot == std::string::npos ? name : name.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    memo->second = PictureData{std::move(ext), it->second};
    return memo->second;
}

std::optional<float> parse_vml_length(std::string_view text) {
    text = trim(text);
    if (text.size() >= 2 && text.ends_with("pt")) return parse_decimal(trim(text.substr(0, text.size() - 2)));
    if (text.size() >= 2 && text.ends_with("in")) {
        auto v = parse_decimal(trim(text.substr(0, text.size() - 2)));
        if (!v) return std::nullopt;
        return *v * 72.0f;
    }
    // No known unit is left: "100" gives 75 points, while "5mm" fails as a decimal.
    auto v = parse_decimal(text);
    if (!v) return std::nullopt;
    return *v * 0.75f;
}

EmbeddedObject scan_object(std::string_view markup, const PictureSource& part, bool run_level) {
    ObjectScan scan;
    XmlReader reader(markup);
    for (;;) {
        XmlEvent ev = xml_next(reader);
        // Malformed markup ends the scan, and what was gathered up to then is still used.
        if (ev.kind == XmlEvent::Eof || ev.kind == XmlEvent::Error) break;
        if (ev.kind == XmlEvent::Start) {
            const std::string_view n = local_name(ev.name);
            scan_start(scan, n, ev.attributes, part);
            scan.push(n);
        } else if (ev.kind == XmlEvent::End) {
            scan.pop();
        } else if (ev.kind == XmlEvent::Text) {
            scan_text(scan, ev.text.view());
        }
    }

    EmbeddedObject obj;
    // Several flags may be set at once, so the order ranks them: a wsp holding a txbx sets shape
    // and text_box and becomes a TextBox.
    if (scan.equation) {
        obj.kind = ObjectKind::Equation;
    } else if (scan.text_box) {
        obj.kind = ObjectKind::TextBox;
    } else if (scan.chart) {
        obj.kind = ObjectKind::Chart;
    } else if (scan.picture || scan.picture_seen) {
        obj.kind = ObjectKind::Picture;
    } else if (scan.shape) {
        obj.kind = ObjectKind::Shape;
    } else {
        obj.kind = ObjectKind::Other;
    }
    obj.text = trim_white_space(scan.text);
    obj.cx = scan.cx;
    obj.cy = scan.cy;
    // One missing side replaces both. An equation's width follows its text, which must be set by
    // now.
    if (obj.cx == 0 || obj.cy == 0) {
        if (obj.kind == ObjectKind::Equation) {
            // Code points rather than bytes, so multi-byte symbols do not widen the estimate. Ten
            // give 889000; fewer than 4 count as 4, and from 62 on the cap of 5486400 applies.
            const uint64_t chars = utf8_to_code_points(obj.text).size();
            obj.cx = std::min<uint64_t>(std::max<uint64_t>(chars, 4) * 88900, 5486400);
            obj.cy = 228600;
        } else {
            obj.cx = 914400;
            obj.cy = 457200;
        }
    }
    // Without an anchor, offsets and alignment met in the markup are dropped and the object is
    // placed inline.
    if (scan.anchored) {
        obj.h_offset = scan.h_offset;
        obj.v_offset = scan.v_offset;
        obj.h_align = scan.h_align;
        obj.v_align = scan.v_align;
        obj.h_relative = scan.h_relative;
        obj.v_relative = scan.v_relative;
    } else {
        obj.h_offset = 0;
        obj.v_offset = 0;
        obj.h_align = 0;
        obj.v_align = kAlignInline;
        obj.h_relative = 0;
        obj.v_relative = 0;
    }
    obj.raw_xml = std::string(markup);
    obj.picture = std::move(scan.picture);
    obj.run_level = run_level;
    return obj;
}

}  // namespace quorvel
