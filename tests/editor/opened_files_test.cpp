// What the window draws of files from other word processors: the page count of their section
// and table breaks, and the header chosen for each page, before and after a save.
#include <gtest/gtest.h>

#include "docx/other_writers_fixtures.h"
#include "editor/page_view.h"
#include "gui/font_registry.h"
#include "layout/layout.h"

namespace quorvel {
namespace {

// Counts pages by running the real layout at scale 1. One cache serves the layouts made within a
// test.
class OpenedFilesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FontRegistry::global().add_default_fonts(); }
    uint64_t pages(const DocContent& content) { return layout_document(content, 1.0f, cache).page_count; }
    GalleyCache cache;
};

// The expected count is one page plus one for each break that starts a page, so two next-page
// breaks give three. Continuous and next-column breaks add none.
TEST_F(OpenedFilesTest, SectionAndTableBreaksGiveThePagesOtherProgramsShow) {
    struct Case {
        const char* what;
        std::string package;
        uint64_t pages;
    } cases[] = {
        {"two continuous breaks", test::breaks_package("continuous", "continuous"), 1},
        {"a next-page and a continuous break", test::breaks_package("", "continuous"), 2},
        {"a next-column break", test::breaks_package("nextColumn", "continuous"), 1},
        {"two next-page breaks", test::breaks_package("nextPage", ""), 3},
        {"a break right before a table", test::table_after_break_package(), 2},
        {"a break before a table with an empty first cell", test::table_after_break_package(true), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OpenedDocx opened = test::open_package(c.package);
        EXPECT_EQ(pages(opened.content), c.pages);
        // The same count must come back after writing the content and reading it again, which
        // shows that the breaks survive a save.
        EXPECT_EQ(pages(test::resave(opened.content).content), c.pages);
    }
}

TEST_F(OpenedFilesTest, PagesShowTheHeadersOfEarlierSections) {
    const OpenedDocx opened = test::open_package(test::sections_package());
    const OpenedDocx again = test::resave(opened.content);
    // The same expectations are checked on the content as opened and as saved again.
    for (const DocContent* content : {&opened.content, &again.content}) {
        ASSERT_TRUE(content->header_footers);
        const HeaderFooters& hf = *content->header_footers;
        // Looks up the slot that applies to a page, then its body. Kind 0 is the header, kind 1
        // the footer, and pages count from zero. A slot without a body gives "none".
        auto shown = [&](uint8_t kind, uint64_t page) {
            const DocContent* body = header_footer_body(hf, kind, header_footer_slot(hf, page));
            return body ? test::text_of(body->para(0)) : std::string("none");
        };
        // Only the first page has its own header; the two pages after it show the earlier one.
        EXPECT_EQ(shown(0, 0), "Own first");
        EXPECT_EQ(shown(0, 1), "Early header");
        EXPECT_EQ(shown(0, 2), "Early header");
        EXPECT_EQ(shown(1, 1), "Early footer");
        EXPECT_EQ(shown(1, 0), "none");  // the title page's footer slot is empty
    }
}

}  // namespace
}  // namespace quorvel
