#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "doc/doc_helpers.h"
#include "doc/editing.h"
#include "editor/page_editor.h"
#include "editor/page_view.h"
#include "editor/picture_decoding.h"
#include "failing_allocator.h"
#include "gui/font_registry.h"
#include "platform/picture_fixtures.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Records the size of each texture asked for instead of making one. Ids count up from 1, so a
// created texture doesn't get the id 0.
class CountingTextures : public TextureBackend {
public:
    TextureId create_rgba(int w, int h, const uint8_t*) override {
        sizes.emplace_back(w, h);
        return TextureId{++next};
    }
    void destroy(TextureId) override { ++destroyed; }
    std::vector<std::pair<int, int>> sizes;
    uintptr_t next = 0;
    int destroyed = 0;
};

std::shared_ptr<DocContent> body_with(const std::string& text) {
    auto b = std::make_shared<DocContent>(doc_with({text}));
    return b;
}

// Joins the characters of the laid-out glyphs, so it gives the text as painted, with page fields
// already filled in. Paragraphs follow each other without a separator.
std::string text_of_layout(const DocLayout& l) {
    std::string out;
    for (const auto& g : l.galleys)
        for (const auto& glyph : g->glyphs) append_utf8(out, glyph.chr);
    return out;
}

// A PNG whose header reads but which holds no image data.
std::string damaged_png() {
    std::string b = "\x89PNG\r\n\x1a\n";
    // Pieces that hold zero bytes are built with an explicit length; from a plain literal the
    // string would end at the first zero.
    b += std::string("\0\0\0\x0d", 4) + "IHDR";
    b += std::string("\0\0\0\x04\0\0\0\x04\x08\x02\0\0\0", 13);
    b += std::string(4, '\0');  // CRC
    b += std::string("\0\0\0\0", 4) + "IEND" + std::string(4, '\0');
    return b;
}

// A valid 24-bit BMP of w x h.
std::string bmp(uint32_t w, uint32_t h) {
    // BMP rows are padded to a multiple of 4 bytes: 2 pixels take 6 bytes and are stored in 8,
    // while 3000 pixels take 9000 and need no padding.
    const uint32_t row = (w * 3 + 3) & ~3u;
    // The 54 bytes are the two headers. The rest stays zero, which makes a black picture; a 2 x 2
    // one has 54 + 2 * 8 = 70 bytes.
    std::string b(54 + row * h, '\0');
    // Writes the number lowest byte first, as BMP wants it whatever the machine's byte order.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<uint32_t>(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    b[26] = 1;
    b[28] = 24;
    return b;
}

class PageViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FontRegistry::global().add_default_fonts(); }
};

}  // namespace

// Slot 0 is the default, 1 the title page and 2 the even pages. Pages are counted from 0, so index
// 1 is the second page and counts as even. The title page goes before the even-odd rule: with both
// on, page 0 gets slot 1 and page 3 gets slot 2.
TEST_F(PageViewTest, SlotChoice) {
    HeaderFooters hf;
    struct Case { bool title; bool even_odd; uint64_t page; uint64_t slot; } cases[] = {
        {false, false, 0, 0}, {true, false, 0, 1}, {true, false, 1, 0},
        {false, true, 1, 2},  {false, true, 2, 0}, {true, true, 0, 1}, {true, true, 3, 2},
    };
    for (auto c : cases) {
        hf.title_page = c.title;
        hf.even_odd = c.even_odd;
        EXPECT_EQ(header_footer_slot(hf, c.page), c.slot) << c.page;
    }
    // An empty chosen slot shows nothing: the default is not used in its place.
    hf.headers[0] = body_with("default");
    // The last argument is a slot, not a page. Slot 1 is empty here although slot 0 has a body.
    EXPECT_EQ(header_footer_body(hf, 0, 1), nullptr);
    EXPECT_NE(header_footer_body(hf, 0, 0), nullptr);
}

// Two private-use characters stand for the page number and the page count. They are replaced
// during layout, so page index 2 of 5 reads "Page 3 of 5". The returned pointers are compared to
// see whether a layout was reused or made anew.
TEST_F(PageViewTest, PageFieldsFilledPerPageAndCached) {
    Doc doc = make_doc(new_document());
    auto footer = std::make_shared<DocContent>(new_document());
    CharFormat bold;
    bold.bold = true;
    insert_text(*footer, {0, 0}, "Page \xEE\x80\x80 of \xEE\x80\x81", bold);
    const DocContent& body = *footer;

    auto l3 = header_footer_layout(doc, body, 1, 0, 2, 5);
    EXPECT_EQ(text_of_layout(*l3), "Page 3 of 5");
    EXPECT_TRUE(l3->galleys[0]->styles[0].size_px > 0);
    EXPECT_EQ(header_footer_layout(doc, body, 1, 0, 2, 5), l3);  // kept
    EXPECT_NE(header_footer_layout(doc, body, 1, 0, 3, 5), l3);
    // Another page count: old entries of this body are dropped.
    auto l3b = header_footer_layout(doc, body, 1, 0, 2, 12);
    EXPECT_EQ(text_of_layout(*l3b), "Page 3 of 12");
    // The entries for page indexes 2 and 3 with the count 5 are both gone, leaving the one just
    // made. Otherwise a growing document would pile up layouts for counts it no longer has.
    EXPECT_EQ(doc.header_footer_cache->entries.size(), 1u);
    // The body itself never changes.
    EXPECT_EQ(body.para(0).chars[5], 0xE000u);

    // A body without fields has one entry for every page.
    auto plain = body_with("Report");
    auto a = header_footer_layout(doc, *plain, 0, 0, 0, 12);
    // Page 7 gets the same object as page 0, since nothing in the text depends on the page.
    EXPECT_EQ(header_footer_layout(doc, *plain, 0, 0, 7, 12), a);
}

// The check empties the cache when the zoom or page setup differs from those it was filled for,
// and keeps it otherwise. It has to run before layouts are asked for, so that none made for the
// old measures is handed out.
TEST_F(PageViewTest, CacheDroppedWhenZoomOrPageSetupChanges) {
    Doc doc = make_doc(new_document());
    auto plain = body_with("Report");
    check_header_footer_cache(doc);
    auto a = header_footer_layout(doc, *plain, 0, 0, 0, 1);
    check_header_footer_cache(doc);
    EXPECT_EQ(header_footer_layout(doc, *plain, 0, 0, 0, 1), a);
    doc.zoom = 2.0f;
    check_header_footer_cache(doc);
    EXPECT_TRUE(doc.header_footer_cache->entries.empty());
    auto b = header_footer_layout(doc, *plain, 0, 0, 0, 1);
    doc.content.page_setup.left = 720;
    check_header_footer_cache(doc);
    EXPECT_TRUE(doc.header_footer_cache->entries.empty());
    EXPECT_NE(header_footer_layout(doc, *plain, 0, 0, 0, 1), b);
}

// Four indexes are tried, but just the two objects with a picture become jobs: the text box has
// none and index 3 is past the end. A failed decode is kept in the cache as well, which stops a
// damaged picture from being decoded again on later frames.
TEST_F(PageViewTest, PicturesQueuedOnceDecodedShrunkAndDamagedMarked) {
    DocContent c = new_document();
    auto good = std::make_shared<EmbeddedObject>();
    good->picture = PictureData{"bmp", std::make_shared<const std::string>(bmp(3000, 1200))};
    auto bad = std::make_shared<EmbeddedObject>();
    bad->picture = PictureData{"png", std::make_shared<const std::string>(damaged_png())};
    auto box = std::make_shared<EmbeddedObject>();
    box->kind = ObjectKind::TextBox;
    c.objects = {good, bad, box};

    TextureCache cache;
    CountingTextures backend;
    std::vector<TextureJob> jobs;
    for (uint32_t i = 0; i < 4; ++i) queue_picture_texture(jobs, c, i, cache);  // 2: no picture, 3: out of range
    queue_picture_texture(jobs, c, 0, cache);                                    // queued once
    ASSERT_EQ(jobs.size(), 2u);
    // The result is the number of jobs still waiting.
    EXPECT_EQ(decode_texture_jobs(jobs, cache, backend), 0u);
    ASSERT_EQ(backend.sizes.size(), 1u);
    // The longer side is brought down to 2048 and the other follows: 1200 * 2048 / 3000 = 819.2,
    // stored as 819.
    EXPECT_EQ(backend.sizes[0], (std::pair<int, int>{2048, 819}));
    ASSERT_TRUE(cache.find(c.doc_id, 0));
    EXPECT_TRUE(cache.find(c.doc_id, 0)->texture);
    ASSERT_TRUE(cache.find(c.doc_id, 1));
    EXPECT_TRUE(cache.find(c.doc_id, 1)->failed);
    // Neither is queued again.
    queue_picture_texture(jobs, c, 0, cache);
    queue_picture_texture(jobs, c, 1, cache);
    EXPECT_TRUE(jobs.empty());
    EXPECT_EQ(texture_name(7, 0), "gambar-7-0");
}

// Damaged pictures that made an earlier decoder read and write out of bounds: each is decoded
// once and shown as the could-not-decode mark.
TEST_F(PageViewTest, HostilePicturesGetTheCouldNotDecodeMark) {
    DocContent c = new_document();
    for (const char* hex : test::kHostilePictures) {
        auto o = std::make_shared<EmbeddedObject>();
        o->picture = PictureData{"png", std::make_shared<const std::string>(test::from_hex(hex))};
        c.objects.push_back(o);
    }
    TextureCache cache;
    CountingTextures backend;
    std::vector<TextureJob> jobs;
    for (uint32_t i = 0; i < c.objects.size(); ++i) queue_picture_texture(jobs, c, i, cache);
    ASSERT_EQ(jobs.size(), std::size(test::kHostilePictures));
    EXPECT_EQ(decode_texture_jobs(jobs, cache, backend), 0u);
    // A picture that fails to decode must not reach the backend at all; its cache entry has the
    // failed mark and no texture.
    EXPECT_TRUE(backend.sizes.empty());
    for (uint32_t i = 0; i < c.objects.size(); ++i) {
        ASSERT_TRUE(cache.find(c.doc_id, i)) << i;
        EXPECT_TRUE(cache.find(c.doc_id, i)->failed) << i;
        EXPECT_FALSE(cache.find(c.doc_id, i)->texture) << i;
    }
}

TEST_F(PageViewTest, DecodingIsSpreadOverFrames) {
    DocContent c = new_document();
    for (int i = 0; i < 10; ++i) {
        // Ten different pictures: equal ones would share one decode.
        auto o = std::make_shared<EmbeddedObject>();
        o->picture = PictureData{"bmp", std::make_shared<const std::string>(bmp(2 + i, 2))};
        c.objects.push_back(o);
    }
    TextureCache cache;
    CountingTextures backend;
    std::vector<TextureJob> jobs;
    for (uint32_t i = 0; i < 10; ++i) queue_picture_texture(jobs, c, i, cache);
    EXPECT_EQ(decode_texture_jobs(jobs, cache, backend, 4), 6u);
    EXPECT_EQ(backend.sizes.size(), 4u);
}

// One picture referenced many times (one media part, or equal bytes in two parts) is decoded
// once and every reference shows the same texture; another picture is a picture of its own.
TEST_F(PageViewTest, EqualPicturesShareOneDecodeAndOneTexture) {
    DocContent c = new_document();
    auto shared = std::make_shared<const std::string>(bmp(30, 20));
    auto equal_copy = std::make_shared<const std::string>(*shared);
    auto other = std::make_shared<const std::string>(bmp(31, 20));
    for (int i = 0; i < 30; ++i) {
        auto o = std::make_shared<EmbeddedObject>();
        o->picture = PictureData{"bmp", i == 29 ? equal_copy : shared};
        c.objects.push_back(o);
    }
    auto o = std::make_shared<EmbeddedObject>();
    o->picture = PictureData{"bmp", other};
    c.objects.push_back(o);
    for (bool background : {false, true}) {
        TextureCache cache;
        CountingTextures backend;
        std::vector<TextureJob> jobs;
        for (uint32_t i = 0; i < c.objects.size(); ++i) queue_picture_texture(jobs, c, i, cache);
        ASSERT_EQ(jobs.size(), 31u);
        if (background) {
            std::atomic<int> woken{0};
            EXPECT_TRUE(start_texture_jobs(jobs, cache, [&] { ++woken; }));
            // Placeholders until the decoding threads are done; each picture wakes the window.
            for (int tries = 0; tries < 500 && woken.load() < 2; ++tries)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_EQ(woken.load(), 2);
            EXPECT_EQ(collect_decoded_pictures(cache, backend), 2u);
            EXPECT_FALSE(start_texture_jobs(jobs, cache, {}));
        } else {
            EXPECT_EQ(decode_texture_jobs(jobs, cache, backend, 100), 0u);
        }
        ASSERT_EQ(backend.sizes.size(), 2u) << background;
        EXPECT_EQ(cache.pictures.size(), 2u);
        for (uint32_t i = 0; i < 30; ++i) {
            ASSERT_TRUE(cache.find(c.doc_id, i)) << i;
            EXPECT_EQ(cache.find(c.doc_id, i)->texture, cache.find(c.doc_id, 0)->texture) << i;
        }
        ASSERT_TRUE(cache.find(c.doc_id, 30));
        EXPECT_NE(cache.find(c.doc_id, 30)->texture, cache.find(c.doc_id, 0)->texture);
        EXPECT_EQ(cache.find(c.doc_id, 30)->width, 31);
    }
}

// Decoding on the threads: a damaged picture gets the could-not-decode mark, a reference that
// asks while its picture is on the way waits for it, and a cache gone before the decode ended
// drops the result.
TEST_F(PageViewTest, BackgroundDecodesMarkFailuresAndOutliveNothing) {
    DocContent c = new_document();
    for (const std::string& bytes : {bmp(8, 8), damaged_png()}) {
        auto o = std::make_shared<EmbeddedObject>();
        o->picture = PictureData{"x", std::make_shared<const std::string>(bytes)};
        c.objects.push_back(o);
    }
    TextureCache cache;
    CountingTextures backend;
    std::vector<TextureJob> jobs;
    for (uint32_t i = 0; i < 2; ++i) queue_picture_texture(jobs, c, i, cache);
    ASSERT_TRUE(start_texture_jobs(jobs, cache, {}));
    EXPECT_FALSE(cache.find(c.doc_id, 0));  // a placeholder meanwhile
    ASSERT_TRUE(start_texture_jobs(jobs, cache, {}));  // asked again: not decoded twice
    size_t collected = 0;
    for (int tries = 0; tries < 500 && collected < 2; ++tries) {
        collected += collect_decoded_pictures(cache, backend);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(collected, 2u);
    ASSERT_TRUE(cache.find(c.doc_id, 0));
    EXPECT_TRUE(cache.find(c.doc_id, 0)->texture);
    ASSERT_TRUE(cache.find(c.doc_id, 1));
    EXPECT_TRUE(cache.find(c.doc_id, 1)->failed);
    EXPECT_EQ(backend.sizes.size(), 1u);
    {
        auto gone = std::make_unique<TextureCache>();
        std::vector<TextureJob> more;
        queue_picture_texture(more, c, 0, *gone);
        start_texture_jobs(more, *gone, {});
        gone.reset();  // the decode may still run; its result goes nowhere
    }
}

// What a decoding thread does, with each of its allocations failing in turn: the result always
// reaches the inbox, the picture or the could-not-decode failure, and nothing is thrown out of
// the thread.
TEST_F(PageViewTest, ADecodeThatRunsOutOfMemoryStillDeliversItsPicture) {
    const std::string bytes = bmp(64, 48);
    size_t failures = 0;
    for (size_t index = 0; index < 5000; ++index) {
        auto inbox = std::make_shared<PictureInbox>();
        int wakes = 0;
        inbox->set_wake([&wakes] { ++wakes; });
        // Another decode started with it, and taken first: the room kept for this one stays.
        inbox->started();
        inbox->started();
        decode_into_inbox(*inbox, 3, bytes);
        ASSERT_EQ(inbox->take().size(), 1u);
        wakes = 0;
        bool failed = false;
        {
            test::FailingAllocation failing(index);
            decode_into_inbox(*inbox, 7, bytes);
            failed = failing.failed();
        }
        std::vector<PictureInbox::Decoded> got = inbox->take();
        ASSERT_EQ(got.size(), 1u) << index;
        EXPECT_EQ(got[0].picture, 7u);
        EXPECT_EQ(wakes, 1) << index;
        EXPECT_EQ(inbox->outstanding(), 0u);
        if (!failed) {
            ASSERT_TRUE(got[0].image) << index;
            EXPECT_EQ(got[0].image->width, 64u);
            break;
        }
        ++failures;
        EXPECT_FALSE(got[0].image) << index;
    }
    EXPECT_GT(failures, 0u);
}

// The result is a half-open range, first page and one past the last. The clip from 1030 to 2100
// starts in the gap after page 0, covers page 1 (1040 to 2040) and reaches page 2 at 2060, hence
// {1, 3}.
TEST_F(PageViewTest, VisiblePagesFromClip) {
    DocLayout l;
    l.page_count = 10;
    l.page_width = 800;
    l.page_height = 1000;
    // The last three values are the page count, the left edge of the pages and the page height.
    // Pages thus lie between x = 100 and x = 900, and the last one ends at 20 + 9 * 1020 + 1000 =
    // 10200.
    PageGeometry g{0, 0, 1000, 100000, 10, 100, 1000};
    // Page i spans [20 + i*1020, 1020 + i*1020].
    EXPECT_EQ(visible_pages(l, g, Rect{0, 0, 1000, 600}), (std::pair<uint64_t, uint64_t>{0, 1}));
    EXPECT_EQ(visible_pages(l, g, Rect{0, 1030, 1000, 2100}), (std::pair<uint64_t, uint64_t>{1, 3}));
    EXPECT_EQ(visible_pages(l, g, Rect{0, 1025, 1000, 1035}), (std::pair<uint64_t, uint64_t>{1, 1}));  // only the gap
    EXPECT_EQ(visible_pages(l, g, Rect{0, 1030, 1000, 1045}), (std::pair<uint64_t, uint64_t>{1, 2}));
    // Below the last page the range is empty, with both ends at the page count.
    EXPECT_EQ(visible_pages(l, g, Rect{0, 50000, 1000, 60000}), (std::pair<uint64_t, uint64_t>{10, 10}));
    EXPECT_EQ(visible_pages(l, g, Rect{950, 0, 1000, 600}), (std::pair<uint64_t, uint64_t>{0, 0}));  // right of the page
}

namespace {

// Keeps the rectangles filled with the selection colour and drops all other drawing. Its clip is
// so large that it cuts nothing off.
class RectRecorder : public PagePainter {
public:
    Rect clip() const override { return Rect{-1e6f, -1e6f, 1e6f, 1e6f}; }
    void text(const GalleyRef&, float, float, Color32, const Rect&, TextLayer, RowRange) override {}
    void line(float, float, float, float, const Stroke&) override {}
    void rect(const Rect& r, float, std::optional<Color32> fill, std::optional<Stroke>) override {
        if (fill == kSelectionColor) selection.push_back(r);
    }
    void image(TextureId, const Rect&, const Rect&) override {}
    std::vector<Rect> selection;
};

}  // namespace

TEST_F(PageViewTest, SelectionHighlightFollowsLinesAndParagraphMarks) {
    std::string words;
    for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i % 10) + " ";
    Doc doc = make_doc(doc_with({words, "next paragraph"}));
    relayout_if_stale(doc);
    const DocLayout& l = *doc.layout;
    // The index of the second paragraph's first line is also the number of rows of the first
    // paragraph.
    const size_t rows = l.para_first_line[1];
    ASSERT_GT(rows, 1u);  // the first paragraph wraps
    const size_t last_row = rows - 1;
    const LineBox& row = l.lines[last_row];
    PageViewFrame frame;
    frame.clip = Rect{0, 0, 2000, 1200};
    // Places the page's left edge at x = 100, which is why 100 is added to the offsets expected
    // below.
    frame.geometry = PageGeometry{0, 0, 2000, 1200, l.page_count, 100.0f, l.page_height};
    const float top = frame.geometry.page_top(0);
    // A new painter for each call, so rectangles from an earlier selection don't mix in.
    auto highlights = [&] {
        RectRecorder painter;
        paint_visible_pages(doc, painter, frame);
        return painter.selection;
    };

    // From inside the last row into the next paragraph: nothing on the earlier row, the mark
    // shown 0.3 line heights past the row's text, the next paragraph up to the end offset.
    doc.anchor = Position{1, 4};
    // The caret lies before the anchor, as after a selection made backwards; the highlight has to
    // order the two ends itself.
    doc.caret = Position{0, row.char_start + 2};
    std::vector<Rect> r = highlights();
    ASSERT_EQ(r.size(), 2u);
    const uint64_t row_end = row.char_start + row.char_count;
    EXPECT_FLOAT_EQ(r[0].x0, 100.0f + x_of_offset(l, last_row, row.char_start + 2));
    EXPECT_FLOAT_EQ(r[0].x1, 100.0f + x_of_offset(l, last_row, row_end) + 0.3f * (row.bottom - row.top));
    EXPECT_FLOAT_EQ(r[0].y0, top + row.top);
    EXPECT_FLOAT_EQ(r[0].y1, top + row.bottom);
    const size_t next = l.para_first_line[1];
    EXPECT_FLOAT_EQ(r[1].x0, 100.0f + x_of_offset(l, next, 0));
    EXPECT_FLOAT_EQ(r[1].x1, 100.0f + x_of_offset(l, next, 4));

    // A whole paragraph to its end: every row, stopping exactly at the end offset.
    doc.anchor = Position{0, 0};
    doc.caret = Position{0, words.size()};
    r = highlights();
    // One rectangle per row. The selection stops before the paragraph mark, so the last one has no
    // extra width, unlike in the first part.
    ASSERT_EQ(r.size(), rows);
    EXPECT_FLOAT_EQ(r.back().x1, 100.0f + x_of_offset(l, last_row, words.size()));

    // No selection, no highlight.
    doc.anchor = doc.caret;
    EXPECT_TRUE(highlights().empty());
}
