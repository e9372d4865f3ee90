#pragma once
// Turns one paragraph of Word markup, read as run items, into model paragraphs: resolves the
// style hierarchy, lists, spacing and fonts, and splits at breaks and inline objects.
#include <cstddef>
#include <optional>
#include <string>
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

// Appends one or more paragraphs to `out`; returns how many. `section_carry` is read and
// replaced by this paragraph's own section-break flag.
size_t build_paragraph(PendingParagraph&& pending, const ParagraphStyles& styles,
                       const std::vector<EmbeddedObject>& objects, FontTable& fonts,
                       std::vector<ParagraphRef>& out, bool& section_carry,
                       const std::optional<TableCell>& cell, const std::string* table_style);

}  // namespace quorvel
