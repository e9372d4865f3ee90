#include "docx/build_paragraph.h"

#include <algorithm>
#include <memory>

#include "core/utf8.h"

namespace quorvel {

namespace {

constexpr size_t kMaxStyleChain = 17;

template <class T>
void take(std::optional<T>& target, const std::optional<T>& source) {
    if (source) target = source;
}

void overlay_para_props(ParaProps& target, const ParaProps& source) {
    take(target.style_id, source.style_id);
    take(target.numbering_id, source.numbering_id);
    take(target.left_indent, source.left_indent);
    take(target.space_before, source.space_before);
    take(target.space_after, source.space_after);
    take(target.line, source.line);
    take(target.list_level, source.list_level);
    take(target.page_break_before, source.page_break_before);
    take(target.alignment, source.alignment);
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

StyleKind style_kind(std::string_view name, const std::string* id) {
    const std::string lid = id ? ascii_lower(*id) : std::string();
    if (name == "title" || lid == "title") return StyleKind::Title;
    if (name == "heading 1" || lid == "heading1") return StyleKind::Heading1;
    if (name == "heading 2" || lid == "heading2") return StyleKind::Heading2;
    if (name.starts_with("heading ")) return StyleKind::Heading3;
    if (lid.size() == 8 && lid.starts_with("heading")) return StyleKind::Heading3;
    return StyleKind::Normal;
}

int16_t line_spacing(const std::optional<LineRule>& line, uint16_t size) {
    if (!line) return 240;
    if (line->auto_rule) return static_cast<int16_t>(std::clamp<int>(line->value, 240, 720));
    const float height = static_cast<float>(size) * 0.5f * 20.0f * 1.17f;
    float v = static_cast<float>(line->value) / height * 240.0f;
    v = std::clamp(v, 240.0f, 720.0f);
    return static_cast<int16_t>(v);
}

ParagraphRef fresh_paragraph(const CharFormat& mark, const ParagraphFormat& format,
                             const std::optional<TableCell>& cell) {
    auto p = std::make_shared<Paragraph>();
    p->para_id = next_generation();
    p->mark_format = mark;
    p->format = format;
    p->table_cell = cell;
    return p;
}

const CharFormat& last_format(const Paragraph& p) { return p.formats.empty() ? p.mark_format : p.formats.back(); }

}  // namespace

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
    if (source.has_font()) {
        target.font_name = source.font_name;
        target.theme_font = source.theme_font;
    }
}

CharFormat resolve_run_font(const RunProps& props, const ThemeFonts& theme, FontTable& fonts) {
    std::string_view name;
    if (props.font_name) {
        name = *props.font_name;
    } else if (props.theme_font == ThemeFont::Major) {
        name = theme.major ? std::string_view(*theme.major) : std::string_view("Calibri Light");
    } else {
        name = theme.minor ? std::string_view(*theme.minor) : std::string_view("Calibri");
    }
    uint8_t index = 0;
    if (auto found = fonts.find(name)) {
        index = *found;
    } else if (fonts.names.size() < kMaxFonts) {
        fonts.names.emplace_back(name);
        index = static_cast<uint8_t>(fonts.names.size() - 1);
    }
    CharFormat f;
    f.size = props.size.value_or(22);
    f.bold = props.bold.value_or(false);
    f.italic = props.italic.value_or(false);
    f.underline = props.underline.value_or(false);
    f.strike = props.strike.value_or(false);
    f.color = props.color.value_or(std::nullopt);
    f.highlight = props.highlight.value_or(std::nullopt);
    f.font = index;
    return f;
}

size_t build_paragraph(PendingParagraph&& pending, const ParagraphStyles& styles,
                       const std::vector<EmbeddedObject>& objects, FontTable& fonts,
                       std::vector<ParagraphRef>& out, bool& section_carry,
                       const std::optional<TableCell>& cell, const std::string* table_style) {
    const StyleSheet& sheet = styles.sheet;
    const bool carried = section_carry;
    section_carry = pending.section_break;
    const bool in_table = cell.has_value();

    // Layers: document defaults, table style, paragraph style, own properties.
    const std::string* style_id = pending.props.style_id         ? &*pending.props.style_id
                                  : sheet.default_paragraph_style ? &*sheet.default_paragraph_style
                                                                  : nullptr;
    const auto chain = style_chain(sheet, style_id);
    ParaProps para = sheet.default_para;
    RunProps run = sheet.default_run;
    if (in_table && table_style) {
        for (const StyleDef* s : style_chain(sheet, table_style)) {
            overlay_para_props(para, s->para);
            overlay_run_props(run, s->run);
        }
    }
    for (const StyleDef* s : chain) {
        overlay_para_props(para, s->para);
        overlay_run_props(run, s->run);
    }
    const ParaProps& own = pending.props;
    overlay_para_props(para, own);

    RunProps mark_props = run;
    overlay_run_props(mark_props, pending.mark);
    const CharFormat mark = resolve_run_font(mark_props, styles.theme, fonts);

    ParagraphFormat format;
    // Lists: a numbering id (0 meaning none) and the level's number format decide.
    bool listed = false;
    if (para.numbering_id && *para.numbering_id != 0) {
        const uint8_t level = para.list_level.value_or(0);
        ListKind kind = ListKind::Bullet;
        listed = true;
        auto num = styles.numbering.nums.find(*para.numbering_id);
        if (num != styles.numbering.nums.end()) {
            if (const std::string* fmt = styles.numbering.level_format(num->second, level)) {
                if (*fmt == "none") {
                    listed = false;
                } else if (*fmt != "bullet") {
                    kind = ListKind::Numbered;
                }
            }
        }
        if (listed) {
            format.list_kind = kind;
            format.list_level = level;
        }
    }
    if (!listed) {
        format.list_kind = ListKind::None;
        format.list_level = 0;
        if (para.left_indent) {
            const int64_t left = std::max<int64_t>(*para.left_indent, 0);
            format.list_level = static_cast<uint8_t>(std::min<int64_t>((left + 360) / 720, 8));
        }
    }
    const std::string_view style_name = chain.empty() ? std::string_view() : std::string_view(chain.back()->name);
    format.style = style_kind(style_name, style_id);
    format.line_spacing = line_spacing(para.line, mark.size);
    format.space_before = para.space_before.value_or(0);
    format.space_after = para.space_after.value_or(0);
    format.alignment = para.alignment.value_or(Alignment::Left);
    format.page_break_before = !in_table && (para.page_break_before.value_or(false) || carried);

    const size_t first = out.size();
    ParagraphRef current = fresh_paragraph(mark, format, cell);
    bool continuation = false;

    static const RunProps kNoRunProps;
    const RunProps* resolved_for = nullptr;  // the items of one run share their properties
    CharFormat resolved;
    for (RunItem& item : pending.items) {
        if (auto* text = std::get_if<TextItem>(&item)) {
            const RunProps* own_run = text->props ? text->props.get() : &kNoRunProps;
            if (own_run != resolved_for) {
                RunProps props = run;
                if (own_run->char_style_id) {
                    for (const StyleDef* s : style_chain(sheet, own_run->char_style_id)) overlay_run_props(props, s->run);
                }
                overlay_run_props(props, *own_run);
                resolved = resolve_run_font(props, styles.theme, fonts);
                resolved_for = own_run;
            }
            CharFormat f = resolved;
            f.comment = text->comment;
            const CodePoints cps = utf8_to_code_points(text->text);
            for (char32_t c : cps) {
                if (c == U'\r' || c == U'\n') continue;
                current->chars.push_back(c);
                current->formats.push_back(f);
            }
        } else if (auto* br = std::get_if<BreakItem>(&item)) {
            const CharFormat next_mark = last_format(*current);
            ParagraphFormat next_format = current->format;
            next_format.page_break_before = br->page && !in_table;
            out.push_back(std::move(current));
            current = fresh_paragraph(next_mark, next_format, cell);
            // The paragraph a break opens is kept even when nothing follows.
            continuation = false;
        } else {
            const uint32_t index = std::get<ObjectItem>(item).index;
            const bool anchored = index < objects.size() && objects[index].v_align != kAlignInline;
            if (anchored) {
                current->anchored.push_back(index);
                continue;
            }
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
            current->format.page_break_before = false;
            continuation = true;
        }
    }
    if (!(continuation && current->chars.empty() && current->anchored.empty())) out.push_back(std::move(current));
    return out.size() - first;
}

}  // namespace quorvel
