/*
 * Checks the pull reader that turns XML text into start, end, text, end-of-input and error events,
 * one per call. Most tests flatten the whole stream into a string and compare it, while the later
 * ones look at single events for their offsets, their views into the source and the reader's
 * position. The reader is a tokenizer and does not match end tags to start tags, so mismatched or
 * unclosed elements still produce ordinary events. Errors are kept for constructs whose terminator
 * never arrives.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "xml/xml_reader.h"

using namespace quorvel;

namespace {

// Compact rendering of the whole event stream: S(name|attrs) E(name) T(text) ! error, up to Eof.
std::string events(std::string_view xml) {
    XmlReader reader(xml);
    std::string out;
    // The cap turns a reader that stops advancing into a visible "<runaway>" mismatch instead of a
    // hung test.
    for (int guard = 0; guard < 1000; ++guard) {
        XmlEvent ev = xml_next(reader);
        switch (ev.kind) {
            case XmlEvent::Start: out += "S(" + std::string(ev.name) + "|" + std::string(ev.attributes) + ")"; break;
            case XmlEvent::End: out += "E(" + std::string(ev.name) + ")"; break;
            case XmlEvent::Text: out += "T(" + ev.text.str() + ")"; break;
            case XmlEvent::Eof: return out;
            // Events gathered before the failure stay in the result, so a case can check both what
            // was delivered and which error ended the stream.
            case XmlEvent::Error: return out + "!" + ev.message;
        }
    }
    return out + "<runaway>";
}

}  // namespace

TEST(XmlReader, TokenizesTags) {
    // A self-closing tag gives a start and an end event. A ">" inside quotes does not close a tag,
    // and CDATA text is passed on without decoding entities. A declaration ends at its first ">",
    // even within a bracketed subset: in the DOCTYPE row that is the one closing the ENTITY, so
    // "]>" comes out as text.
    struct Case { const char* xml; const char* expected; } cases[] = {
        {"<w:br/>", "S(w:br|)E(w:br)"},
        {"<w:br w:type='page'/>", "S(w:br| w:type='page')E(w:br)"},
        {"<a />", "S(a| )E(a)"},
        {"<a title='x>y'>", "S(a| title='x>y')"},
        {"<a title=\"x>y\">", "S(a| title=\"x>y\")"},
        {"<a t='x\"y>' u=\"it's>\">", "S(a| t='x\"y>' u=\"it's>\")"},
        {"</w:p >", "E(w:p)"},
        {"</ w:p>", "E(w:p)"},
        {"</a b>", "E(a b)"},
        {"<y></x>", "S(y|)E(x)"},
        {"<>", "S(|)"},
        {"<a>\n  <b>", "S(a|)T(\n  )S(b|)"},
        {"<a>x > y</a>", "S(a|)T(x > y)E(a)"},
        {"<p>a &lt; b</p>", "S(p|)T(a < b)E(p)"},
        {"<![CDATA[a &amp; <b>]]>", "T(a &amp; <b>)"},
        {"<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a 'b'>]><r/>", "T(]>)S(r|)E(r)"},
        {"<!DOCTYPE html><r/>", "S(r|)E(r)"},
        {"<!-- a -- b --><r/><!---->", "S(r|)E(r)"},
        {"<!-x><![y>", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(events(c.xml), c.expected) << c.xml;
}

TEST(XmlReader, UnicodeWhiteSpaceEndsNamesAndIsTrimmedFromEndNames) {
    // The literal is split before b because b is a hex digit and would otherwise be read as part
    // of the \xA0 escape. The no-break space ends the name but stays at the front of the
    // attributes.
    EXPECT_EQ(events("<a\xC2\xA0" "b='1'>"), "S(a|\xC2\xA0" "b='1')");
    EXPECT_EQ(events("<a\xE3\x80\x80/>"), "S(a|\xE3\x80\x80)E(a)");
    EXPECT_EQ(events("<a\xC2\x85" "b>"), "S(a|\xC2\x85" "b)");
    EXPECT_EQ(events("</\xE2\x80\x83w:p\xC2\xA0>"), "E(w:p)");
    // Other non-ASCII letters, and malformed bytes, are part of the name.
    EXPECT_EQ(events("<\xC3\xA9t\xC3\xA9 x='1'>"), "S(\xC3\xA9t\xC3\xA9| x='1')");
    // A lone 0xC2 is an incomplete sequence and a lone 0xA0 a stray continuation byte, so neither
    // counts as white space, though together they encode a no-break space.
    EXPECT_EQ(events("<a\xC2>"), "S(a\xC2|)");
    EXPECT_EQ(events("</a\xA0>"), "E(a\xA0)");
}

TEST(XmlReader, UnclosedConstructsFail) {
    // The kind of construct decides the message. In "<!-->" the dashes of the opener cannot also
    // serve as the closer, so the comment stays open, whereas "<!---->" above is complete.
    struct Case { const char* xml; const char* expected; } cases[] = {
        {"<r><a", "S(r|)!tag tidak ditutup"},
        {"text <", "T(text )!tag tidak ditutup"},
        {"<", "!tag tidak ditutup"},
        {"<a b='>", "!tag tidak ditutup"},
        {"<r/><!-- open", "S(r|)E(r)!komentar tidak ditutup"},
        {"<!-->", "!komentar tidak ditutup"},
        {"<![CDATA[x]>", "!CDATA tidak ditutup"},
        {"<?xml version='1.0'", "!instruksi tidak ditutup"},
        {"<!DOCTYPE x", "!deklarasi tidak ditutup"},
        {"<r></a", "S(r|)!tag penutup tidak ditutup"},
    };
    for (const auto& c : cases) EXPECT_EQ(events(c.xml), c.expected) << c.xml;
}

TEST(XmlReader, ErrorAndEofRepeatWithoutMoving) {
    XmlReader reader("<!-- a --><b");
    XmlEvent first = xml_next(reader);
    ASSERT_EQ(first.kind, XmlEvent::Error);
    // The comment takes up offsets 0 to 9 and yields no event, so the error is reported at the "<"
    // of the unclosed tag.
    EXPECT_EQ(first.tag_start, 10u);
    const size_t position = reader.position;
    XmlEvent second = xml_next(reader);
    EXPECT_EQ(second.kind, XmlEvent::Error);
    EXPECT_EQ(second.message, first.message);
    EXPECT_EQ(reader.position, position);

    XmlReader done("<a/>");
    // These two calls take the start and the end of the self-closing tag, leaving only end of
    // input.
    xml_next(done);
    xml_next(done);
    EXPECT_EQ(xml_next(done).kind, XmlEvent::Eof);
    EXPECT_EQ(xml_next(done).kind, XmlEvent::Eof);
}

TEST(XmlReader, EventsAreViewsAndTagStartsCaptureRawMarkup) {
    // Must outlive the stored events, because their names and plain text are views into this
    // string.
    const std::string xml = "<r>x<w:drawing a='1'><i/>&amp;</w:drawing><e/></r>";
    XmlReader reader(xml);
    std::vector<XmlEvent> evs;
    for (XmlEvent ev = xml_next(reader); ev.kind != XmlEvent::Eof; ev = xml_next(reader)) {
        ASSERT_NE(ev.kind, XmlEvent::Error);
        evs.push_back(std::move(ev));
    }
    ASSERT_EQ(evs.size(), 10u);
    // Start names and plain text point into the source.
    EXPECT_EQ(evs[2].name.data(), xml.data() + 5);
    EXPECT_FALSE(evs[1].text.is_owned());
    EXPECT_EQ(evs[1].text.view().data(), xml.data() + 3);
    // Decoding &amp; gives a character sequence that is not in the source as such, so this text
    // has to own its storage.
    EXPECT_TRUE(evs[5].text.is_owned());

    EXPECT_EQ(evs[1].tag_start, 3u);   // text
    EXPECT_EQ(evs[2].tag_start, 4u);   // <w:drawing
    EXPECT_EQ(evs[3].tag_start, 21u);  // <i/> start ...
    EXPECT_EQ(evs[4].tag_start, 21u);  // ... and its end
    EXPECT_EQ(evs[6].tag_start, 30u);  // </w:drawing>

    // Raw markup of an element: from its start's '<' to the position after its end.
    XmlReader again(xml);
    size_t begin = 0;
    std::string raw;
    for (XmlEvent ev = xml_next(again); ev.kind != XmlEvent::Eof; ev = xml_next(again)) {
        if (ev.kind == XmlEvent::Start && ev.name == "w:drawing") begin = ev.tag_start;
        // After an end event the position is just past its ">". Here begin is 4 and the position
        // 42, giving the 38 characters of the whole element.
        if (ev.kind == XmlEvent::End && ev.name == "w:drawing") raw = xml.substr(begin, again.position - begin);
        if (ev.kind == XmlEvent::End && ev.name == "e") {
            // Both events of a self-closing tag carry the offset of the same "<", so the end event
            // alone is enough to cut out the full tag.
            EXPECT_EQ(xml.substr(ev.tag_start, again.position - ev.tag_start), "<e/>");
        }
    }
    EXPECT_EQ(raw, "<w:drawing a='1'><i/>&amp;</w:drawing>");
}

TEST(XmlReader, RandomBytesNeverCrashAndAlwaysEnd) {
    const std::string alphabet = "<>/!?-[]CDATA'\"&;#x1 a\n\xC2\xA0\xE3\x80";
    // The fixed seed makes a failing round repeatable. The alphabet favors markup characters and
    // pieces of multi-byte white space so that tags, comments and CDATA openers turn up often, and
    // about one byte in eight is drawn from the full range.
    std::mt19937 rng(12345);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const size_t length = rng() % 64;
        for (size_t i = 0; i < length; ++i) {
            text.push_back(rng() % 8 == 0 ? static_cast<char>(rng() & 0xFF) : alphabet[rng() % alphabet.size()]);
        }
        XmlReader reader(text);
        size_t count = 0;
        for (;;) {
            XmlEvent ev = xml_next(reader);
            ASSERT_LE(reader.position, text.size());
            ASSERT_LE(ev.tag_start, text.size());
            if (ev.kind == XmlEvent::Eof || ev.kind == XmlEvent::Error) break;
            // Every event either consumes input or is the second half of a self-closing tag.
            ASSERT_LE(++count, 2 * text.size() + 1) << text;
            for (std::string_view v : {ev.name, ev.attributes}) {
                // An empty view need not point into the text, so only non-empty ones are checked
                // against its bounds.
                if (!v.empty()) {
                    ASSERT_GE(v.data(), text.data());
                    ASSERT_LE(v.data() + v.size(), text.data() + text.size());
                }
            }
        }
    }
}
