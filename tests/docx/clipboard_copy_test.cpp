/*
 * Checks what a copied selection turns into: HTML spans and blocks, the byte-offset header around
 * them, and the clipboard and slot a copy fills. Small paragraphs built in memory go first to the
 * HTML writers as a fragment, then as a document through copy, cut and paste. The later tests
 * thread one document, one slot and one fake clipboard through several steps, so each step starts
 * from the state the step before left. Their order therefore matters, as do the moments at which
 * the fake is told to fail.
 */
#include <gtest/gtest.h>

#include "core/utf8.h"
#include "doc/editing.h"
#include "docx/clipboard_actions.h"
#include "docx/clipboard_copy.h"
#include "platform/clipboard.h"

using namespace quorvel;

namespace {

// Gives each code point its own copy of the format, because chars and formats run in parallel and
// must have equal length.
ParagraphRef para(const std::string& text, CharFormat f = {}) {
    auto p = std::make_shared<Paragraph>();
    p->chars = utf8_to_code_points(text);
    p->formats.assign(p->chars.size(), f);
    p->para_id = next_generation();
    return p;
}

Doc doc_of(std::initializer_list<ParagraphRef> paras) {
    DocContent c = new_document();
    c.paragraphs = paras;
    return make_doc(std::move(c));
}

// Copies the paragraphs by value, so later changes to the originals do not reach the fragment.
// Font index 0 of a default format meets the one name in the table.
ClipboardFragment fragment_of(std::initializer_list<ParagraphRef> paras, std::vector<std::string> fonts = {"Calibri"}) {
    ClipboardFragment f;
    for (const auto& p : paras) f.fragment_paragraphs.push_back(*p);
    f.fragment_fonts = std::move(fonts);
    return f;
}

// What a default CharFormat in font 0 must open with.
const std::string kSpan11 = "<span style=\"font-family:'Calibri';font-size:11pt;\">";

}  // namespace

TEST(WriteRunHtml, SpanStyles) {
    CharFormat bold;
    bold.bold = true;
    CharFormat all;
    // Sizes count half points: 21 gives 10.5pt.
    all.size = 21;
    all.italic = all.underline = all.strike = true;
    all.color = Rgb{0x2F, 0x54, 0x96};
    all.highlight = Rgb{255, 255, 0};
    CharFormat small;
    // Channels below 16 prove that each keeps its leading zero: 0x0A must print as 0A.
    small.color = Rgb{0x0A, 0x0B, 0x0C};
    small.underline = true;
    CharFormat struck;
    struck.strike = true;
    CharFormat far_font;
    far_font.font = 9;
    struct Case {
        CharFormat format;
        std::string style;
    } cases[] = {
        {bold, "font-family:'Calibri';font-size:11pt;font-weight:bold;"},
        {all, "font-family:'Calibri';font-size:10.5pt;font-style:italic;text-decoration:underline line-through;"
              "color:#2F5496;background:#FFFF00;"},
        {small, "font-family:'Calibri';font-size:11pt;text-decoration:underline;color:#0A0B0C;"},
        {struck, "font-family:'Calibri';font-size:11pt;text-decoration:line-through;"},
        {far_font, "font-family:'Calibri';font-size:11pt;"},  // index past the table reads as Calibri
    };
    for (const auto& k : cases) {
        const auto p = para("Hello", k.format);
        EXPECT_EQ(write_run_html(fragment_of({p}), *p), "<span style=\"" + k.style + "\">Hello</span>");
    }
}

TEST(WriteRunHtml, EscapingRunsAndComments) {
    const auto p = para("a<b\t");
    EXPECT_EQ(write_run_html(fragment_of({p}), *p), kSpan11 + "a&lt;b&#9;</span>");

    CharFormat f;
    const auto named = para("x", f);
    // The font name sits in single quotes inside the style, so a bare apostrophe would end it
    // early.
    EXPECT_EQ(write_run_html(fragment_of({named}, {"O'Neil"}), *named),
              "<span style=\"font-family:'O&apos;Neil';font-size:11pt;\">x</span>");

    auto two = para("ab");
    // Formats that differ only in their comment still split the run into two spans, though neither
    // comment shows in the HTML.
    two->formats[0].comment = 1;
    two->formats[1].comment = 2;
    const std::string html = write_run_html(fragment_of({two}), *two);
    EXPECT_EQ(html, kSpan11 + "a</span>" + kSpan11 + "b</span>");
}

TEST(FragmentHtml, BlocksForSeveralParagraphs) {
    auto normal = para("a");
    auto spaced = para("b");
    spaced->format.space_after = 170;
    auto numbered = para("c");
    numbered->format.list_kind = ListKind::Numbered;
    // Level 1 shows as a 72pt left margin on a plain p element, where paragraphs outside lists
    // have 0pt.
    numbered->format.list_level = 1;
    numbered->format.alignment = Alignment::Justify;
    auto title = para("d");
    title->format.style = StyleKind::Title;
    title->format.alignment = Alignment::Center;
    // Without characters there is no span, but the empty h3 block must stay.
    auto h3 = std::make_shared<Paragraph>();
    h3->format.style = StyleKind::Heading3;
    const std::string html = fragment_html(fragment_of({normal, spaced, numbered, title, h3}));
    EXPECT_EQ(html, "<p style=\"margin:0 0 8pt 0pt;text-align:left;\">" + kSpan11 + "a</span></p>"
                    "<p style=\"margin:0 0 8pt 0pt;text-align:left;\">" + kSpan11 + "b</span></p>"
                    "<p style=\"margin:0 0 8pt 72pt;text-align:justify;\">" + kSpan11 + "c</span></p>"
                    "<h1 style=\"margin:0 0 8pt 0pt;text-align:center;\">" + kSpan11 + "d</span></h1>"
                    "<h3 style=\"margin:0 0 8pt 0pt;text-align:left;\"></h3>");
}

TEST(CfHtml, HeaderOffsets) {
    const std::string fragment(100, 'x');
    // The header is 105 bytes with its last line break. Another 38 bytes lead to the fragment at
    // 143, which ends at 143 + 100 = 243, and 38 closing bytes bring the total to 281.
    const std::string bytes = cf_html(fragment);
    EXPECT_EQ(bytes.substr(0, 103), "Version:0.9\r\nStartHTML:0000000105\r\nEndHTML:0000000281\r\n"
                                    "StartFragment:0000000143\r\nEndFragment:0000000243");
    EXPECT_EQ(bytes.size(), 281u);
    EXPECT_EQ(bytes.substr(105, 6), "<html>");
    EXPECT_EQ(bytes.substr(143, 100), fragment);
    EXPECT_EQ(cf_html_document(bytes).value().substr(0, 6), "<html>");
}

TEST(CopyToClipboard, WritesBothFormsAndReplacesSlot) {
    CharFormat bold;
    bold.bold = true;
    Doc doc = doc_of({para("Hello", bold), para("World")});
    FakeClipboard clipboard;
    std::optional<InternalClipboard> slot;
    // Anchor and caret coincide, so there is nothing to copy: the slot stays empty and the
    // clipboard is not called.
    doc.anchor = doc.caret = {0, 1};
    EXPECT_FALSE(copy_to_clipboard(doc, slot, clipboard));
    EXPECT_FALSE(slot);
    EXPECT_EQ(clipboard.set_calls, 0);

    // The anchor lies behind the caret, so the copy has to order the two ends itself.
    doc.anchor = {0, 5};
    doc.caret = {0, 0};
    ASSERT_TRUE(copy_to_clipboard(doc, slot, clipboard));
    EXPECT_EQ(clipboard.text, "Hello");
    ASSERT_TRUE(clipboard.html_cf);
    EXPECT_NE(clipboard.html_cf->find("<!--StartFragment-->\r\n<span style=\"font-family:'Calibri';font-size:11pt;"
                                      "font-weight:bold;\">Hello</span>\r\n<!--EndFragment-->"),
              std::string::npos);
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->text, "Hello");
    EXPECT_EQ(slot->fragment.source_doc_id, doc.content.doc_id);

    // A busy clipboard: false, but the slot still takes the new copy.
    clipboard.fail_set = true;
    // From offset 3 of "Hello" to offset 2 of "World" leaves "lo" and "Wo", joined by CRLF in the
    // plain text.
    doc.anchor = {0, 3};
    doc.caret = {1, 2};
    EXPECT_FALSE(copy_to_clipboard(doc, slot, clipboard));
    EXPECT_EQ(slot->text, "lo\r\nWo");
    EXPECT_EQ(slot->fragment.fragment_paragraphs.size(), 2u);
}

TEST(ClipboardActions, CopyCutAndPaste) {
    Doc doc = doc_of({para("Hello"), para("World")});
    FakeClipboard clipboard;
    std::optional<InternalClipboard> slot;
    // True means failure here, the reverse of copy_to_clipboard.
    EXPECT_FALSE(copy_selection(slot, doc, clipboard));  // empty selection: nothing failed
    cut(doc, slot, clipboard);
    EXPECT_TRUE(doc.undo_stack.empty());
    EXPECT_EQ(clipboard.set_calls, 0);

    // Right to left, while the clipboard is busy: the text stays.
    doc.anchor = {1, 2};
    doc.caret = {0, 3};
    clipboard.fail_set = true;
    EXPECT_TRUE(copy_selection(slot, doc, clipboard));
    // Cut deletes only after the clipboard has taken the text; otherwise a busy clipboard would
    // lose it.
    cut(doc, slot, clipboard);
    EXPECT_EQ(doc.content.size(), 2u);
    EXPECT_TRUE(doc.undo_stack.empty());

    clipboard.fail_set = false;
    cut(doc, slot, clipboard);
    ASSERT_EQ(doc.content.size(), 1u);
    // "Hel" before the selection joins "rld" after it, in one paragraph.
    EXPECT_EQ(code_points_to_utf8(doc.content.para(0).chars), "Helrld");
    EXPECT_EQ(doc.anchor, (Position{0, 3}));
    EXPECT_EQ(doc.caret, (Position{0, 3}));
    EXPECT_EQ(doc.undo_stack.size(), 1u);

    // Pasting "lo" and "Wo" at offset 3 splits "Helrld" again and adds a second undo step.
    paste(doc, slot, clipboard);
    EXPECT_EQ(code_points_to_utf8(doc.content.para(0).chars), "Hello");
    EXPECT_EQ(code_points_to_utf8(doc.content.para(1).chars), "World");
    EXPECT_EQ(doc.undo_stack.size(), 2u);

    clipboard.fail_get = true;  // only a picture, or unreadable
    paste(doc, slot, clipboard);
    // A paste that gets nothing leaves no undo step.
    EXPECT_EQ(doc.undo_stack.size(), 2u);
}
