/*
 * Checks how character formatting reaches a document through selections, toggles, font sizes and
 * font names. Each document test sets anchor and caret, runs one operation and inspects the
 * character formats, the paragraph marks and the undo stack. Two signals are kept apart: a new
 * para_id shows that a paragraph was modified, and a new undo step shows that the operation
 * counted as an edit. Some cases expect a step although no paragraph changed. Setup code writes
 * through paragraph_mut, which adds no step, so the expected undo counts come from the tested
 * calls alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "doc/char_format_ops.h"
#include "doc/editing.h"
#include "doc/undo.h"
#include "doc_helpers.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

constexpr Rgb kRed{255, 0, 0};

// A position is a paragraph index and a character offset. The anchor may lie after the caret,
// which gives a backward selection.
Doc doc_selecting(std::initializer_list<std::string> paras, Position anchor, Position caret) {
    Doc doc = make_doc(doc_with(paras));
    doc.anchor = anchor;
    doc.caret = caret;
    return doc;
}

// One symbol for each character, so "..cc" means that the last two of four are coloured. The
// paragraph mark is not included.
std::string colored(const Paragraph& p) {
    std::string out;
    for (const auto& f : p.formats) out += f.color ? 'c' : '.';
    return out;
}

}  // namespace

TEST(ApplyCharFormat, EmptySelectionSetsTypingFormat) {
    Doc doc = doc_selecting({"abc"}, {0, 1}, {0, 1});
    const uint64_t rev = doc.content.revision, id = doc.content.para(0).para_id;
    // Imitates typing half a second earlier, which the next typed character could join without a
    // step of its own.
    doc.last_undo_kind = UndoKind::Typing;
    doc.last_push_time = 5.0;
    doc.input_time = 5.5;
    toggle_bold(doc);
    // With nothing selected only the format for coming text changes, so there is no step, no new
    // revision and no new id.
    EXPECT_TRUE(doc.undo_stack.empty());
    EXPECT_EQ(doc.content.revision, rev);
    EXPECT_EQ(doc.content.para(0).para_id, id);
    type_text(doc, "x");
    // The x went in at offset 1, between a and b.
    EXPECT_TRUE(doc.content.para(0).formats[1].bold);
    EXPECT_EQ(doc.undo_stack.size(), 1u);  // the coalescing was broken

    // In an empty paragraph the mark takes the format at once, with a step.
    Doc empty = make_doc(new_document());
    const uint64_t eid = empty.content.para(0).para_id;
    toggle_bold(empty);
    EXPECT_EQ(empty.undo_stack.size(), 1u);
    EXPECT_TRUE(empty.content.para(0).mark_format.bold);
    EXPECT_NE(empty.content.para(0).para_id, eid);
    ASSERT_TRUE(empty.typing_format);
    EXPECT_TRUE(empty.typing_format->bold);
}

TEST(ApplyCharFormat, CoveredRangesAndMarks) {
    // A mark takes the format when the selection covers its paragraph from start to end. From {0,
    // 2} to {1, 1} neither mark does, although the selection crosses the first one. An empty
    // paragraph counts as covered even when the selection merely ends in it.
    struct Case {
        const char* name;
        std::initializer_list<std::string> paras;
        Position a, b;
        std::vector<std::string> chars;  // per paragraph, 'c' coloured
        std::vector<bool> marks;
        std::vector<bool> touched;
    } cases[] = {
        {"middle of two", {"abcd", "xyz"}, {0, 2}, {1, 1}, {"..cc", "c.."}, {false, false}, {true, true}},
        {"whole of two", {"abcd", "xyz"}, {0, 0}, {1, 3}, {"cccc", "ccc"}, {true, true}, {true, true}},
        {"end to empty next", {"ab", ""}, {1, 0}, {0, 2}, {"..", ""}, {false, true}, {false, true}},
        {"end to start of text", {"ab", "cd", "e"}, {0, 2}, {1, 0}, {"..", "..", "."}, {false, false, false},
         {false, false, false}},
        {"empty middle", {"ab", "", "cd"}, {0, 1}, {2, 1}, {".c", "", "c."}, {false, true, false},
         {true, true, true}},
    };
    for (const auto& k : cases) {
        Doc doc = doc_selecting(k.paras, k.a, k.b);
        std::vector<uint64_t> ids;
        // Copied before the call, since the touched check compares the ids from both sides of it.
        for (const auto& p : doc.content.paragraphs) ids.push_back(p->para_id);
        apply_char_format(doc, set_char_color(kRed));
        // One step is expected even in the case that touches no paragraph.
        EXPECT_EQ(doc.undo_stack.size(), 1u) << k.name;
        EXPECT_EQ(doc.anchor, k.a) << k.name;
        EXPECT_EQ(doc.caret, k.b) << k.name;
        for (size_t i = 0; i < k.chars.size(); ++i) {
            EXPECT_EQ(colored(doc.content.para(i)), k.chars[i]) << k.name << " " << i;
            EXPECT_EQ(doc.content.para(i).mark_format.color.has_value(), k.marks[i]) << k.name << " " << i;
            EXPECT_EQ(doc.content.para(i).para_id != ids[i], k.touched[i]) << k.name << " " << i;
        }
    }
}

TEST(ApplyCharFormat, ClearKeepsCommentSizeAndFont) {
    CharFormat f;
    f.comment = 4;
    f.size = 28;
    f.font = 2;
    f.bold = f.italic = f.underline = f.strike = true;
    f.color = kRed;
    f.highlight = Rgb{1, 2, 3};
    // Clearing resets the look but keeps the comment number, so text does not lose its comment
    // along with its bold.
    apply_update(f, clear_char_formatting());
    CharFormat expect;
    expect.comment = 4;
    expect.size = 28;
    expect.font = 2;
    EXPECT_EQ(f, expect);
}

TEST(Toggles, MixedSelections) {
    using Toggle = void (*)(Doc&);
    struct Case {
        Toggle toggle;
        bool (*get)(const CharFormat&);
        CharFormatUpdate (*set)(bool);
    } cases[] = {
        {toggle_bold, [](const CharFormat& f) -> bool { return f.bold; }, set_char_bold},
        {toggle_italic, [](const CharFormat& f) -> bool { return f.italic; }, set_char_italic},
        {toggle_underline, [](const CharFormat& f) -> bool { return f.underline; }, set_char_underline},
        {toggle_strike, [](const CharFormat& f) -> bool { return f.strike; }, set_char_strike},
    };
    for (const auto& k : cases) {
        Doc doc = doc_selecting({"ab"}, {0, 0}, {0, 2});
        apply_update(paragraph_mut(doc.content, 0).formats[0], k.set(true));
        ASSERT_TRUE(k.get(doc.content.para(0).formats[0]));
        // One bold and one plain character count as not bold, so the first toggle switches both on
        // and the second switches both off.
        k.toggle(doc);
        EXPECT_TRUE(k.get(doc.content.para(0).formats[0]));
        EXPECT_TRUE(k.get(doc.content.para(0).formats[1]));
        k.toggle(doc);
        EXPECT_FALSE(k.get(doc.content.para(0).formats[0]));
        EXPECT_FALSE(k.get(doc.content.para(0).formats[1]));
        EXPECT_EQ(doc.undo_stack.size(), 3u - 1u);
    }
    // No character covered: value false, a step, nothing changes (the bold mark stays bold).
    Doc doc = doc_selecting({"ab", "cd"}, {0, 2}, {1, 0});
    paragraph_mut(doc.content, 0).mark_format.bold = true;
    paragraph_mut(doc.content, 1).formats[0].bold = false;
    const uint64_t id0 = doc.content.para(0).para_id;
    toggle_bold(doc);
    EXPECT_EQ(doc.undo_stack.size(), 1u);
    EXPECT_EQ(doc.content.para(0).para_id, id0);
    EXPECT_TRUE(doc.content.para(0).mark_format.bold);
}

TEST(SetFontSize, RoundsAndClamps) {
    const float inf = std::numeric_limits<float>::infinity();
    // Sizes are stored in half-points: 10.25 * 2 = 20.5 rounds to 21, and 0.5 * 2 = 1 is raised to
    // the minimum of 2. Huge values must be limited before they become uint16_t, because
    // converting a float outside its range is undefined. NaN and infinities are ignored.
    struct Case {
        float points;
        uint16_t half;  // 0: unchanged, no step
    } cases[] = {
        {10.25f, 21}, {10.75f, 22}, {0.5f, 2}, {5000.0f, 3276}, {-3.0f, 2}, {1e30f, 3276},
        {std::nanf(""), 0}, {inf, 0}, {-inf, 0},
    };
    for (const auto& k : cases) {
        Doc doc = doc_selecting({"ab"}, {0, 0}, {0, 2});
        set_font_size(doc, k.points);
        EXPECT_EQ(doc.content.para(0).formats[0].size, k.half ? k.half : 22) << k.points;
        // The size cannot tell 10.75 from an ignored value, since both leave 22. The step count
        // can.
        EXPECT_EQ(doc.undo_stack.size(), k.half ? 1u : 0u) << k.points;
    }
}

TEST(StepFontSize, ListAndBothEnds) {
    // In half-points. From 144 upwards a step adds 24, so 160 gives 184, but 146 going down lands
    // on 144, not 122. A size between two entries moves to its neighbour, 21 to 22 or 20. The ends
    // 2 and 3276 stay put.
    struct Case {
        uint16_t from_half;
        bool larger;
        uint16_t to_half;
    } cases[] = {
        {22, true, 24},  {144, true, 168}, {160, true, 184}, {14, true, 16},  {21, true, 22},
        {16, false, 14}, {2, false, 2},    {3, false, 2},    {146, false, 144}, {21, false, 20},
        {3276, true, 3276}, {17, false, 16},
    };
    for (const auto& k : cases) {
        CharFormat f;
        f.size = k.from_half;
        Doc doc = make_doc(doc_with({"ab"}));
        paragraph_mut(doc.content, 0).formats.assign(2, f);
        doc.anchor = {0, 0};
        doc.caret = {0, 2};
        paragraph_mut(doc.content, 0).formats[1].size = 40;  // the first character decides
        step_font_size(doc, k.larger);
        EXPECT_EQ(doc.content.para(0).formats[0].size, k.to_half) << k.from_half << (k.larger ? " up" : " down");
        // The second character starts at 40 but gets the same target, not a step from its own
        // size.
        EXPECT_EQ(doc.content.para(0).formats[1].size, k.to_half) << k.from_half;
    }
}

TEST(SetFont, InternsBeforeTheStepAndRefusesAFullTable) {
    Doc doc = doc_selecting({"ab"}, {0, 0}, {0, 2});
    // Names match without regard to case, so this finds entry 0 and adds nothing.
    set_font(doc, "calibri");
    EXPECT_EQ(doc.content.fonts.names.size(), 1u);
    EXPECT_EQ(doc.content.para(0).formats[0].font, 0);

    set_font(doc, "Arial");
    ASSERT_EQ(doc.content.fonts.names.size(), 2u);
    EXPECT_EQ(doc.content.para(0).formats[0].font, 1);
    undo(doc);
    EXPECT_EQ(doc.content.para(0).formats[0].font, 0);
    EXPECT_EQ(doc.content.fonts.names.size(), 2u);  // the name stays after undo

    Doc full = doc_selecting({"ab"}, {0, 0}, {0, 2});
    // Starts at 1 because entry 0 is already taken, which fills the table exactly and puts name Fn
    // at index n.
    for (size_t n = 1; n < kMaxFonts; ++n) full.content.fonts.names.push_back("F" + std::to_string(n));
    // Font 7 rather than 0, so that a refusal which fell back to the first font would be noticed.
    paragraph_mut(full.content, 0).formats.assign(2, [] { CharFormat f; f.font = 7; return f; }());
    const uint64_t rev = full.content.revision;
    // The refusal has to come before the undo step, so the formats, the stack and the revision all
    // stay as they were.
    set_font(full, "New Face");
    EXPECT_EQ(full.content.para(0).formats[0].font, 7);
    EXPECT_TRUE(full.undo_stack.empty());
    EXPECT_EQ(full.content.revision, rev);
    set_font(full, "f9");  // a known name still works in a full table
    EXPECT_EQ(full.content.para(0).formats[0].font, 9);
}
