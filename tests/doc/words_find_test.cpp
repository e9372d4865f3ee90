/*
 * Checks the text scanning behind caret movement, double-click style selection and search.
 * Characters fall into three classes, and the word functions move over runs of one class. Search
 * compares code points after lower-casing, lists the matches within a paragraph, and find_next
 * then walks the paragraphs from the current selection, wraps around and selects the hit. Offsets
 * count code points, not bytes, throughout.
 */
#include <gtest/gtest.h>

#include "core/unicode.h"
#include "doc/editing.h"
#include "doc/find.h"
#include "doc/words.h"
#include "doc_helpers.h"

using namespace quorvel;
using namespace quorvel::test;

TEST(CharClass, ThreeWay) {
    // Class 1 is white space, 0 is word characters and 2 is everything else. Apostrophes, both
    // straight and U+2019, and the underscore count as word characters, so "don't" stays one word.
    struct Case {
        char32_t cp;
        uint8_t cls;
    } cases[] = {
        {U' ', 1}, {U'\t', 1}, {0x00A0, 1}, {0x3000, 1}, {0x2028, 1}, {0x0085, 1},
        {U'a', 0}, {U'7', 0}, {U'\'', 0}, {U'_', 0}, {0x2019, 0}, {0x00E9, 0}, {0x0663, 0}, {0x2162, 0},
        {U'-', 2}, {U',', 2}, {0xE000, 2}, {0x0007, 2}, {0x20AC, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(char_class(c.cp), c.cls) << std::hex << static_cast<uint32_t>(c.cp);
}

TEST(WordPositions, PunctuationRunsAndParagraphEdges) {
    const DocContent c = doc_with({"a", "b", "c", "foo, bar", "x  --  y"});
    // Moving forward skips the run at the position and then the white space after it; moving back
    // skips white space first and then the run before it. In "x  --  y", offset 3 goes forward
    // over two dashes and two blanks to 7, and back over two blanks and the x to 0.
    struct Case {
        Position from, next, previous;
    } cases[] = {
        {{3, 0}, {3, 3}, {2, 1}},  // previous from offset 0 goes to the end of the paragraph before
        {{3, 3}, {3, 5}, {3, 0}},
        {{3, 5}, {3, 8}, {3, 3}},  // the comma is a unit of its own
        {{3, 8}, {4, 0}, {3, 5}},
        {{4, 1}, {4, 3}, {4, 0}},  // white space then the dash run
        {{4, 3}, {4, 7}, {4, 0}},
        {{4, 8}, {4, 8}, {4, 7}},  // end of the last paragraph stays
        {{0, 0}, {0, 1}, {0, 0}},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(next_word_position(c, k.from), k.next) << k.from.paragraph << ":" << k.from.offset;
        EXPECT_EQ(previous_word_position(c, k.from), k.previous) << k.from.paragraph << ":" << k.from.offset;
    }
}

TEST(WordRangeAt, WordWithTrailingSpaceSpaceRunOrOneCharacter) {
    DocContent c = doc_with({"foo bar", "foo, bar", "", "a  b", "end"});
    // An object paragraph behaves like an empty one and gives the range 0 to 0.
    c.paragraphs.push_back(make_object_para(0));
    // A word takes the blanks after it, so offset 1 in "foo bar" gives 0 to 4, while a blank that
    // is hit directly selects just its own run. An offset at or past the end is treated as the
    // last character.
    struct Case {
        Position at;
        uint64_t start, end;
    } cases[] = {
        {{0, 1}, 0, 4},  {{0, 5}, 4, 7},  {{0, 99}, 4, 7},  // offset past the end takes the last character
        {{1, 3}, 3, 4},  {{1, 4}, 4, 5},  {{1, 2}, 0, 3},   // comma, blank before 'bar', word ending at a comma
        {{2, 0}, 0, 0},  {{3, 1}, 1, 3},  {{3, 0}, 0, 3},   // empty paragraph, white space run, word+spaces
        {{4, 3}, 0, 3},  {{5, 0}, 0, 0},
    };
    for (const auto& k : cases) {
        const auto [s, e] = word_range_at(c, k.at);
        EXPECT_EQ(s, (Position{k.at.paragraph, k.start})) << k.at.paragraph << ":" << k.at.offset;
        EXPECT_EQ(e, (Position{k.at.paragraph, k.end})) << k.at.paragraph << ":" << k.at.offset;
    }
}

TEST(MatchAt, FullLowerCaseMapping) {
    // Sharp s is not expanded to "ss": in the first row the S at index 4 meets ß and the match
    // fails. Accented letters do fold, as in the row with É and é.
    struct Case {
        const char* text;
        const char* needle;
        bool match_case;
        bool expect;
    } cases[] = {
        {"STRASSE", "straße", false, false},  // lengths differ
        {"STRAßE", "straße", false, true},
        {"STRAßE", "straße", true, false},
        {"\xE2\x84\xAA", "k", false, true},       // U+212A KELVIN SIGN lowers to k
        {"\xE2\x84\xAA", "K", false, true},
        {"\xC4\xB0", "i", false, false},          // U+0130 lowers to two code points
        {"\xC4\xB0", "\xC4\xB0", false, true},
        {"\xC4\xB0", "\xC3\xAC", false, false},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", false, true},
        {"Abc", "aBC", true, false},
        {"Abc", "Abc", true, true},
    };
    for (const auto& k : cases) {
        const CodePoints text = utf8_to_code_points(k.text);
        const CodePoints needle = utf8_to_code_points(k.needle);
        // A needle longer than the text counts as a miss without a call, so match_at below always
        // has enough code points to compare.
        if (needle.size() > text.size()) {
            EXPECT_FALSE(k.expect) << k.text;
            continue;
        }
        EXPECT_EQ(match_at(text, 0, needle, k.match_case), k.expect) << k.text << " / " << k.needle;
    }
}

TEST(FindInParagraph, OverlappingAndObjects) {
    DocContent c = doc_with({"aaaa", "a", "xAax"});
    c.paragraphs.push_back(make_object_para(0));
    const CodePoints aa = utf8_to_code_points("aa");
    // Matches may overlap because the scan moves on by one code point: "aa" starts at 0, 1 and 2
    // in "aaaa".
    EXPECT_EQ(find_in_paragraph({c, aa, false}, 0), (std::vector<size_t>{0, 1, 2}));
    EXPECT_TRUE(find_in_paragraph({c, aa, false}, 1).empty());
    EXPECT_EQ(find_in_paragraph({c, aa, false}, 2), (std::vector<size_t>{1}));
    EXPECT_TRUE(find_in_paragraph({c, aa, true}, 2).empty());
    EXPECT_TRUE(find_in_paragraph({c, aa, false}, 3).empty());
}

TEST(FindNext, ForwardAndBackwardWithWrap) {
    // Forward search starts at the end of the selection, so with 0 to 2 selected in "aaa" the
    // overlapping match at 1 is passed over and the search wraps to 0. Backward search wants a
    // match that ends at or before the selection start; if none is left, it wraps and takes the
    // last one, even in the same paragraph.
    struct Case {
        const char* name;
        std::initializer_list<std::string> paras;
        Position anchor, caret;
        const char* needle;
        bool forward;
        bool found;
        Position start;  // selected match start (length is the needle's)
    } cases[] = {
        {"selected match is found again after wrap", {"aaa"}, {0, 0}, {0, 2}, "aa", true, true, {0, 0}},
        {"forward from end wraps", {"ab ab"}, {0, 5}, {0, 5}, "ab", true, true, {0, 0}},
        {"forward next paragraph", {"ab", "xab"}, {0, 0}, {0, 2}, "ab", true, true, {1, 1}},
        {"forward later in same paragraph", {"ab ab"}, {0, 0}, {0, 2}, "AB", true, true, {0, 3}},
        {"forward wraps to earlier in start paragraph", {"ab ab", "zz"}, {0, 4}, {0, 4}, "ab", true, true, {0, 0}},
        {"backward nearest ending at start", {"ab ab"}, {0, 3}, {0, 5}, "ab", false, true, {0, 0}},
        {"backward previous paragraph takes last", {"ab ab", "x"}, {1, 0}, {1, 0}, "ab", false, true, {0, 3}},
        {"backward wraps to last paragraph", {"x", "ab ab"}, {0, 0}, {0, 0}, "ab", false, true, {1, 3}},
        {"backward second visit picks end after start", {"ab ab"}, {0, 0}, {0, 1}, "ab", false, true, {0, 3}},
        {"match case misses", {"AB"}, {0, 0}, {0, 0}, "ab", true, false, {}},
        {"not found", {"abc", "def"}, {1, 1}, {1, 1}, "q", false, false, {}},
    };
    for (const auto& k : cases) {
        Doc doc = make_doc(doc_with(k.paras));
        doc.anchor = k.anchor;
        doc.caret = k.caret;
        // Both fields are set beforehand so that the checks below can show a hit clearing them.
        doc.last_undo_kind = UndoKind::Typing;
        doc.typing_format = CharFormat{};
        // The row's name switches match_case on, so renaming that row changes what it tests.
        const bool match_case = std::string(k.name) == "match case misses";
        const bool found = find_next(doc, k.needle, match_case, k.forward);
        ASSERT_EQ(found, k.found) << k.name;
        // A failed search must leave the selection where it was.
        if (!found) {
            EXPECT_EQ(doc.anchor, k.anchor) << k.name;
            EXPECT_EQ(doc.caret, k.caret) << k.name;
            continue;
        }
        const uint64_t len = utf8_to_code_points(k.needle).size();
        EXPECT_EQ(doc.anchor, k.start) << k.name;
        EXPECT_EQ(doc.caret, (Position{k.start.paragraph, k.start.offset + len})) << k.name;
        EXPECT_EQ(doc.last_undo_kind, UndoKind::None) << k.name;
        EXPECT_FALSE(doc.typing_format) << k.name;
        EXPECT_TRUE(doc.scroll_to_caret) << k.name;
    }
}

TEST(FindNext, EmptyNeedleAndMultiCodePointLowering) {
    Doc doc = make_doc(doc_with({"x \xC4\xB0 i\xCC\x87 y"}));  // U+0130 and i + U+0307
    // In code points, U+0130 is at 2, the plain i at 4 and its combining dot at 5. The first hit
    // is found at the caret itself, and the next search goes on from its end at 3.
    doc.anchor = {0, 1};
    doc.caret = {0, 2};
    EXPECT_FALSE(find_next(doc, "", false, true));
    EXPECT_EQ(doc.anchor, (Position{0, 1}));
    // U+0130 never matches the two-code-point "i\u0307" (lengths differ) but matches itself.
    ASSERT_TRUE(find_next(doc, "\xC4\xB0", false, true));
    EXPECT_EQ(doc.anchor, (Position{0, 2}));
    ASSERT_TRUE(find_next(doc, "i\xCC\x87", false, true));
    EXPECT_EQ(doc.anchor, (Position{0, 4}));
}

TEST(UnicodeCase, UpperAndCompareHelpers) {
    EXPECT_EQ(code_points_to_utf8(full_upper(utf8_to_code_points("straße \xC3\xA9"))), "STRASSE \xC3\x89");
    EXPECT_TRUE(equal_ignoring_case(U'Z', U'z'));
    // These two differ by 0x20, just as ASCII letter pairs do, so folding by that bit alone would
    // wrongly make them equal.
    EXPECT_FALSE(equal_ignoring_case(U'[', U'{'));
    EXPECT_TRUE(equal_ignoring_case(0x212A, U'k'));
    EXPECT_FALSE(equal_ignoring_case(0x0130, U'i'));
}
