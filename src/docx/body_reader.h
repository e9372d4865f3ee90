#pragma once
// One forward pass over a WordprocessingML part (document, header or footer) into a DocContent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "doc/document.h"
#include "docx/package_extras.h"
#include "docx/parts.h"
#include "docx/styles.h"

namespace quorvel {

struct BodyReadContext {
    const StyleSheet& styles;
    const NumberingDefs& numbering;
    const ThemeFonts& theme;
    const PartContext& part;
    const CommentIdMap& comment_ids;
    bool header_mode = false;
};

struct BodyReadResult {
    DocContent content;
    std::vector<DocWarning> warnings;  // unique, first-seen order
    // The last section's references, with those of the kinds it lacks taken from the nearest
    // earlier section that has them.
    std::vector<HeaderFooterRef> header_footer_refs;
    std::string root_attributes;
    std::optional<uint32_t> header_distance;
    std::optional<uint32_t> footer_distance;
    bool title_page = false;
};

inline constexpr DocWarning kWarningNestedTables = 0;
inline constexpr DocWarning kWarningFootnotes = 1;
inline constexpr DocWarning kWarningTrackedChanges = 2;
inline constexpr DocWarning kWarningLinks = 3;
inline constexpr DocWarning kWarningFields = 4;
inline constexpr DocWarning kWarningSectionLayouts = 5;
inline constexpr DocWarning kWarningRaisedText = 6;

inline constexpr char32_t kPageNumberChar = U'\uE000';
inline constexpr char32_t kPageCountChar = U'\uE001';

// Fails only on a fatal XML error ("damaged document: <tokenizer message>").
Result<BodyReadResult> read_document_body(std::string_view text, const BodyReadContext& context);

// The references of the last section, followed by those it inherits: for each kind (header or
// footer; default, first or even) it has none of, the references of that kind of the nearest
// earlier section that has some.
std::vector<HeaderFooterRef> inherited_header_footer_refs(const std::vector<std::vector<HeaderFooterRef>>& earlier,
                                                         std::vector<HeaderFooterRef> last);

// The first word of a field instruction, ASCII letters upper-cased; empty when it has none.
std::string field_word(std::string_view instruction);
// U+E000 for PAGE, U+E001 for NUMPAGES and SECTIONPAGES (first word, ASCII case ignored).
std::optional<char32_t> field_placeholder_char(std::string_view instruction);
// Hex digits in either case with an optional '+'; none on overflow or anything else.
std::optional<uint32_t> parse_hex_u32(std::string_view text);
std::optional<uint16_t> internal_comment_id(const CommentIdMap& map, std::string_view id);

// The comment ranges open at a point of the text, in opening order. An end removes every
// opening of its id, so only each id's latest opening matters; a list linked through the ids
// keeps every step constant-time however many ranges a file opens.
class OpenCommentRanges {
public:
    void start(uint16_t id);
    // Removes every opening of `id`, keeping the others in order.
    void end(uint16_t id);
    // The range opened last among those still open.
    std::optional<uint16_t> last() const;

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    void unlink(uint16_t id);
    std::vector<uint32_t> prev_;
    std::vector<uint32_t> next_;
    std::vector<bool> open_;
    uint32_t tail_ = kNone;
};

inline void end_comment_range(OpenCommentRanges& open, uint16_t id) { open.end(id); }

}  // namespace quorvel
