#pragma once
// Turns one paragraph of Word markup, read as run items, into model paragraphs: resolves the
// style hierarchy, lists, spacing and fonts, and splits at breaks and inline objects.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "doc/document.h"
#include "docx/props.h"
#include "docx/styles.h"

namespace quorvel {

// The style and its basedOn ancestors, most distant ancestor first; at most 17 entries.
std::vector<const StyleDef*> style_chain(const StyleSheet& sheet, const std::string* id);
inline std::vector<const StyleDef*> style_chain(const StyleSheet& sheet, const std::optional<std::string>& id) {
    return style_chain(sheet, id ? &*id : nullptr);
}

// Copies every field the source sets onto the target; the font moves as one unit.
void overlay_run_props(RunProps& target, const RunProps& source);

// The model format of fully layered run properties; adds the font name to the table if needed.
CharFormat resolve_run_font(const RunProps& props, const ThemeFonts& theme, FontTable& fonts);

struct ParagraphStyles {
    const StyleSheet& sheet;
    const NumberingDefs& numbering;
    const ThemeFonts& theme;
};

// What one read has looked up in its styles and theme, kept for the read's later paragraphs:
// the names there can be as long as the part, and every paragraph meets them again, so each is
// hashed and compared once per read instead of once per paragraph or run. The styles, theme
// and font table must outlive it, and the font table must change only through it.
class ParagraphBuildMemo {
public:
    ParagraphBuildMemo(const ParagraphStyles& styles, FontTable& fonts) : styles_(styles), fonts_(fonts) {}

    const ParagraphStyles& styles() const { return styles_; }
    FontTable& fonts() const { return fonts_; }
    // The style of that id, or null.
    const StyleDef* find_style(const std::string& id) const;
    // style_chain of a style of the sheet, by its record.
    const std::vector<const StyleDef*>& chain_of(const StyleDef* style);
    // The default paragraph style, or null.
    const StyleDef* default_style();
    // The font index of a name, interning it as resolve_run_font does. `stable` names live as
    // long as the memo (styles, theme, literals), so their index is kept by address.
    uint8_t font_index(const std::string& name, bool stable);

    // The chain of a run's character style, and the index of a run's own font name. The runs
    // of a paragraph, and a run that goes on over paragraphs, share these texts; the last one
    // asked for is held, so that its answer stays its own.
    const std::vector<const StyleDef*>& char_style_chain(const SharedText& id);
    uint8_t own_font_index(const SharedText& name);

private:
    const ParagraphStyles& styles_;
    FontTable& fonts_;
    std::unordered_map<const StyleDef*, std::vector<const StyleDef*>> chains_;
    std::optional<const StyleDef*> default_style_;
    std::unordered_map<const std::string*, uint8_t> font_by_address_;
    std::unordered_map<std::string, uint8_t> font_by_folded_;  // ASCII-folded name -> first index
    size_t folded_count_ = 0;                                    // table names already in that map
    std::optional<SharedText> last_char_style_;
    const std::vector<const StyleDef*>* last_char_chain_ = nullptr;
    std::optional<SharedText> last_own_font_;
    uint8_t last_own_font_index_ = 0;
};

// Appends one or more paragraphs to `out`; returns how many. `section_carry` is read and
// replaced by this paragraph's own section-break flag. Page breaks (own or carried) apply
// outside tables and to the first paragraph of a table, which moves the whole table.
size_t build_paragraph(PendingParagraph&& pending, const ParagraphStyles& styles,
                       const std::vector<EmbeddedObject>& objects, FontTable& fonts,
                       std::vector<ParagraphRef>& out, bool& section_carry,
                       const std::optional<TableCell>& cell, const std::string* table_style);

// A comment reference mark as built: the paragraph it fell into and the offset it stood at.
struct CommentMark {
    uint16_t comment = 0;
    uint64_t para_id = 0;
    size_t offset = 0;
};

// The same for a reader that keeps one memo for all its paragraphs; the table's style comes as
// its record (null when the table names none or names a missing style). Comment marks are
// appended to `marks` when given, dropped otherwise.
size_t build_paragraph(PendingParagraph&& pending, ParagraphBuildMemo& memo,
                       const std::vector<EmbeddedObject>& objects, std::vector<ParagraphRef>& out,
                       bool& section_carry, const std::optional<TableCell>& cell, const StyleDef* table_style,
                       std::vector<CommentMark>* marks = nullptr);

}  // namespace quorvel
