#pragma once
// The in-memory document of one tab: shared copy-on-write paragraphs with one format per code
// point, tables and comments maps, embedded objects, fonts and page setup.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

// One process-wide sequence for paragraph ids, document ids and revisions.
uint64_t next_generation();

struct Position {
    uint64_t paragraph = 0;
    uint64_t offset = 0;
    friend auto operator<=>(const Position&, const Position&) = default;
};

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct CharFormat {
    std::optional<uint16_t> comment;
    std::optional<Rgb> color;
    std::optional<Rgb> highlight;
    uint16_t size = 22;  // half-points
    // One format per code point: the flags share a byte, so a format takes 16 bytes.
    bool bold : 1 = false;
    bool italic : 1 = false;
    bool underline : 1 = false;
    bool strike : 1 = false;
    uint8_t font = 0;
    friend bool operator==(const CharFormat&, const CharFormat&) = default;
};
static_assert(sizeof(CharFormat) <= 16);

enum class StyleKind : uint8_t { Normal = 0, Title = 1, Heading1 = 2, Heading2 = 3, Heading3 = 4 };
enum class Alignment : uint8_t { Left = 0, Center = 1, Right = 2, Justify = 3 };
enum class ListKind : uint8_t { None = 0, Bullet = 1, Numbered = 2 };
enum class VerticalMerge : uint8_t { None = 0, Restart = 1, Continue = 2 };

struct ParagraphFormat {
    int16_t line_spacing = 276;  // 240ths of a line
    uint16_t space_before = 0;   // twips
    uint16_t space_after = 160;  // twips
    uint8_t list_level = 0;      // 0..8
    StyleKind style = StyleKind::Normal;
    Alignment alignment = Alignment::Left;
    ListKind list_kind = ListKind::None;
    bool page_break_before = false;
    friend bool operator==(const ParagraphFormat&, const ParagraphFormat&) = default;
};

struct TableCell {
    uint32_t table_id = 0;
    uint16_t row = 0;
    uint16_t column = 0;
    uint16_t grid_span = 1;  // readers treat 0 as 1
    VerticalMerge vertical_merge = VerticalMerge::None;
    friend bool operator==(const TableCell&, const TableCell&) = default;
};

// Same cell: table id, row and column (span and merge are not part of the identity).
inline bool same_cell(const std::optional<TableCell>& a, const std::optional<TableCell>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    return a->table_id == b->table_id && a->row == b->row && a->column == b->column;
}

struct TableInfo {
    std::vector<uint32_t> grid;  // column widths in twips
    bool borders = true;
    friend bool operator==(const TableInfo&, const TableInfo&) = default;
};

struct Comment {
    std::string author;
    std::string initials;
    std::string date;
    std::string text;
    friend bool operator==(const Comment&, const Comment&) = default;
};

enum class ObjectKind : uint8_t { Picture = 0, TextBox = 1, Shape = 2, Chart = 3, Equation = 4, Other = 5 };

// Codes of h_align / v_align.
inline constexpr uint32_t kAlignByOffset = static_cast<uint32_t>(-1);
inline constexpr uint32_t kAlignInline = static_cast<uint32_t>(-2);

struct PictureData {
    std::string extension;                        // lower case, no dot
    std::shared_ptr<const std::string> bytes;     // the file's bytes
};

struct EmbeddedObject {
    std::string text;
    std::optional<std::string> raw_xml;
    std::optional<PictureData> picture;
    int64_t h_offset = 0;
    int64_t v_offset = 0;
    uint32_t h_align = kAlignByOffset;  // 'l', 'c', 'r' or kAlignByOffset
    uint32_t v_align = kAlignInline;    // 't', 'c', 'b', kAlignByOffset, or kAlignInline
    uint8_t h_relative = 1;             // 0 page, 1 margin/column, 2 paragraph/line
    uint8_t v_relative = 1;
    uint64_t cx = 0;  // EMU
    uint64_t cy = 0;
    uint64_t owner_doc_id = 0;
    bool run_level = false;
    ObjectKind kind = ObjectKind::Picture;
};

struct PageSetup {
    uint32_t width = 11906;
    uint32_t height = 16838;
    uint32_t top = 1440;
    uint32_t right = 1440;
    uint32_t bottom = 1440;
    uint32_t left = 1440;
    friend bool operator==(const PageSetup&, const PageSetup&) = default;
};

inline constexpr size_t kMaxFonts = 256;
// More paragraphs than any real document has (the largest hold tens of thousands); a file with
// more is refused while it is read, before the model and its layout grow past the memory.
inline constexpr size_t kMaxParagraphs = 1'000'000;
// The reason such a file is refused, in the current language.
std::string too_many_paragraphs_text();

struct FontTable {
    std::vector<std::string> names;
    // Index of the name (ASCII case folded), or none.
    std::optional<uint8_t> find(std::string_view name) const;
    // The name for a format's font index; an index past the end reads as "Calibri".
    const std::string& name_of(uint8_t index) const;
};

struct Paragraph {
    std::vector<char32_t> chars;
    std::vector<CharFormat> formats;
    std::vector<uint32_t> anchored;
    std::optional<uint32_t> inline_object;
    uint64_t para_id = 0;
    CharFormat mark_format;
    ParagraphFormat format;
    std::optional<TableCell> table_cell;

    size_t size() const { return chars.size(); }
    bool empty() const { return chars.empty(); }
    bool is_object() const { return inline_object.has_value(); }
};

using ParagraphRef = std::shared_ptr<Paragraph>;
using ObjectRef = std::shared_ptr<const EmbeddedObject>;

struct PackageExtras;   // defined by the .docx reader
struct DocContent;

// Header and footer bodies of an opened package: slots default, first page, even pages.
struct HeaderFooters {
    std::array<std::shared_ptr<const DocContent>, 3> headers;
    std::array<std::shared_ptr<const DocContent>, 3> footers;
    uint32_t header_distance = 708;
    uint32_t footer_distance = 708;
    bool title_page = false;
    bool even_odd = false;
};

struct DocContent {
    std::vector<ParagraphRef> paragraphs;
    FontTable fonts;
    std::vector<ObjectRef> objects;
    PageSetup page_setup;
    std::map<uint32_t, TableInfo> tables;
    std::map<uint16_t, Comment> comments;
    std::shared_ptr<const PackageExtras> package_extras;
    std::shared_ptr<const HeaderFooters> header_footers;
    uint64_t doc_id = 0;
    uint64_t revision = 0;

    const Paragraph& para(size_t i) const { return *paragraphs[i]; }
    size_t size() const { return paragraphs.size(); }
    // The object an index names, or null when it is past the list's end.
    const EmbeddedObject* object(uint32_t index) const {
        return index < objects.size() ? objects[index].get() : nullptr;
    }
};

enum class UndoKind : uint8_t { Typing = 0, Deleting = 1, Structural = 2, None = 255 };

struct UndoEntry {
    DocContent content;
    Position anchor;
    Position caret;
};

// 0 nested tables, 1 footnote markers, 2 tracked changes, 3 links, 4 fields, 5 earlier sections
// page layouts, 6 raised and lowered text
using DocWarning = uint8_t;

// Caches owned by the page view; opaque here so the model does not depend on the GUI.
struct DocLayout;
struct GalleyCache;
struct TextureCache;
struct HeaderFooterLayoutCache;

// A paragraph's counts, known while the paragraph object and its id stay.
struct ParagraphCount {
    const Paragraph* para = nullptr;
    uint64_t para_id = 0;
    uint64_t words = 0;
    uint64_t characters = 0;
};

struct CountCache {
    uint64_t revision = 0;
    uint64_t words = 0;
    uint64_t characters = 0;
    bool valid = false;
    std::vector<ParagraphCount> paragraphs;
};

struct HeaderFooterCacheKey {
    float zoom = 0.0f;
    PageSetup page_setup;
};

struct Doc {
    DocContent content;
    std::vector<UndoEntry> undo_stack;
    std::vector<UndoEntry> redo_stack;
    std::shared_ptr<DocLayout> layout;
    std::optional<float> goal_x;
    UndoKind last_undo_kind = UndoKind::None;
    double last_push_time = 0.0;
    std::shared_ptr<GalleyCache> galley_cache;
    std::shared_ptr<TextureCache> texture_cache;
    std::shared_ptr<HeaderFooterLayoutCache> header_footer_cache;
    Position anchor;
    Position caret;
    uint64_t tab_id = 0;
    double caret_activity_time = 0.0;
    double input_time = 0.0;
    std::array<float, 2> view_size{800.0f, 600.0f};
    CountCache count_cache;
    std::optional<CharFormat> typing_format;
    float zoom = 1.0f;
    HeaderFooterCacheKey header_footer_cache_key;
    bool scroll_to_caret = false;
    bool drag_selecting = false;
    std::string title;
    std::vector<DocWarning> warnings;
    std::optional<std::string> path;
    uint64_t saved_revision = 0;
    bool plain_text = false;
    bool warnings_dismissed = false;
    bool lossy_save_confirmed = false;
    // The memory ran out while the first layout was made: the tab cannot be shown.
    bool first_layout_failed = false;

    bool modified() const { return content.revision != saved_revision; }
    bool has_selection() const { return anchor != caret; }
    Position selection_start() const { return caret < anchor ? caret : anchor; }
    Position selection_end() const { return caret < anchor ? anchor : caret; }
};

// A Doc around new or read content, with the tab's start values.
Doc make_doc(DocContent content);

DocContent new_document();
Paragraph default_paragraph();
Paragraph& paragraph_mut(DocContent& content, size_t index);
uint8_t intern_font(DocContent& content, std::string_view name);
ParagraphRef clone_paragraph(const Paragraph& paragraph);
Comment clone_comment(const Comment& comment);
DocContent clone_doc_content(const DocContent& content);
Position clamp_position(const DocContent& content, Position p);
// Marks that the next change starts a new undo step.
void break_undo_coalescing(Doc& doc);

}  // namespace quorvel
