/*
 * Reads a document body, or a header or footer, from XML into paragraphs, objects, warnings and
 * section data. An event loop sends each element to one of three places: a captured object's
 * markup, a skipped subtree, or the normal handlers, which track open elements on a stack and
 * gather runs into one pending paragraph. Finishing that paragraph builds it into the content.
 * Section breaks, comment ranges and fields carry state from one paragraph to the next. When the
 * input ends, a last step settles an open section break, anchors comments left without text and
 * fills in what a document needs.
 */
#include "docx/body_reader.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unordered_map>

#include "core/language.h"
#include "core/utf8.h"
#include "docx/build_paragraph.h"
#include "docx/header_footer_reader.h"
#include "docx/objects_reader.h"
#include "docx/tables_reader.h"
#include "xml/attributes.h"
#include "xml/xml_reader.h"

namespace quorvel {

// Gives the field's name in capitals, without its switches: " page \* MERGEFORMAT" becomes "PAGE".
// An instruction that is empty or all white space gives an empty word.
std::string field_word(std::string_view instruction) {
    size_t i = 0;
    while (i < instruction.size()) {
        const size_t n = xml_white_space_at(instruction, i);
        if (n == 0) break;
        i += n;
    }
    size_t end = i;
    while (end < instruction.size() && xml_white_space_at(instruction, end) == 0) ++end;
    std::string word(instruction.substr(i, end - i));
    for (char& c : word)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return word;
}

std::optional<char32_t> field_placeholder_char(std::string_view instruction) {
    const std::string word = field_word(instruction);
    if (word == "PAGE") return kPageNumberChar;
    if (word == "NUMPAGES" || word == "SECTIONPAGES") return kPageCountChar;
    return std::nullopt;
}

// Accepts one leading plus sign and digits of either case: "+2022" gives 0x2022. Empty text, a
// lone plus, any other character and a value above 32 bits give none.
std::optional<uint32_t> parse_hex_u32(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            d = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            d = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        value = value * 16 + static_cast<uint64_t>(d);
        // Checked after each digit: value is at most 0xFFFFFFFF before the next multiplication, so
        // the 64-bit sum cannot wrap however many digits follow.
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

std::optional<uint16_t> internal_comment_id(const CommentIdMap& map, std::string_view id) {
    auto it = map.find(std::string(id));
    if (it == map.end()) return std::nullopt;
    return it->second;
}

// The open ranges form a doubly linked list in opening order, kept in arrays indexed by comment
// id, so closing one in the middle needs no search. After starts of 1, 2 and 3, ending 2 links 1
// and 3 directly, and ending 3 then leaves 1 as the tail. The id must be open; both callers check
// this first.
void OpenCommentRanges::unlink(uint16_t id) {
    const uint32_t before = prev_[id], after = next_[id];
    if (before != kNone) next_[before] = after;
    if (after != kNone) {
        prev_[after] = before;
    } else {
        tail_ = before;
    }
    open_[id] = false;
}

void OpenCommentRanges::start(uint16_t id) {
    if (id >= open_.size()) {
        prev_.resize(id + 1u, kNone);
        next_.resize(id + 1u, kNone);
        open_.resize(id + 1u, false);
    }
    // Starting a range that is already open moves it to the tail; linking it a second time would
    // corrupt the list.
    if (open_[id]) unlink(id);
    prev_[id] = tail_;
    next_[id] = kNone;
    if (tail_ != kNone) next_[tail_] = id;
    tail_ = id;
    open_[id] = true;
}

void OpenCommentRanges::end(uint16_t id) {
    if (id < open_.size() && open_[id]) unlink(id);
}

std::optional<uint16_t> OpenCommentRanges::last() const {
    if (tail_ == kNone) return std::nullopt;
    return static_cast<uint16_t>(tail_);
}

namespace {

// The page of one section, as far as the model and the warnings look at it.
struct SectionLayout {
    uint32_t width = 11906, height = 16838;
    uint32_t top = 1440, right = 1440, bottom = 1440, left = 1440;
    bool landscape = false;
    uint32_t columns = 1;

    // pgSz, pgMar and cols of a sectPr; other elements change nothing.
    void read(std::string_view local, std::string_view a) {
        if (local == "pgSz") {
            auto w = attr_twips_u32(a, "w");
            auto h = attr_twips_u32(a, "h");
            // Width and height are taken together or not at all: a width of 12240 with a height of
            // 100 leaves both as they were.
            if (w && h && *w >= 2000 && *w <= 50000 && *h >= 2000 && *h <= 50000) {
                width = *w;
                height = *h;
            }
            auto orient = xml_attr(a, "orient");
            landscape = orient && orient->view() == "landscape";
        } else if (local == "pgMar") {
            // In 64 bits: the absolute value of INT32_MIN does not fit 32.
            auto margin = [&](std::string_view name, uint32_t& slot) {
                // A negative margin counts by its size, and the result is capped: -720 gives 720
                // and 20000 gives 10000. A missing one leaves its slot as it was.
                if (auto v = attr_twips_i32(a, name))
                    slot = static_cast<uint32_t>(std::min<int64_t>(std::llabs(static_cast<int64_t>(*v)), 10000));
            };
            margin("top", top);
            margin("right", right);
            margin("bottom", bottom);
            margin("left", left);
        } else if (local == "cols") {
            columns = std::max<uint32_t>(attr_u32(a, "num").value_or(1), 1);
        }
    }
    bool same_page(const SectionLayout& o) const {
        return width == o.width && height == o.height && top == o.top && right == o.right && bottom == o.bottom &&
               left == o.left && landscape == o.landscape;
    }
};

// What the comment ranges of a read claimed, counted in text items: a range that ends up
// holding none of its text lost it to a range opened after it.
struct CommentClaim {
    // Marks a point not reached yet. opened_at and closed_at are values of the reader's
    // text_items_, so their difference is the number of text items read inside the range.
    static constexpr uint64_t kOpen = UINT64_MAX;
    uint64_t opened_at = kOpen;
    uint64_t closed_at = kOpen;
    // Items that got this comment as their owner, which can be fewer than the range spans when a
    // later range was open inside it.
    uint64_t held = 0;
    // The comment that holds the first text item of the range.
    std::optional<uint16_t> first_holder;
    bool opened() const { return opened_at != kOpen; }
};

// The character of a sym element as UTF-8: "2022" gives a bullet. None for a missing or malformed
// code, a surrogate, a value above 0x10FFFF, and 0xF000 to 0xF0FF, private codes whose look
// depends on the font.
std::optional<std::string> symbol_text(std::string_view attributes) {
    auto c = xml_attr(attributes, "char");
    if (!c) return std::nullopt;
    auto cp = parse_hex_u32(c->view());
    if (!cp) return std::nullopt;
    const bool scalar = *cp <= 0x10FFFF && (*cp < 0xD800 || *cp > 0xDFFF);
    if (!scalar || (*cp >= 0xF000 && *cp <= 0xF0FF)) return std::nullopt;
    std::string s;
    append_utf8(s, static_cast<char32_t>(*cp));
    return s;
}

// A complex field goes from None through Instruction, while its instruction text is gathered, to
// Result, while its stored result is read. A simple field starts in Result, since its instruction
// is an attribute. emitted is set once the placeholder has replaced the result.
struct FieldState {
    enum Kind { None, Instruction, Result } kind = None;
    std::string instruction;
    std::optional<char32_t> placeholder;
    bool emitted = false;
};

// Holds the state of one read and is used once, as run() moves the result out. The text and the
// context are kept as a view and a reference, so both must outlive the reader.
class BodyReader {
public:
    BodyReader(std::string_view text, const BodyReadContext& ctx)
        : text_(text),
          ctx_(ctx),
          styles_{ctx.styles, ctx.numbering, ctx.theme},
          memo_(styles_, result_.content.fonts),
          pictures_(ctx.part),
          reader_(text) {}

    Result<BodyReadResult> run();

private:
    std::string_view parent() const { return stack_.empty() ? std::string_view() : stack_.back(); }
    std::string_view grandparent() const {
        return stack_.size() < 2 ? std::string_view() : stack_[stack_.size() - 2];
    }
    void warn(DocWarning w) {
        if (std::find(result_.warnings.begin(), result_.warnings.end(), w) == result_.warnings.end())
            result_.warnings.push_back(w);
    }
    void push(std::string_view name) {
        stack_.push_back(name);
        if (name == "moveFrom") ++move_from_open_;
        if (name == "del") ++del_open_;
    }
    // Adds text to the pending paragraph under the comment range opened last; text outside a
    // paragraph is dropped. The text items of a run share one copy of its properties, made at the
    // first item and made anew after a property changes.
    void add_text(std::string text) {
        if (!pending_) return;
        if (!run_snapshot_) run_snapshot_ = std::make_shared<const RunProps>(run_props_);
        const std::optional<uint16_t> comment = open_comments_.last();
        pending_->items.emplace_back(TextItem{std::move(text), run_snapshot_, comment});
        if (comment) {
            ++claims_[*comment].held;
            // Tells each range still waiting for its first text which comment got it; if that is
            // another one, the range may be shadowed. A range closed in the meantime contained no
            // text and gets no holder.
            for (uint16_t waiting : awaiting_first_item_)
                if (claims_[waiting].closed_at == CommentClaim::kOpen) claims_[waiting].first_holder = comment;
            awaiting_first_item_.clear();
        }
        ++text_items_;
    }

    void start(const XmlEvent& ev);
    void end(const XmlEvent& ev);
    void text(const XmlEvent& ev);
    void finish_paragraph();
    void end_capture();
    void field_char(std::string_view attributes);
    void note_field(std::string_view instruction);
    void comment_range(bool start, uint16_t id);
    bool read_text_fallback(std::string_view markup);
    void paragraph_section_child(const XmlEvent& ev);
    void section_type(std::string_view attributes);
    void open_section_break();
    void decide_section_break(bool new_page);
    void paragraphs_added(size_t first);
    void start_new_page(size_t index);
    std::optional<TableBorderSides> table_style_borders();
    uint64_t claimed_items(uint16_t comment) const;
    bool anchor_near(size_t paragraph, size_t offset, uint16_t comment);
    void anchor_point_comments();
    void keep_shadowed_comments();
    void assemble();

    std::string_view text_;
    const BodyReadContext& ctx_;
    // memo_ is built from styles_ and from the font table in result_, and members are initialized
    // in the order of their declaration, so these two must stay above it.
    BodyReadResult result_;
    ParagraphStyles styles_;
    ParagraphBuildMemo memo_;
    PictureSource pictures_;
    XmlReader reader_;

    // Local names of the open elements that start() let through. Captured and skipped elements
    // return before the push, and their ends are counted down in run(), so pushes and pops match.
    std::vector<std::string_view> stack_;
    // Moved-away text uses ordinary t elements, so text() has to check this count. Deleted text
    // comes as delText, which is skipped, so the count of open del elements serves only comment
    // references.
    size_t move_from_open_ = 0;
    size_t del_open_ = 0;
    // Depth inside a subtree being skipped, and below it one being captured, with the subtree's
    // root as 1; 0 means none. At most one of the two is above 0.
    size_t skip_depth_ = 0;
    size_t capture_depth_ = 0;
    size_t capture_start_ = 0;
    bool capture_run_level_ = false;
    std::optional<PendingParagraph> pending_;
    RunProps run_props_;
    std::shared_ptr<const RunProps> run_snapshot_;  // run_props_ as the run's items share it
    OpenCommentRanges open_comments_;
    FieldState field_;
    // A section break moves the first paragraph after it to a new page unless the next
    // section's type, which comes with that section's properties later, says otherwise.
    struct SectionBreak {
        bool open = false;            // the next section's type is not known yet
        bool awaiting_target = false;  // no paragraph has been added since the break
        std::optional<size_t> target;
        std::optional<bool> new_page;
    } break_;
    bool section_type_seen_ = false;
    // The section properties of a paragraph are being skipped; only their header and footer
    // references and their break type are read.
    bool in_paragraph_section_ = false;
    // References of each section that ends at a paragraph, in document order.
    std::vector<std::vector<HeaderFooterRef>> earlier_sections_;
    // The reference marks as built.
    std::vector<CommentMark> comment_marks_;
    // The body's own section (the last) and those that end at paragraphs.
    SectionLayout section_;
    std::vector<SectionLayout> earlier_layouts_;
    std::vector<CommentClaim> claims_;
    std::vector<uint16_t> awaiting_first_item_;
    uint64_t text_items_ = 0;
    // Characters looked at for point comments: a file of countless comments on text that
    // others hold all around must not make the read quadratic.
    uint64_t anchor_budget_ = uint64_t{1} << 26;
    bool capture_alternate_ = false;
    TableReadState tables_;
    std::vector<EmbeddedObject> objects_;
};

Result<BodyReadResult> BodyReader::run() {
    // The reader then works on the text after the byte order mark, so its offsets differ from
    // those in text_ by three; end_capture() uses the reader's own text for that reason.
    if (text_.size() >= 3 && text_.starts_with("\xEF\xBB\xBF")) reader_ = XmlReader(text_.substr(3));
    for (;;) {
        XmlEvent ev = xml_next(reader_);
        switch (ev.kind) {
        case XmlEvent::Error:
            return fail(std::string(tr("damaged document", "dokumen rusak")) + ": " + ev.message);
        case XmlEvent::Eof:
            assemble();
            if (result_.content.paragraphs.size() > kMaxParagraphs) return fail(too_many_paragraphs_text());
            return std::move(result_);
        case XmlEvent::Start:
            if (capture_depth_ > 0) {
                ++capture_depth_;
            } else if (skip_depth_ > 0) {
                // At depth 1 the element is a direct child of the paragraph's section properties;
                // deeper ones are not looked at.
                if (in_paragraph_section_ && skip_depth_ == 1) paragraph_section_child(ev);
                ++skip_depth_;
            } else {
                start(ev);
                if (result_.content.paragraphs.size() > kMaxParagraphs) return fail(too_many_paragraphs_text());
            }
            break;
        case XmlEvent::End:
            if (capture_depth_ > 0) {
                if (--capture_depth_ == 0) end_capture();
            } else if (skip_depth_ > 0) {
                if (--skip_depth_ == 0 && in_paragraph_section_) {
                    in_paragraph_section_ = false;
                    if (earlier_layouts_.back().columns > 1) warn(kWarningSectionLayouts);
                    // Properties without a type mean a section that starts on a new page. The
                    // decision concerns the break left open by the previous section; the break at
                    // this paragraph opens later, in finish_paragraph().
                    if (!section_type_seen_) decide_section_break(true);
                }
            } else {
                end(ev);
            }
            break;
        case XmlEvent::Text:
            if (capture_depth_ == 0 && skip_depth_ == 0) text(ev);
            break;
        }
    }
}

// Handles an element outside captures and skips; the first matching branch wins, so an object in a
// run is captured before the later test for the same names would skip it. Branches that return
// have handed over the whole subtree to run(); the others reach the push at the end, so that end()
// can pop the element.
void BodyReader::start(const XmlEvent& ev) {
    const std::string_view n = local_name(ev.name);
    const std::string_view a = ev.attributes;
    const std::string_view p = parent();
    const std::string_view g = grandparent();
    const bool open = pending_.has_value();

    if (n == "r") {
        run_props_ = RunProps{};
        run_snapshot_.reset();
    } else if (n == "p") {
        finish_paragraph();
        pending_.emplace();
    } else if (is_table_element(n, p)) {
        table_start(tables_, n, p, a, result_.warnings);
    } else if ((n == "drawing" || n == "pict" || n == "object" || n == "AlternateContent") && p == "r" && open) {
        capture_depth_ = 1;
        capture_start_ = ev.tag_start;
        capture_run_level_ = true;
        capture_alternate_ = n == "AlternateContent";
        return;
    } else if ((n == "oMath" || n == "oMathPara") && p == "p" && open) {
        capture_depth_ = 1;
        capture_start_ = ev.tag_start;
        capture_run_level_ = false;
        capture_alternate_ = false;
        return;
    } else if (n == "drawing" || n == "pict" || n == "object" || n == "oMath" || n == "oMathPara") {
        skip_depth_ = 1;
        return;
    } else if (n == "AlternateContent") {
        // Read through: the Choice branch is ordinary content, the Fallback is skipped.
    } else if (n == "Fallback" || n == "delText" || n == "rPrChange" || n == "pPrChange" || n == "sectPrChange") {
        // Deleted text and the records of former properties go here too. Those records hold pPr
        // and sectPr elements of their own, whose children would otherwise overwrite the current
        // values.
        skip_depth_ = 1;
        return;
    } else if (n == "sectPr" && p == "pPr") {
        // The section properties are skipped as a subtree, but run() passes their direct children
        // to paragraph_section_child(), which writes to the back() entries added here.
        if (pending_) pending_->section_break = true;
        earlier_sections_.emplace_back();
        earlier_layouts_.emplace_back();
        in_paragraph_section_ = true;
        section_type_seen_ = false;
        skip_depth_ = 1;
        return;
    } else if (n == "sectPr" && p == "body") {
        section_type_seen_ = false;
    } else if (n == "type" && p == "sectPr" && g == "body") {
        section_type(a);
    } else if (n == "del" || n == "ins" || n == "moveFrom" || n == "moveTo") {
        warn(kWarningTrackedChanges);
    } else if (n == "footnoteReference" || n == "endnoteReference") {
        warn(kWarningFootnotes);
    } else if (n == "hyperlink") {
        if (xml_attr(a, "id") || xml_attr(a, "anchor")) warn(kWarningLinks);
    } else if (n == "commentRangeStart" || n == "commentRangeEnd") {
        if (auto id = xml_attr(a, "id"))
            if (auto internal = internal_comment_id(ctx_.comment_ids, id->view()))
                comment_range(n == "commentRangeStart", *internal);
    } else if (n == "commentReference" && p == "r" && open) {
        // A reference in text that is shown accepted as deleted goes with that text.
        if (move_from_open_ == 0 && del_open_ == 0)
            if (auto id = xml_attr(a, "id"))
                if (auto internal = internal_comment_id(ctx_.comment_ids, id->view()))
                    pending_->items.emplace_back(CommentMarkItem{*internal});
    } else if ((n == "document" || n == "hdr" || n == "ftr") && stack_.empty()) {
        result_.root_attributes = std::string(a);
    } else if ((n == "pgSz" || n == "cols") && p == "sectPr") {
        section_.read(n, a);
    } else if (n == "pgMar" && p == "sectPr") {
        section_.read(n, a);
        result_.header_distance = attr_twips_u32(a, "header");
        result_.footer_distance = attr_twips_u32(a, "footer");
    } else if ((n == "headerReference" || n == "footerReference") && p == "sectPr" && g == "body") {
        auto type = xml_attr(a, "type");
        auto id = xml_attr(a, "id");
        if (type && id) result_.header_footer_refs.push_back(HeaderFooterRef{type->str(), id->str(), n == "footerReference"});
    } else if (n == "titlePg" && p == "sectPr" && g == "body") {
        result_.title_page = read_on_off(a);
    } else if (n == "fldChar") {
        field_char(a);
    } else if (n == "fldSimple") {
        auto instr = xml_attr(a, "instr");
        if (instr) note_field(instr->view());
        field_ = FieldState{FieldState::Result, {}, instr ? field_placeholder_char(instr->view()) : std::nullopt, false};
    } else if (n == "instrText") {
        // Its text feeds the instruction; it never shows.
    } else if (p == "rPr" && g == "r" && open) {
        read_rpr_child(run_props_, n, a);
        run_snapshot_.reset();
        if (n == "vertAlign") {
            auto v = xml_attr(a, "val");
            if (v && (v->view() == "superscript" || v->view() == "subscript")) warn(kWarningRaisedText);
        } else if (n == "position") {
            if (attr_half_points_i32(a, "val").value_or(0) != 0) warn(kWarningRaisedText);
        }
    } else if (p == "rPr" && g == "pPr" && open) {
        read_rpr_child(pending_->mark, n, a);
    } else if (p == "pPr" && open) {
        read_ppr_child(pending_->props, n, a);
    } else if (p == "numPr" && g == "pPr" && open) {
        read_ppr_child(pending_->props, n, a);
    } else if (n == "br" && p == "r" && open) {
        auto type = xml_attr(a, "type");
        const bool page = type && (type->view() == "page" || type->view() == "column");
        pending_->items.emplace_back(BreakItem{page});
    } else if (n == "cr" && p == "r" && open) {
        pending_->items.emplace_back(BreakItem{false});
    } else if ((n == "tab" || n == "ptab") && p == "r" && open) {
        // The parent test matters: tab elements also define tab stops inside paragraph properties,
        // and those are not text.
        add_text("\t");
    } else if (n == "noBreakHyphen" && p == "r" && open) {
        add_text("-");
    } else if (n == "sym" && p == "r" && open) {
        if (auto s = symbol_text(a)) add_text(std::move(*s));
    }
    push(n);
}

// A field shows its stored result; only page fields are made live, and those only in headers
// and footers, so any other field of the body is kept as its text.
void BodyReader::note_field(std::string_view instruction) {
    const std::string word = field_word(instruction);
    if (word.empty() || word == "PAGE" || word == "NUMPAGES" || word == "SECTIONPAGES") return;
    if (word == "HYPERLINK") warn(kWarningLinks);
    warn(kWarningFields);
}

// Keeps two records: open_comments_ decides who owns the next text, and claims_ remembers the
// first opening and first closing for the passes in assemble(). A repeated start makes the range
// the newest again without changing where it began.
void BodyReader::comment_range(bool start, uint16_t id) {
    if (id >= claims_.size()) claims_.resize(id + 1u);
    CommentClaim& claim = claims_[id];
    if (start) {
        open_comments_.start(id);
        if (!claim.opened()) {
            claim.opened_at = text_items_;
            awaiting_first_item_.push_back(id);
        }
    } else {
        end_comment_range(open_comments_, id);
        if (claim.opened() && claim.closed_at == CommentClaim::kOpen) claim.closed_at = text_items_;
    }
}

void BodyReader::field_char(std::string_view attributes) {
    auto type = xml_attr(attributes, "fldCharType");
    if (field_.kind == FieldState::Instruction) note_field(field_.instruction);
    if (type && type->view() == "begin") {
        field_ = FieldState{FieldState::Instruction, {}, std::nullopt, false};
    } else if (type && type->view() == "separate") {
        if (field_.kind == FieldState::Instruction) {
            field_ = FieldState{FieldState::Result, {}, field_placeholder_char(field_.instruction), false};
        } else {
            field_ = FieldState{};
        }
    } else {
        field_ = FieldState{};
    }
}

void BodyReader::paragraph_section_child(const XmlEvent& ev) {
    const std::string_view n = local_name(ev.name);
    earlier_layouts_.back().read(n, ev.attributes);
    if (n == "headerReference" || n == "footerReference") {
        auto type = xml_attr(ev.attributes, "type");
        auto id = xml_attr(ev.attributes, "id");
        if (type && id)
            earlier_sections_.back().push_back(HeaderFooterRef{type->str(), id->str(), n == "footerReference"});
    } else if (n == "type") {
        section_type(ev.attributes);
    }
}

// A section's type says how it starts: on the same page (or column) for "continuous" and
// "nextColumn", on a new page otherwise.
void BodyReader::section_type(std::string_view attributes) {
    section_type_seen_ = true;
    auto v = xml_attr(attributes, "val");
    decide_section_break(!(v && (v->view() == "continuous" || v->view() == "nextColumn")));
}

// Both flags start set: the first paragraph to come is the possible target, and the type is read
// with the next section's properties.
void BodyReader::open_section_break() { break_ = SectionBreak{true, true, std::nullopt, std::nullopt}; }

// The type and the target paragraph can come in either order. With the target known, the page
// break is set now; with no paragraph yet, the answer waits in new_page for paragraphs_added().
// The second case arises when the next section consists of one paragraph, whose own properties are
// read before it is built.
void BodyReader::decide_section_break(bool new_page) {
    if (!break_.open) return;
    break_.open = false;
    if (break_.target) {
        if (new_page) start_new_page(*break_.target);
        break_.target.reset();
    } else if (break_.awaiting_target) {
        break_.new_page = new_page;
    }
}

// Only the first paragraph after a break matters; later calls return at once. If the type is
// already known it is applied here, otherwise the index is kept for decide_section_break().
void BodyReader::paragraphs_added(size_t first) {
    if (!break_.awaiting_target) return;
    break_.awaiting_target = false;
    if (break_.new_page) {
        if (*break_.new_page) start_new_page(first);
        break_.new_page.reset();
    } else if (break_.open) {
        break_.target = first;
    }
}

// Outside tables, and for a table's first paragraph, which moves the whole table.
void BodyReader::start_new_page(size_t index) {
    std::vector<ParagraphRef>& paragraphs = result_.content.paragraphs;
    if (index >= paragraphs.size()) return;
    Paragraph& p = *paragraphs[index];
    const bool table_start = index == 0 || !paragraphs[index - 1]->table_cell ||
                             paragraphs[index - 1]->table_cell->table_id != p.table_cell->table_id;
    if (!p.table_cell || table_start) p.format.page_break_before = true;
}

// The borders the table's style chain sets, or none when the table names no style the styles
// part defines.
std::optional<TableBorderSides> BodyReader::table_style_borders() {
    if (tables_.frames.size() != 1 || tables_.frames.front().nested) return std::nullopt;
    const TableFrame& f = tables_.frames.front();
    const std::optional<std::string>& id = f.table_style ? f.table_style : ctx_.styles.default_table_style;
    if (!id) return std::nullopt;
    const StyleDef* style = memo_.find_style(*id);
    if (!style) return std::nullopt;
    TableBorderSides sides;
    for (const StyleDef* s : memo_.chain_of(style)) sides.overlay(s->table_borders);
    return sides;
}

void BodyReader::end(const XmlEvent&) {
    if (stack_.empty()) return;
    const std::string_view n = stack_.back();
    stack_.pop_back();
    if (n == "moveFrom") --move_from_open_;
    if (n == "del") --del_open_;
    if (n == "p") {
        finish_paragraph();
    } else if (n == "sectPr" && !stack_.empty() && stack_.back() == "body") {
        if (!section_type_seen_) decide_section_break(true);
    } else if (n == "tc" || n == "tbl") {
        const std::optional<TableBorderSides> style_borders =
            n == "tbl" ? table_style_borders() : std::optional<TableBorderSides>();
        const size_t before = result_.content.paragraphs.size();
        table_end(tables_, n, result_.content, style_borders);
        if (result_.content.paragraphs.size() > before) paragraphs_added(before);
    } else if (n == "fldSimple") {
        field_ = FieldState{};
    }
}

void BodyReader::text(const XmlEvent& ev) {
    const std::string_view inner = parent();
    if (inner == "t") {
        if (!pending_ || move_from_open_ > 0) return;
        // In headers and footers a page field's stored result gives way to one placeholder. A
        // result of "12" split over two runs gives a single placeholder with the first run's
        // properties, and the second piece is dropped.
        if (ctx_.header_mode && field_.kind == FieldState::Result && field_.placeholder) {
            if (field_.emitted) return;
            std::string s;
            append_utf8(s, *field_.placeholder);
            add_text(std::move(s));
            field_.emitted = true;
            return;
        }
        add_text(ev.text.str());
    } else if (inner == "instrText") {
        // Writers may split an instruction over several runs, so the pieces are joined.
        if (field_.kind == FieldState::Instruction) field_.instruction.append(ev.text.view());
    }
}

// A run's alternative content that holds no drawing, picture or object (a symbol of a newer
// writer, say) is read as the text of its fallback. False when it is an object after all.
bool BodyReader::read_text_fallback(std::string_view markup) {
    XmlReader scan(markup);
    std::vector<std::string_view> names;
    // Items are gathered here first and reach the paragraph only at the end, so that meeting an
    // object after some text can return false without leaving half of the content behind.
    std::vector<RunItem> items;
    std::string text;
    auto flush = [&] {
        if (text.empty()) return;
        items.emplace_back(TextItem{std::move(text), nullptr, std::nullopt});
        text.clear();
    };
    auto in_fallback = [&] { return std::find(names.begin(), names.end(), "Fallback") != names.end(); };
    for (;;) {
        XmlEvent ev = xml_next(scan);
        if (ev.kind == XmlEvent::Eof || ev.kind == XmlEvent::Error) break;
        if (ev.kind == XmlEvent::End) {
            if (!names.empty()) names.pop_back();
            continue;
        }
        if (ev.kind == XmlEvent::Text) {
            if (!names.empty() && names.back() == "t" && in_fallback()) text += ev.text.view();
            continue;
        }
        if (ev.kind != XmlEvent::Start) continue;
        const std::string_view n = local_name(ev.name);
        // Looked for in every branch, not just the fallback: an object anywhere makes the whole
        // element an object.
        if (n == "drawing" || n == "pict" || n == "object") return false;
        if (in_fallback()) {
            if (n == "sym") {
                if (auto s = symbol_text(ev.attributes)) text += *s;
            } else if (n == "tab" || n == "ptab") {
                text += '\t';
            } else if (n == "noBreakHyphen") {
                text += '-';
            } else if (n == "br" || n == "cr") {
                flush();
                auto type = xml_attr(ev.attributes, "type");
                items.emplace_back(BreakItem{n == "br" && type && (type->view() == "page" || type->view() == "column")});
            }
        }
        names.push_back(n);
    }
    flush();
    if (move_from_open_ > 0 || !pending_) return true;
    for (RunItem& item : items) {
        if (TextItem* t = std::get_if<TextItem>(&item)) {
            // Goes through add_text() so that the text gets the run's properties and the open
            // comment and is counted in text_items_; the items gathered above have neither.
            add_text(std::move(t->text));
        } else {
            pending_->items.push_back(std::move(item));
        }
    }
    return true;
}

void BodyReader::end_capture() {
    const std::string_view base = reader_.text;
    const std::string_view markup = base.substr(capture_start_, reader_.position - capture_start_);
    if (capture_alternate_ && read_text_fallback(markup)) return;
    objects_.push_back(scan_object(markup, pictures_, capture_run_level_));
    // Objects are numbered by their place in objects_; assemble() moves them into the document in
    // this order, so the numbers stay right.
    if (pending_) pending_->items.emplace_back(ObjectItem{static_cast<uint32_t>(objects_.size() - 1)});
}

void BodyReader::finish_paragraph() {
    if (!pending_) return;
    PendingParagraph paragraph = std::move(*pending_);
    pending_.reset();
    const CellContext cell = current_cell_context(tables_.frames);
    const StyleDef* table_style = nullptr;
    if (cell.table_style) {
        // The style is looked up once for each outermost table and kept in its frame; the flag
        // also remembers a failed lookup, which would otherwise be repeated for each paragraph.
        TableFrame& outer = tables_.frames.front();
        if (!outer.table_style_looked_up) {
            outer.table_style_def = memo_.find_style(*cell.table_style);
            outer.table_style_looked_up = true;
        }
        table_style = outer.table_style_def;
    }
    // The reader settles section breaks itself, once the next section's type is known.
    bool section_break = false;
    const size_t first = result_.content.paragraphs.size();
    const size_t count = build_paragraph(std::move(paragraph), memo_, objects_, result_.content.paragraphs,
                                         section_break, cell.cell, table_style, &comment_marks_);
    add_cell_paragraphs(tables_, count);
    // The order matters: this paragraph still belongs to the section that ends with it. Opening
    // the break first would make the paragraph its own target and put the page break before it
    // instead of after.
    if (count > 0) paragraphs_added(first);
    if (section_break) open_section_break();
}

// Text items read between the first start and the first end of the range: opened at 4 and closed
// at 7 gives 3. A range never closed runs to the end of the text, and one never opened gives 0.
uint64_t BodyReader::claimed_items(uint16_t c) const {
    if (c >= claims_.size() || !claims_[c].opened()) return 0;
    const CommentClaim& claim = claims_[c];
    return (claim.closed_at == CommentClaim::kOpen ? text_items_ : claim.closed_at) - claim.opened_at;
}

// Puts a point comment on the free character nearest to the gap before character k of
// paragraph i: the one before it, the one after, and so on outwards, then the nearest free one
// of the paragraphs before and after. A character that already belongs to a comment is not
// taken from it.
bool BodyReader::anchor_near(size_t i, size_t k, uint16_t comment) {
    std::vector<ParagraphRef>& paragraphs = result_.content.paragraphs;
    auto take = [&](size_t pi, size_t ci) {
        std::vector<CharFormat>& formats = paragraphs[pi]->formats;
        if (anchor_budget_ == 0) return false;
        // Refused tries cost as much as successful ones, since the budget limits the work of all
        // point comments together. Once it is spent, each further call returns false.
        --anchor_budget_;
        if (ci >= formats.size() || formats[ci].comment) return false;
        formats[ci].comment = comment;
        return true;
    };
    const size_t len = paragraphs[i]->formats.size();
    k = std::min(k, len);
    // With k at 3 in a paragraph of five characters, the tries are 2, 3, 1, 4 and 0; later ones
    // are refused as past the end.
    for (size_t d = 0; d <= len && anchor_budget_ > 0; ++d)
        if ((k > d && take(i, k - 1 - d)) || take(i, k + d)) return true;
    // Neighbours go by paragraph distance: the paragraph d before is searched from its end and the
    // one d after from its start, in turn, so both sides begin at the character nearest the gap.
    for (size_t d = 1; (d <= i || i + d < paragraphs.size()) && anchor_budget_ > 0; ++d) {
        const size_t before = i >= d ? paragraphs[i - d]->formats.size() : 0;
        const size_t after = i + d < paragraphs.size() ? paragraphs[i + d]->formats.size() : 0;
        for (size_t j = 0; j < std::max(before, after); ++j)
            if ((j < before && take(i - d, before - 1 - j)) || (j < after && take(i + d, j))) return true;
    }
    return false;
}

// A comment with a reference but no range around text marks a point: it is anchored to the
// character before its reference, the one after it at a paragraph's start, and in an empty
// paragraph to the nearest character of the paragraph before or after (anchor_near).
void BodyReader::anchor_point_comments() {
    std::vector<ParagraphRef>& paragraphs = result_.content.paragraphs;
    std::unordered_map<uint64_t, size_t> index_of;
    // Only paragraphs with a mark of a comment without text need an index; they are found by id in
    // a single pass over the document, and SIZE_MAX stands for not found.
    for (const CommentMark& m : comment_marks_)
        if (claimed_items(m.comment) == 0) index_of.emplace(m.para_id, SIZE_MAX);
    if (index_of.empty()) return;
    for (size_t i = 0; i < paragraphs.size(); ++i)
        if (auto it = index_of.find(paragraphs[i]->para_id); it != index_of.end()) it->second = i;
    std::vector<bool> anchored;
    for (const CommentMark& m : comment_marks_) {
        if (claimed_items(m.comment) > 0) continue;
        // Further marks of a comment already placed are ignored; if an earlier mark found no free
        // character, the next one is tried.
        if (m.comment < anchored.size() && anchored[m.comment]) continue;
        const size_t i = index_of.at(m.para_id);
        if (i == SIZE_MAX) continue;
        if (anchor_near(i, m.offset, m.comment)) {
            if (m.comment >= anchored.size()) anchored.resize(m.comment + 1u, false);
            anchored[m.comment] = true;
        }
    }
}

// The text of a range opened while another stays open belongs to the later one, so a range
// around the same text as a later one (a reply) would end up holding nothing. Both are kept:
// the first on that text and the later as a point beside it; a range that lost its text to
// one around more text becomes a point where its text began.
void BodyReader::keep_shadowed_comments() {
    // Shadowed means that the range spans text but owns none, and its first text went to another
    // comment. If 1 opens, 2 opens, one text item follows and both close, 2 is the newest and
    // holds the item, while 1 spans one item and holds 0.
    auto shadowed = [&](uint16_t c) {
        const CommentClaim& claim = claims_[c];
        return claim.held == 0 && claimed_items(c) > 0 && claim.first_holder && *claim.first_holder != c;
    };
    bool any = false;
    for (size_t c = 0; c < claims_.size() && !any; ++c) any = shadowed(static_cast<uint16_t>(c));
    if (!any) return;
    struct Place {
        size_t para = 0, offset = 0;
    };
    struct Span {
        Place first, last;
        bool seen = false;
    };
    std::vector<ParagraphRef>& paragraphs = result_.content.paragraphs;
    std::vector<Span> spans(claims_.size());
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        const std::vector<CharFormat>& formats = paragraphs[i]->formats;
        for (size_t k = 0; k < formats.size(); ++k) {
            if (!formats[k].comment || *formats[k].comment >= spans.size()) continue;
            Span& span = spans[*formats[k].comment];
            if (!span.seen) span.first = Place{i, k};
            span.last = Place{i, k};
            span.seen = true;
        }
    }
    const std::vector<Span> before = spans;
    for (size_t c = 0; c < claims_.size(); ++c) {
        const uint16_t first = static_cast<uint16_t>(c);
        if (!shadowed(first)) continue;
        const uint16_t later = *claims_[first].first_holder;
        const Span range = before[later];
        if (!range.seen) continue;
        const uint64_t items = claimed_items(first);
        // Equal counts mean that the later range holds all of its own text and spans as much as
        // the first, so the two trade places. With 1, 2 and 3 around the same item, 3 holds it: 1
        // takes it over and 3 becomes a point; for 2 the counts then differ, so it becomes a point
        // too.
        if (claims_[later].held == items && claimed_items(later) == items) {
            for (size_t i = range.first.para; i <= range.last.para; ++i) {
                std::vector<CharFormat>& formats = paragraphs[i]->formats;
                const size_t from = i == range.first.para ? range.first.offset : 0;
                const size_t to = i == range.last.para ? range.last.offset + 1 : formats.size();
                for (size_t k = from; k < to && k < formats.size(); ++k)
                    if (formats[k].comment == later) formats[k].comment = first;
            }
            claims_[first].held = items;
            claims_[later].held = 0;
            // In a range of one character the later comment may end up without a place, since
            // taking that character would leave the first with nothing again.
            const bool one_char = range.first.para == range.last.para && range.first.offset == range.last.offset;
            // With no free character anywhere, the later one takes the range's last.
            if (!anchor_near(range.last.para, range.last.offset + 1, later) && !one_char)
                paragraphs[range.last.para]->formats[range.last.offset].comment = later;
        } else {
            anchor_near(range.first.para, range.first.offset, first);
        }
    }
}

void BodyReader::assemble() {
    // A paragraph still pending is built first, as both comment passes need every paragraph in
    // place.
    finish_paragraph();
    decide_section_break(true);  // a body without section properties ends in a new-page section
    anchor_point_comments();
    keep_shadowed_comments();
    // The document has one page setup, that of the last section, so an earlier section with
    // another page gives a warning.
    for (const SectionLayout& earlier : earlier_layouts_)
        if (!earlier.same_page(section_)) warn(kWarningSectionLayouts);
    if (section_.columns > 1) warn(kWarningSectionLayouts);
    if (!earlier_sections_.empty())
        result_.header_footer_refs = inherited_header_footer_refs(earlier_sections_, std::move(result_.header_footer_refs));
    DocContent& c = result_.content;
    // The result has at least one font and one paragraph, also when the body was empty.
    if (c.fonts.names.empty()) c.fonts.names.push_back("Calibri");
    if (c.paragraphs.empty()) {
        auto p = std::make_shared<Paragraph>(default_paragraph());
        p->para_id = next_generation();
        c.paragraphs.push_back(std::move(p));
    }
    c.doc_id = next_generation();
    c.revision = next_generation();
    c.page_setup = PageSetup{section_.width, section_.height, section_.top, section_.right, section_.bottom, section_.left};
    complete_table_grids(c);
    c.objects.reserve(objects_.size());
    for (EmbeddedObject& o : objects_) {
        // Objects record the document they belong to, so doc_id has to be set before this loop.
        o.owner_doc_id = c.doc_id;
        c.objects.push_back(std::make_shared<const EmbeddedObject>(std::move(o)));
    }
}

}  // namespace

// A last section that lacks a kind of header or footer takes it from the nearest earlier section
// that has one. If the first section has a header and a footer, the second only a footer and the
// last neither, the last gets the first's header and the second's footer.
std::vector<HeaderFooterRef> inherited_header_footer_refs(const std::vector<std::vector<HeaderFooterRef>>& earlier,
                                                         std::vector<HeaderFooterRef> last) {
    auto same_kind = [](const HeaderFooterRef& ref, bool footer, size_t slot) {
        return ref.footer == footer && header_footer_slot(ref.kind) == slot;
    };
    auto has_kind = [&](const std::vector<HeaderFooterRef>& refs, bool footer, size_t slot) {
        return std::any_of(refs.begin(), refs.end(), [&](const HeaderFooterRef& r) { return same_kind(r, footer, slot); });
    };
    const std::vector<HeaderFooterRef> own = last;
    for (bool footer : {false, true}) {
        for (size_t slot = 0; slot < 3; ++slot) {
            if (has_kind(own, footer, slot)) continue;
            for (auto section = earlier.rbegin(); section != earlier.rend(); ++section) {
                if (!has_kind(*section, footer, slot)) continue;
                for (const HeaderFooterRef& ref : *section)
                    if (same_kind(ref, footer, slot)) last.push_back(ref);
                // Stops at the nearest section, so that older references of the same kind are not
                // added too.
                break;
            }
        }
    }
    return last;
}

Result<BodyReadResult> read_document_body(std::string_view text, const BodyReadContext& context) {
    BodyReader reader(text, context);
    return reader.run();
}

}  // namespace quorvel
