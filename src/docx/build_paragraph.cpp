/*
 * Turns one pending paragraph (properties, text runs, breaks, objects, comment marks) into one or
 * more finished paragraphs appended to an output list. Formatting is settled first by laying
 * property layers over each other, lowest first, so that a later layer wins wherever it states a
 * value. The items are then walked in order, with breaks and inline objects closing the current
 * paragraph and opening another. A memo shared between calls keeps style chains and font indexes,
 * and the section carry flag passes a section break on to the next call. Paragraphs must therefore
 * be built in document order.
 */
#include "docx/build_paragraph.h"

#include <algorithm>
#include <memory>

#include "core/utf8.h"

namespace quorvel {

namespace {

// A run's resolved properties (RunProps, or the layered view of them) as a character format
// with the given font.
template <class Props>
CharFormat char_format_of(const Props& r, uint8_t font) {
    CharFormat f;
    f.size = r.size.value_or(22);
    f.bold = r.bold.value_or(false);
    f.italic = r.italic.value_or(false);
    f.underline = r.underline.value_or(false);
    f.strike = r.strike.value_or(false);
    // The outer optional says whether a layer stated a colour at all, the inner one whether that
    // colour is a real one. A run that states "no colour" thus overrides a coloured style, yet
    // ends up the same as a run for which no layer states anything.
    f.color = r.color.value_or(std::nullopt);
    f.highlight = r.highlight.value_or(std::nullopt);
    f.font = font;
    return f;
}

// Bounds the walk along based_on, counting the starting style itself. Styles come from the file
// and may be based on each other in a circle, which without this bound would never end.
constexpr size_t kMaxStyleChain = 17;

// An empty source leaves the target alone, so "not stated" never erases what a lower layer stated.
template <class T>
void take(std::optional<T>& target, const std::optional<T>& source) {
    if (source) target = source;
}

// Every field but the style id, which no layer below the paragraph's own decides.
void overlay_para_props(ParaProps& target, const ParaProps& source) {
    take(target.numbering_id, source.numbering_id);
    take(target.left_indent, source.left_indent);
    take(target.space_before, source.space_before);
    take(target.space_after, source.space_after);
    take(target.line, source.line);
    take(target.list_level, source.list_level);
    take(target.page_break_before, source.page_break_before);
    take(target.alignment, source.alignment);
}

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = fold(c);
    return out;
}

// The id lower-cased in ASCII equals `lower`; looks at no more of the id than `lower` has.
bool lower_id_is(std::string_view id, std::string_view lower) {
    if (id.size() != lower.size()) return false;
    for (size_t i = 0; i < id.size(); ++i)
        if (fold(id[i]) != lower[i]) return false;
    return true;
}

// Names are compared as they stand, ids without regard to ASCII case; a null id acts as an empty
// one. Levels from 3 upward share one kind: the name "heading 4" gives Heading3, and so does the
// id "Heading7", being "heading" plus one character. The id "Heading10" has nine characters and
// gives Normal unless the name decides.
StyleKind style_kind(std::string_view name, const std::string* id) {
    const std::string_view lid = id ? std::string_view(*id) : std::string_view();
    if (name == "title" || lower_id_is(lid, "title")) return StyleKind::Title;
    if (name == "heading 1" || lower_id_is(lid, "heading1")) return StyleKind::Heading1;
    if (name == "heading 2" || lower_id_is(lid, "heading2")) return StyleKind::Heading2;
    if (name.starts_with("heading ")) return StyleKind::Heading3;
    if (lid.size() == 8 && lower_id_is(lid.substr(0, 7), "heading")) return StyleKind::Heading3;
    return StyleKind::Normal;
}

// The result is in 240ths of a single line, held between 240 and 720. An auto rule already uses
// that unit. Other rules give a height in twentieths of a point, which is set against the line
// height of the font size in half-points. For size 22 that height is 11 * 20 * 1.17 = 257.4, so a
// value of 360 gives 360 / 257.4 * 240, cut to 335.
int16_t line_spacing(const std::optional<LineRule>& line, uint16_t size) {
    if (!line) return 240;
    if (line->auto_rule) return static_cast<int16_t>(std::clamp<int>(line->value, 240, 720));
    const float height = static_cast<float>(size) * 0.5f * 20.0f * 1.17f;
    float v = static_cast<float>(line->value) / height * 240.0f;
    v = std::clamp(v, 240.0f, 720.0f);
    return static_cast<int16_t>(v);
}

// Each paragraph gets its own para_id, including those split from the same source paragraph.
// Comment marks refer to paragraphs by this id.
ParagraphRef fresh_paragraph(const CharFormat& mark, const ParagraphFormat& format,
                             const std::optional<TableCell>& cell) {
    auto p = std::make_shared<Paragraph>();
    p->para_id = next_generation();
    p->mark_format = mark;
    p->format = format;
    p->table_cell = cell;
    return p;
}

// The result refers into the paragraph, so callers copy it before they move that paragraph away.
const CharFormat& last_format(const Paragraph& p) { return p.formats.empty() ? p.mark_format : p.formats.back(); }

// These are string objects rather than literals because font_index remembers stable names by
// address, which needs one lasting std::string for each name.
const std::string kCalibri = "Calibri";
const std::string kCalibriLight = "Calibri Light";

// Where a layered font name lives, which decides how its index may be remembered.
enum class NameSource : uint8_t { Stable, OwnRun, Transient };

// Layered run properties that point at the names of their layers instead of copying them.
struct RunLayers {
    // Points into the layer that gave the name, so that layer must outlive this object. Null means
    // that the theme font decides.
    const SharedText* font_name = nullptr;
    std::optional<ThemeFont> theme_font;
    NameSource source = NameSource::Stable;
    std::optional<uint16_t> size;
    std::optional<std::optional<Rgb>> color;
    std::optional<std::optional<Rgb>> highlight;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<bool> strike;

    // overlay_run_props, but the layers' names are only pointed at.
    void lay(const RunProps& s, NameSource from) {
        take(size, s.size);
        take(bold, s.bold);
        take(italic, s.italic);
        take(underline, s.underline);
        take(strike, s.strike);
        take(color, s.color);
        take(highlight, s.highlight);
        // Name, theme font and source change together. If a run states only a theme font over a
        // style that names "Arial", the name has to go, or resolve_layers would still choose it.
        if (s.has_font()) {
            font_name = s.font_name ? &*s.font_name : nullptr;
            theme_font = s.theme_font;
            source = from;
        }
    }
};

// resolve_run_font over layers.
CharFormat resolve_layers(const RunLayers& r, ParagraphBuildMemo& memo) {
    const ThemeFonts& theme = memo.styles().theme;
    uint8_t index;
    // An explicit name goes before a theme font, and with neither the minor theme font is used.
    // Only stable names may be remembered by address: the name in a paragraph mark goes away with
    // its pending paragraph, and another string could later sit at the same address.
    if (r.font_name && r.source == NameSource::OwnRun) {
        index = memo.own_font_index(*r.font_name);
    } else if (r.font_name) {
        index = memo.font_index(r.font_name->str(), r.source == NameSource::Stable);
    } else if (r.theme_font == ThemeFont::Major) {
        index = memo.font_index(theme.major ? *theme.major : kCalibriLight, true);
    } else {
        index = memo.font_index(theme.minor ? *theme.minor : kCalibri, true);
    }
    return char_format_of(r, index);
}

}  // namespace

// The chain runs from the most basic style to the named one, ready to be laid in order. An unknown
// id ends the walk but keeps what was found so far; a null or unknown first id gives an empty
// chain.
std::vector<const StyleDef*> style_chain(const StyleSheet& sheet, const std::string* id) {
    std::vector<const StyleDef*> chain;
    if (!id || sheet.styles.empty()) return chain;
    const std::string* next = id;
    while (chain.size() < kMaxStyleChain) {
        auto it = sheet.styles.find(*next);
        if (it == sheet.styles.end()) break;
        chain.push_back(&it->second);
        if (!it->second.based_on) break;
        next = &*it->second.based_on;
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

void overlay_run_props(RunProps& target, const RunProps& source) {
    take(target.char_style_id, source.char_style_id);
    take(target.size, source.size);
    take(target.bold, source.bold);
    take(target.italic, source.italic);
    take(target.underline, source.underline);
    take(target.strike, source.strike);
    take(target.color, source.color);
    take(target.highlight, source.highlight);
    // The two font fields are replaced as a pair, so a theme font in the source also clears a name
    // set by a lower layer.
    if (source.has_font()) {
        target.font_name = source.font_name;
        target.theme_font = source.theme_font;
    }
}

CharFormat resolve_run_font(const RunProps& props, const ThemeFonts& theme, FontTable& fonts) {
    std::string_view name;
    if (props.font_name) {
        name = props.font_name->str();
    } else if (props.theme_font == ThemeFont::Major) {
        name = theme.major ? std::string_view(*theme.major) : std::string_view("Calibri Light");
    } else {
        name = theme.minor ? std::string_view(*theme.minor) : std::string_view("Calibri");
    }
    uint8_t index = 0;
    // Looking first and adding second lets a full table still serve the names it has. A new name
    // that no longer fits falls back to index 0, the table's first font.
    if (auto found = fonts.find(name)) {
        index = *found;
    } else if (fonts.names.size() < kMaxFonts) {
        fonts.names.emplace_back(name);
        index = static_cast<uint8_t>(fonts.names.size() - 1);
    }
    return char_format_of(props, index);
}

const StyleDef* ParagraphBuildMemo::find_style(const std::string& id) const {
    const auto& map = styles_.sheet.styles;
    if (map.empty()) return nullptr;
    auto it = map.find(id);
    return it == map.end() ? nullptr : &it->second;
}

// Chains are kept by the style's address, so the style sheet must stay unchanged while the memo
// lives. build_paragraph holds on to the returned reference while it asks for further chains, so
// adding an entry must not move the earlier ones.
const std::vector<const StyleDef*>& ParagraphBuildMemo::chain_of(const StyleDef* style) {
    static const std::vector<const StyleDef*> kNone;
    if (!style) return kNone;
    auto [it, inserted] = chains_.try_emplace(style);
    if (inserted) {
        std::vector<const StyleDef*>& chain = it->second;
        for (const StyleDef* s = style; s && chain.size() < kMaxStyleChain;) {
            chain.push_back(s);
            s = s->based_on ? find_style(*s->based_on) : nullptr;
        }
        std::reverse(chain.begin(), chain.end());
    }
    return it->second;
}

const StyleDef* ParagraphBuildMemo::default_style() {
    // The stored optional wraps a pointer: empty means not looked up yet, while a stored null
    // means that there is no usable default. A missing default is thus searched for only once.
    if (!default_style_) {
        const auto& id = styles_.sheet.default_paragraph_style;
        default_style_ = id ? find_style(*id) : nullptr;
    }
    return *default_style_;
}

// Finds or adds a name without regard to ASCII case. With `stable` set, the caller promises that
// this string object keeps its address and value as long as the memo lives, and later calls can
// skip the folding.
uint8_t ParagraphBuildMemo::font_index(const std::string& name, bool stable) {
    if (stable) {
        auto it = font_by_address_.find(&name);
        if (it != font_by_address_.end()) return it->second;
    }
    // The table only grows while a part is read; names added since the last call join the map.
    if (fonts_.names.size() < folded_count_) {
        font_by_folded_.clear();
        folded_count_ = 0;
    }
    // try_emplace keeps the first index when two names differ only in case: with "Arial" at 0 and
    // "ARIAL" at 3, both resolve to 0.
    for (; folded_count_ < fonts_.names.size() && folded_count_ < kMaxFonts; ++folded_count_)
        font_by_folded_.try_emplace(ascii_lower(fonts_.names[folded_count_]), static_cast<uint8_t>(folded_count_));
    std::string folded = ascii_lower(name);
    uint8_t index = 0;
    if (auto it = font_by_folded_.find(folded); it != font_by_folded_.end()) {
        index = it->second;
    } else if (fonts_.names.size() < kMaxFonts) {
        fonts_.names.push_back(name);
        index = static_cast<uint8_t>(fonts_.names.size() - 1);
        font_by_folded_.try_emplace(std::move(folded), index);
        // The new name is in the map already, so the catch-up loop need not fold it again on the
        // next call.
        folded_count_ = fonts_.names.size();
    }
    // A name left out of a full table stays out, so its index 0 stays right as well.
    if (stable) font_by_address_.try_emplace(&name, index);
    return index;
}

const std::vector<const StyleDef*>& ParagraphBuildMemo::char_style_chain(const SharedText& id) {
    // Only the last id is remembered, which suits neighbouring runs in the same character style.
    // An unknown id is remembered too, with the empty chain.
    if (!last_char_style_ || !last_char_style_->same_as(id)) {
        last_char_chain_ = &chain_of(find_style(id.str()));
        last_char_style_ = id;
    }
    return *last_char_chain_;
}

uint8_t ParagraphBuildMemo::own_font_index(const SharedText& name) {
    // The name belongs to a run and may go away with it, so it is passed on as not stable; this
    // one-entry memory replaces the lookup by address.
    if (!last_own_font_ || !last_own_font_->same_as(name)) {
        last_own_font_index_ = font_index(name.str(), false);
        last_own_font_ = name;
    }
    return last_own_font_index_;
}

size_t build_paragraph(PendingParagraph&& pending, const ParagraphStyles& styles,
                       const std::vector<EmbeddedObject>& objects, FontTable& fonts,
                       std::vector<ParagraphRef>& out, bool& section_carry,
                       const std::optional<TableCell>& cell, const std::string* table_style) {
    // The memo lasts for this one call, so nothing is reused between paragraphs. The overload that
    // takes a memo suits a loop over many. An unknown table style becomes null and adds no layer.
    ParagraphBuildMemo memo(styles, fonts);
    const StyleDef* table = table_style ? memo.find_style(*table_style) : nullptr;
    return build_paragraph(std::move(pending), memo, objects, out, section_carry, cell, table);
}

// Returns how many paragraphs were appended, which is at least one: a pending paragraph without
// items still gives an empty paragraph.
size_t build_paragraph(PendingParagraph&& pending, ParagraphBuildMemo& memo,
                       const std::vector<EmbeddedObject>& objects, std::vector<ParagraphRef>& out,
                       bool& section_carry, const std::optional<TableCell>& cell, const StyleDef* table_style,
                       std::vector<CommentMark>* marks) {
    const ParagraphStyles& styles = memo.styles();
    const StyleSheet& sheet = styles.sheet;
    // The flag left by the previous paragraph has to be read before this paragraph's own break
    // overwrites it. It becomes a page break before this paragraph, not after it.
    const bool carried = section_carry;
    section_carry = pending.section_break;
    const bool in_table = cell.has_value();
    // A table's first paragraph carries the break for the whole table.
    const bool table_start = in_table && (out.empty() || !out.back()->table_cell ||
                                          out.back()->table_cell->table_id != cell->table_id);

    // Layers: document defaults, table style, paragraph style, own properties.
    const std::string* style_id = pending.props.style_id         ? &*pending.props.style_id
                                  : sheet.default_paragraph_style ? &*sheet.default_paragraph_style
                                                                  : nullptr;
    // A stated but unknown style id does not fall back to the default style; its chain is just
    // empty. The id still reaches style_kind below, so "Heading1" counts as a heading even without
    // a definition.
    const StyleDef* style = pending.props.style_id ? memo.find_style(*pending.props.style_id) : memo.default_style();
    const std::vector<const StyleDef*>& chain = memo.chain_of(style);
    ParaProps para;
    overlay_para_props(para, sheet.default_para);
    RunLayers run;
    run.lay(sheet.default_run, NameSource::Stable);
    if (in_table && table_style) {
        for (const StyleDef* s : memo.chain_of(table_style)) {
            overlay_para_props(para, s->para);
            run.lay(s->run, NameSource::Stable);
        }
    }
    for (const StyleDef* s : chain) {
        overlay_para_props(para, s->para);
        run.lay(s->run, NameSource::Stable);
    }
    const ParaProps& own = pending.props;
    overlay_para_props(para, own);

    // Works on a copy, because the mark's own properties must not leak into the text runs, which
    // start again from `run`.
    RunLayers mark_props = run;
    mark_props.lay(pending.mark, NameSource::Transient);
    const CharFormat mark = resolve_layers(mark_props, memo);

    ParagraphFormat format;
    // Lists: a numbering id (0 meaning none) and the level's number format decide.
    bool listed = false;
    uint8_t markerless_level = 0;
    // An id of 0 in a higher layer takes the paragraph out of a list that its style put it in. An
    // id without a definition, or a level without a format, still makes a bullet item.
    if (para.numbering_id && *para.numbering_id != 0) {
        const uint8_t level = para.list_level.value_or(0);
        ListKind kind = ListKind::Bullet;
        listed = true;
        auto num = styles.numbering.nums.find(*para.numbering_id);
        if (num != styles.numbering.nums.end()) {
            if (styles.numbering.level_has_no_marker(num->second, level)) {
                listed = false;
                // The text stays where the level's items have theirs.
                markerless_level = std::min<uint8_t>(level + 1, 8);
            } else if (const std::string* fmt = styles.numbering.level_format(num->second, level)) {
                if (*fmt != "bullet") kind = ListKind::Numbered;
            }
        }
        if (listed) {
            format.list_kind = kind;
            format.list_level = level;
        }
    }
    if (!listed) {
        format.list_kind = ListKind::None;
        format.list_level = markerless_level;
        // A stated left indent goes before the level kept from a list without markers. Each 720
        // twips make a level, rounded to the nearest: 1000 gives 1360 / 720 = 1, and 1080 gives
        // 1440 / 720 = 2. Negative indents count as 0, and level 8 is the highest.
        if (para.left_indent) {
            const int64_t left = std::max<int64_t>(*para.left_indent, 0);
            format.list_level = static_cast<uint8_t>(std::min<int64_t>((left + 360) / 720, 8));
        }
    }
    // The chain ends with the paragraph's own style, so its last entry gives the name, not a base
    // style.
    const std::string_view style_name = chain.empty() ? std::string_view() : std::string_view(chain.back()->name);
    format.style = style_kind(style_name, style_id);
    // An exact line height is measured against the size of the paragraph mark, not of the text, so
    // the mark has to be resolved before this.
    format.line_spacing = line_spacing(para.line, mark.size);
    format.space_before = para.space_before.value_or(0);
    format.space_after = para.space_after.value_or(0);
    format.alignment = para.alignment.value_or(Alignment::Left);
    format.page_break_before = (!in_table || table_start) && (para.page_break_before.value_or(false) || carried);

    const size_t first = out.size();
    const size_t first_mark = marks ? marks->size() : 0;
    ParagraphRef current = fresh_paragraph(mark, format, cell);
    // True while `current` is only the empty paragraph left open behind an inline object. The end
    // of the function uses it to decide whether that paragraph is dropped.
    bool continuation = false;
    // Room for all the paragraph's characters at once, so that they are not moved run by run and
    // the room left over is none.
    size_t expected = 0;
    for (const RunItem& item : pending.items) {
        if (const auto* text = std::get_if<TextItem>(&item)) {
            // Counts the bytes that begin a UTF-8 character and skips line ends: "aé\n" has four
            // bytes and counts as 2.
            for (const char c : text->text)
                expected += (static_cast<unsigned char>(c) & 0xC0) != 0x80 && c != '\r' && c != '\n';
        }
    }
    current->chars.reserve(expected);
    current->formats.reserve(expected);

    static const RunProps kNoRunProps;
    const RunProps* resolved_for = nullptr;  // the items of one run share their properties
    CharFormat resolved;
    for (RunItem& item : pending.items) {
        if (auto* text = std::get_if<TextItem>(&item)) {
            const RunProps* own_run = text->props ? text->props.get() : &kNoRunProps;
            // Properties are compared by address, so items that share one property object are
            // resolved once. The pending items keep these objects alive through the loop, so an
            // address cannot come to mean another run.
            if (own_run != resolved_for) {
                // Each run starts from the paragraph's layers, then takes its character style,
                // then its own properties, so direct formatting wins over both styles.
                RunLayers props = run;
                if (own_run->char_style_id)
                    for (const StyleDef* s : memo.char_style_chain(*own_run->char_style_id))
                        props.lay(s->run, NameSource::Stable);
                props.lay(*own_run, NameSource::OwnRun);
                resolved = resolve_layers(props, memo);
                resolved_for = own_run;
            }
            CharFormat f = resolved;
            // The comment belongs to the item, not to the run's properties, so it is set on a copy
            // and stays out of the reused `resolved`.
            f.comment = text->comment;
            CodePoints& chars = current->chars;
            const size_t from = chars.size();
            append_code_points(text->text, chars);
            // Line ends, and the control characters that XML cannot carry (a reference such as
            // &#0; makes them): a save could not write them back.
            chars.erase(std::remove_if(chars.begin() + static_cast<std::ptrdiff_t>(from), chars.end(),
                                       [](char32_t c) { return c < 0x20 && c != U'\t'; }),
                        chars.end());
            // One format for each character that survived the filter. `chars` and `formats` must
            // stay equally long, which is why the count is taken after the erase.
            current->formats.insert(current->formats.end(), chars.size() - from, f);
        } else if (auto* mark_item = std::get_if<CommentMarkItem>(&item)) {
            // The position is the index that the next character of this paragraph will get, so a
            // mark before any text stands at 0.
            if (marks) marks->push_back(CommentMark{mark_item->comment, current->para_id, current->chars.size()});
        } else if (auto* br = std::get_if<BreakItem>(&item)) {
            // Copied before the move below, which leaves `current` null. The new paragraph's mark
            // goes on in the format of the last character before the break.
            const CharFormat next_mark = last_format(*current);
            ParagraphFormat next_format = current->format;
            // Set afresh for each break, so a page break before the first paragraph is not
            // repeated on those split from it. Inside a table a page break only starts a new
            // paragraph.
            next_format.page_break_before = br->page && !in_table;
            out.push_back(std::move(current));
            current = fresh_paragraph(next_mark, next_format, cell);
            // The paragraph a break opens is kept even when nothing follows.
            continuation = false;
        } else {
            const uint32_t index = std::get<ObjectItem>(item).index;
            // An index beyond the list counts as inline and still gets its own paragraph.
            const bool anchored = index < objects.size() && objects[index].v_align != kAlignInline;
            if (anchored) {
                current->anchored.push_back(index);
                continue;
            }
            // An empty `current` is not written out, so an object at the start of the text, or
            // right after a break or another object, has no blank paragraph before it.
            if (!current->chars.empty() || !current->anchored.empty()) {
                const CharFormat next_mark = last_format(*current);
                ParagraphFormat next_format = current->format;
                next_format.page_break_before = false;
                out.push_back(std::move(current));
                current = fresh_paragraph(next_mark, next_format, cell);
            }
            // A break just before the object hands its page break on to the object paragraph.
            ParagraphRef object = fresh_paragraph(current->mark_format, current->format, cell);
            object->inline_object = index;
            out.push_back(std::move(object));
            // The object paragraph has taken the flag. Left set here, it would push the text after
            // the object onto yet another page.
            current->format.page_break_before = false;
            continuation = true;
        }
    }
    // Drops the empty paragraph behind a closing inline object. Text or an anchored object that
    // came after it keeps the paragraph.
    if (!(continuation && current->chars.empty() && current->anchored.empty())) {
        out.push_back(std::move(current));
    } else if (marks) {
        // A mark after a closing object stands at that object's paragraph.
        for (size_t i = first_mark; i < marks->size(); ++i)
            if ((*marks)[i].para_id == current->para_id) (*marks)[i] = CommentMark{(*marks)[i].comment, out.back()->para_id, 0};
    }
    // Characters arrive one by one; a long document keeps only what it holds.
    for (size_t i = first; i < out.size(); ++i) {
        out[i]->chars.shrink_to_fit();
        out[i]->formats.shrink_to_fit();
    }
    return out.size() - first;
}

}  // namespace quorvel
