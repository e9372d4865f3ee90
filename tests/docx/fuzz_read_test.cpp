// Hostile packages: mutated corpus documents and generated packages must open or fail cleanly,
// in bounded time, and whatever opens must hold together.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "docx/open_docx.h"
#include "docx/save_docx.h"
#include "docx_read_helpers.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using test::Entries;

// Pieces of markup that reach the reader's less travelled rules.
const std::vector<std::string>& tokens() {
    // The pieces mix whole elements, start and end tags without their partner, broken syntax, and
    // numbers at the edge of a type: 65535 for 16 bits, 4294967295 for 32, 18446744073709551615
    // for 64, and lengths close to the largest float. Choices are made by position in this list,
    // so adding or removing a piece changes what the seeded tests generate from then on.
    static const std::vector<std::string> t = {
        "<w:p>", "</w:p>", "<w:r>", "</w:r>", "<w:t>", "</w:t>", "<w:t xml:space=\"preserve\"> x </w:t>",
        "<w:tbl>", "</w:tbl>", "<w:tr>", "</w:tr>", "<w:tc>", "</w:tc>", "<w:tc/>", "<w:tblGrid>",
        "<w:gridCol w:w=\"0\"/>", "<w:tcPr><w:gridSpan w:val=\"65535\"/></w:tcPr>",
        "<w:trPr><w:gridBefore w:val=\"65535\"/></w:trPr>", "<w:tcPr><w:vMerge/></w:tcPr>",
        "<w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblBorders><w:top w:val=\"nil\"/></w:tblBorders></w:tblPr>",
        "<w:br w:type=\"page\"/>", "<w:br/>", "<w:cr/>", "<w:tab/>", "<w:noBreakHyphen/>",
        "<w:sym w:char=\"D800\"/>", "<w:sym w:char=\"FFFFFFFF\"/>", "<w:sym w:char=\"2022\"/>",
        "<w:pPr><w:sectPr/></w:pPr>", "<w:pPr><w:pStyle w:val=\"Heading1\"/><w:numPr><w:ilvl w:val=\"255\"/>"
        "<w:numId w:val=\"4294967295\"/></w:numPr><w:spacing w:line=\"65535\" w:lineRule=\"exact\"/>"
        "<w:ind w:left=\"-2147483648\"/></w:pPr>",
        "<w:rPr><w:sz w:val=\"0\"/><w:rFonts w:asciiTheme=\"majorHAnsi\"/><w:rStyle w:val=\"x\"/></w:rPr>",
        "<w:rPr><w:highlight w:val=\"yellow\"/><w:shd w:fill=\"+FFFFF\"/><w:color w:val=\"auto\"/></w:rPr>",
        "<w:commentRangeStart w:id=\"0\"/>", "<w:commentRangeEnd w:id=\"0\"/>",
        "<w:fldChar w:fldCharType=\"begin\"/>", "<w:instrText> PAGE \\* MERGEFORMAT</w:instrText>",
        "<w:fldChar w:fldCharType=\"separate\"/>", "<w:fldChar w:fldCharType=\"end\"/>",
        "<w:fldSimple w:instr=\"NUMPAGES\">", "</w:fldSimple>",
        "<w:drawing>", "</w:drawing>", "<wp:anchor>", "<wp:inline>", "<wp:extent cx=\"18446744073709551615\" cy=\"1\"/>",
        "<wp:positionH relativeFrom=\"page\"><wp:posOffset>-9223372036854775808</wp:posOffset></wp:positionH>",
        "<wp:positionV><wp:align>bottom</wp:align></wp:positionV>", "<a:blip r:embed=\"rId1\"/>", "<pic:pic>",
        "<w:pict><v:shape style=\"position:absolute;width:1e38pt;height:-5in;margin-left:3e38pt;margin-top:1e-40\"/>"
        "</w:pict>",
        "<v:imagedata r:id=\"rId2\"/>", "<m:oMath><m:r><m:t>x+1</m:t></m:r></m:oMath>", "<mc:AlternateContent>",
        "<mc:Choice>", "</mc:Choice>", "<mc:Fallback>", "</mc:Fallback>", "</mc:AlternateContent>",
        "<w:ins>", "</w:ins>", "<w:del><w:r><w:delText>gone</w:delText></w:r></w:del>", "<w:moveFrom>",
        "</w:moveFrom>", "<w:footnoteReference w:id=\"1\"/>",
        "<w:sectPr><w:headerReference w:type=\"even\" r:id=\"rId1\"/><w:pgSz w:w=\"50000\" w:h=\"2000\"/>"
        "<w:pgMar w:top=\"-2147483648\" w:left=\"99999\" w:right=\"99999\" w:header=\"4294967295\"/>"
        "<w:titlePg/></w:sectPr>",
        "&#x10FFFF;", "&#0;", "&amp", "&#xD800;", "&", "<![CDATA[ a ]]>", "<!-- c -->", "<?pi x?>",
        "<!DOCTYPE x>", "<", ">", "\"", "'", "<a\"b:document xmlns:w=1\">", " a=\"1", "=", "/>", "</", "<!--", "<![CDATA[", "\xEF\xBB\xBF", "\xC3", "\xFF",
        "<Relationship Id=\"rId9\" Type=\"x/header\" Target=\"../../../x\"/>",
        "<Relationship Id=\"rId1\" Type=\"x/styles\" Target=\"/\"/>",
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"a\"><w:basedOn w:val=\"a\"/></w:style>",
        "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>",
        "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/></w:lvl></w:abstractNum>",
    };
    return t;
}

using Rng = std::mt19937_64;

// Returns a number from 0 to n - 1. For n == 0 it returns 0 without drawing, which avoids a
// division by zero but is no valid index, so callers check for empty containers first. The plain
// remainder gives the same sequence with every standard library, which
// std::uniform_int_distribution does not promise.
size_t pick(Rng& rng, size_t n) { return n == 0 ? 0 : static_cast<size_t>(rng() % n); }

void mutate_text(std::string& s, Rng& rng) {
    // The + 1 lets the position equal the size, which means "at the end". It can never exceed the
    // size, so s.size() - at below does not wrap around, and an empty string gives 0.
    const size_t at = pick(rng, s.size() + 1);
    // Seven equally likely values. Two of them lead to the token insertion, so it happens in 2 of
    // 7 calls and each other change in 1 of 7.
    switch (pick(rng, 7)) {
        case 0:  // flip a byte
            // The cast keeps the low eight bits of the random number, so any byte value can
            // appear, including the old one.
            if (!s.empty()) s[pick(rng, s.size())] = static_cast<char>(rng());
            break;
        case 1:
        case 2:  // insert a token
            s.insert(at, tokens()[pick(rng, tokens().size())]);
            break;
        case 3: {  // delete a range
            // Asks for 1 to 64 bytes, clipped to what is left: with 10 bytes and position 8 at
            // most 2 are removed, and at the very end none.
            const size_t len = std::min(s.size() - at, pick(rng, 64) + 1);
            s.erase(at, len);
            break;
        }
        case 4: {  // repeat a range a few times
            const size_t len = std::min(s.size() - at, pick(rng, 200) + 1);
            // Copied before the loop because each insertion shifts the text. The original range
            // stays, so one call adds at most 8 copies of 200 bytes, 1600 in all, which keeps the
            // parts small over several mutations.
            const std::string piece = s.substr(at, len);
            for (size_t i = pick(rng, 8) + 1; i > 0; --i) s.insert(at, piece);
            break;
        }
        case 5:  // cut off the end
            // Position 0 empties the part, and a position at the end leaves it as it was.
            s.resize(at);
            break;
        default: {  // swap in a piece from elsewhere
            const size_t from = pick(rng, s.size() + 1);
            const size_t len = std::min(s.size() - from, pick(rng, 100));
            // substr makes a copy before the insertion changes s, and the source range stays where
            // it is. The piece has 0 to 99 bytes, fewer near the end.
            s.insert(at, s.substr(from, len));
            break;
        }
    }
}

// The entries of an archive, as the reader sees them.
Entries unzip(std::string_view bytes) {
    // Entries that can't be read are left out, and an archive that doesn't open gives an empty
    // list; seed_packages relies on that to drop such files.
    Entries out;
    auto zip = ZipReader::open(bytes);
    if (!zip) return out;
    for (size_t i = 0; i < zip->size(); ++i) {
        auto data = zip->read(i);
        if (data) out.emplace_back(zip->name(i), std::move(*data));
    }
    return out;
}

// Unlike make_zip it reports no failure, because the entries are often damaged on purpose; if
// finishing fails, the reader is given an empty string.
std::string zip_entries(const Entries& entries) {
    ZipWriter writer;
    for (const auto& [name, bytes] : entries) (void)writer.add(name, bytes);  // duplicates drop out
    auto archive = writer.finish();
    return archive ? *archive : std::string();
}

// What every opened document holds, however damaged its package was.
void expect_consistent(const DocContent& c, const std::string& label) {
    // A failed ASSERT returns from this function only, not from the test. The loops that get here
    // through open_and_check therefore ask HasFatalFailure() after each package. This first check
    // also makes the back() near the end valid.
    ASSERT_FALSE(c.paragraphs.empty()) << label;
    ASSERT_FALSE(c.fonts.names.empty()) << label;
    ASSERT_LE(c.fonts.names.size(), kMaxFonts) << label;
    for (const auto& p : c.paragraphs) {
        // chars and formats run in parallel: the format of character i is formats[i].
        ASSERT_EQ(p->chars.size(), p->formats.size()) << label;
        // A format holds its font as an index into fonts.names. The table is never empty, so even
        // index 0 has a name behind it.
        ASSERT_LT(p->mark_format.font, c.fonts.names.size()) << label;
        for (const CharFormat& f : p->formats) ASSERT_LT(f.font, c.fonts.names.size()) << label;
        // Anchored and inline objects are both indexes into c.objects, so an object dropped while
        // reading must not leave its index behind.
        for (uint32_t a : p->anchored) ASSERT_LT(a, c.objects.size()) << label;
        if (p->inline_object) {
            ASSERT_LT(*p->inline_object, c.objects.size()) << label;
        }
        // Levels run from 0 to 8. One of the tokens asks for level 255, which must not survive the
        // reading.
        ASSERT_LE(p->format.list_level, 8) << label;
        // The same token asks for a line value of 65535, so the reader has to bring spacing into
        // 240 to 720 whatever the file says.
        ASSERT_GE(p->format.line_spacing, 240) << label;
        ASSERT_LE(p->format.line_spacing, 720) << label;
        if (p->table_cell) {
            // A cell must name a table that exists, and id 0 is never used for one.
            ASSERT_TRUE(c.tables.contains(p->table_cell->table_id)) << label;
            ASSERT_FALSE(p->table_cell->table_id == 0) << label;
        }
    }
    // A document ends with a paragraph outside any table, even when its markup ends with one.
    ASSERT_FALSE(c.paragraphs.back()->table_cell.has_value()) << label;
    // For a header or footer body, c is that body, so its objects are compared with its own
    // doc_id.
    for (const auto& o : c.objects) ASSERT_EQ(o->owner_doc_id, c.doc_id) << label;
}

// Takes the stored characters directly instead of going through text_of, so the comparison does
// not depend on a conversion to UTF-8.
std::vector<std::u32string> paragraph_texts(const DocContent& c) {
    std::vector<std::u32string> out;
    for (const auto& p : c.paragraphs) out.emplace_back(p->chars.begin(), p->chars.end());
    return out;
}

// Whatever opens is saved, and the saved file opens again with the same text.
void expect_saved_reopens(const DocContent& content, const std::string& label) {
    // Saving must succeed for whatever the reader accepted; a document that opens but can't be
    // saved counts as a failure. Only the text is compared, not formats or objects.
    Result<std::string> saved = save_docx(content);
    ASSERT_TRUE(saved) << label << ": " << saved.error().message();
    Result<OpenedDocx> again = open_docx(*saved);
    ASSERT_TRUE(again) << label << ": the saved file does not open: " << again.error().message();
    EXPECT_EQ(paragraph_texts(again->content), paragraph_texts(content)) << label;
}

// Opens the bytes; fails the test on a crash-free but slow or inconsistent result.
void open_and_check(const std::string& bytes, const std::string& label) {
    // steady_clock does not jump when the system time is adjusted. The time is taken right after
    // open_docx returns, so the checks, the save and the second opening do not count towards the
    // limit.
    const auto started = std::chrono::steady_clock::now();
    Result<OpenedDocx> opened = open_docx(bytes);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(seconds, 10.0) << label;
    // A refused package is a good result here, and only the time limit applies to it.
    if (!opened) return;
    expect_consistent(opened->content, label);
    expect_saved_reopens(opened->content, label);
    // Headers and footers are documents of their own and must keep the same rules, but a slot may
    // be empty.
    if (const auto& hf = opened->content.header_footers) {
        for (const auto& body : hf->headers)
            if (body) expect_consistent(*body, label + " header");
        for (const auto& body : hf->footers)
            if (body) expect_consistent(*body, label + " footer");
    }
}

// A small package with a heading, a table, a picture, a header, styles, numbering and a comment,
// so that mutations have many parts to hit. The style Heading1 is based on itself, so following
// the chain of base styles has to end even without any mutation.
Entries generated_package() {
    using namespace test;
    const std::string body =
        "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Title</w:t></w:r></w:p>"
        "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc>" +
        para("cell") +
        "</w:tc></w:tr></w:tbl>"
        "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"100\" cy=\"100\"/><a:graphic><pic:pic>"
        "<a:blip r:embed=\"rId5\"/></pic:pic></a:graphic></wp:inline></w:drawing></w:r></w:p>"
        "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId7\"/><w:pgSz w:w=\"12240\" w:h=\"15840\"/>"
        "</w:sectPr>";
    // The relationship ids tie the parts together: the body's picture uses rId5 and its header
    // rId7. Several tokens refer to rId1, which is the styles part here, so a picture or header
    // can point at a part of the wrong kind. Comment 0 exists but the body has no range for it
    // until a token adds one.
    return {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\"?><Types><Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/word/header1.xml\" ContentType=\"x\"/></Types>"},
        {"_rels/.rels", package_rels()},
        {"word/document.xml", document_xml(body)},
        {"word/_rels/document.xml.rels", rels_xml({{"rId1", "styles", "styles.xml"},
                                                   {"rId2", "numbering", "numbering.xml"},
                                                   {"rId3", "comments", "comments.xml"},
                                                   {"rId5", "image", "media/image1.png"},
                                                   {"rId7", "header", "header1.xml"}})},
        {"word/styles.xml",
         "<w:styles><w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"24\"/></w:rPr></w:rPrDefault>"
         "</w:docDefaults><w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
         "<w:basedOn w:val=\"Heading1\"/><w:rPr><w:b/></w:rPr></w:style></w:styles>"},
        {"word/numbering.xml",
         "<w:numbering><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/>"
         "</w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>"},
        {"word/comments.xml", "<w:comments><w:comment w:id=\"0\" w:author=\"A\"><w:p><w:r><w:t>c</w:t></w:r></w:p>"
                              "</w:comment></w:comments>"},
        {"word/header1.xml", "<w:hdr><w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE"
                             "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1"
                             "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p></w:hdr>"},
        {"word/media/image1.png", "\x89PNG not really"},
    };
}

std::vector<std::pair<std::string, Entries>> seed_packages() {
    std::vector<std::pair<std::string, Entries>> seeds;
    // The generated package comes first and does not depend on the corpus, so these tests have at
    // least one seed and need no skip when the directory is absent.
    seeds.emplace_back("generated", generated_package());
    const fs::path dir(QUORVEL_CORPUS_DIR);
    // The overloads taking an error code report trouble through it instead of throwing.
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return seeds;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".docx") files.push_back(e.path());
    // A directory is listed in no particular order. Sorting makes the seeded random sequence meet
    // the files in the same order on each run, so a failure can be repeated.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        Entries entries = unzip(ss.str());
        if (!entries.empty()) seeds.emplace_back(f.filename().string(), std::move(entries));
    }
    return seeds;
}

// Selects the parts to mutate by extension, which includes [Content_Types].xml and the
// relationship parts but leaves media bytes alone.
bool is_markup(const std::string& name) { return name.ends_with(".xml") || name.ends_with(".rels"); }

// Root elements whose kept attribute text would not read back: the saved file still opens.
TEST(FuzzRead, BrokenRootAttributesAreNotWrittenBack) {
    using namespace test;
    // Each root breaks attribute syntax differently: a quote inside the element name with an
    // unquoted value, a name without a value, two attributes with no space between them, and a
    // value without a name.
    const std::string roots[] = {
        "<a\"b:document xmlns:w=1\">",
        "<w:document xmlns:w=\"u\" x='1' y>",
        "<w:document x=\"1\"y=\"2\">",
        "<w:document =\"1\" xmlns:w=\"u\">",
    };
    for (const std::string& root : roots) {
        const std::string main = root + "<w:body>" + para("kept text") + "</w:body></w:document>";
        // The package holds nothing but the main part, so the reader has to find it without
        // relationships or content types.
        Result<OpenedDocx> opened = open_docx(make_zip({{"word/document.xml", main}}));
        ASSERT_TRUE(opened) << root;
        // The text must come through the broken root as well; opening to an empty document would
        // not be enough.
        ASSERT_EQ(texts_of(opened->content), std::vector<std::string>{"kept text"}) << root;
        expect_saved_reopens(opened->content, root);
    }
}

TEST(FuzzRead, MutatedPartsOpenOrFailCleanly) {
    const auto seeds = seed_packages();
    // A fixed seed gives the same mutations on each run, and the label names the package and the
    // round. One generator serves all packages in turn, so a new corpus file also changes the
    // mutations of those sorted after it.
    Rng rng(20261221);
    constexpr int kRounds = 25;  // per seed package
    for (const auto& [label, entries] : seeds) {
        for (int round = 0; round < kRounds; ++round) {
            // Each round starts from an undamaged copy, so at most the six mutations of one round
            // add up.
            Entries mutated = entries;
            std::vector<size_t> markup;
            for (size_t i = 0; i < mutated.size(); ++i)
                if (is_markup(mutated[i].first)) markup.push_back(i);
            // Leaves the rounds of this package, since the next round would find no markup either.
            if (markup.empty()) break;
            for (size_t n = pick(rng, 6) + 1; n > 0; --n) {
                // Mostly the main part, where most rules live.
                size_t index = markup[pick(rng, markup.size())];
                // After an even pick among the markup parts, the main part takes over in half of
                // the cases. The generated package has 8 such parts, so its main part is hit with
                // a chance of 1/2 + 1/2 * 1/8 = 9/16.
                for (size_t i : markup)
                    if (mutated[i].first == "word/document.xml" && pick(rng, 2) == 0) index = i;
                mutate_text(mutated[index].second, rng);
            }
            open_and_check(zip_entries(mutated), label + " round " + std::to_string(round));
            // Stops at the first broken package; going on would bury its label under failures from
            // later rounds.
            if (HasFatalFailure()) return;
        }
    }
}

// Here the damage falls on the finished archive, so it reaches the ZIP headers and the stored
// data, not only the markup inside.
TEST(FuzzRead, DamagedArchiveBytesOpenOrFailCleanly) {
    const auto seeds = seed_packages();
    Rng rng(7);
    for (const auto& [label, entries] : seeds) {
        const std::string archive = zip_entries(entries);
        for (int round = 0; round < 15; ++round) {
            std::string bytes = archive;
            for (size_t n = pick(rng, 4) + 1; n > 0; --n) {
                // An earlier cut may have left nothing, and writing to bytes[0] of an empty string
                // is not allowed.
                if (bytes.empty()) break;
                // One change in four cuts the archive, the others overwrite one byte. pick returns
                // less than the size, so a cut removes at least one byte and may remove them all.
                if (pick(rng, 4) == 0) {
                    bytes.resize(pick(rng, bytes.size()));
                } else {
                    bytes[pick(rng, bytes.size())] = static_cast<char>(rng());
                }
            }
            open_and_check(bytes, label + " bytes round " + std::to_string(round));
            if (HasFatalFailure()) return;
        }
    }
}

// Bodies and headers made only of markup pieces, in random order: rules meet in orders that
// real files never show.
TEST(FuzzRead, TokenSoupBodiesOpenOrFailCleanly) {
    using namespace test;
    Rng rng(42);
    for (int round = 0; round < 300; ++round) {
        std::string body;
        // Joins 1 to 120 pieces with no regard for balance; the header below gets 0 to 39, and its
        // root element is never closed.
        for (size_t n = pick(rng, 120) + 1; n > 0; --n) body += tokens()[pick(rng, tokens().size())];
        std::string header = "<w:hdr>";
        for (size_t n = pick(rng, 40); n > 0; --n) header += tokens()[pick(rng, tokens().size())];
        Entries entries = generated_package();
        for (auto& [name, bytes] : entries) {
            // The section properties are appended after the random pieces so that the header can
            // be reached through rId7, which the generated package maps to header1.xml.
            if (name == "word/document.xml") bytes = document_xml(body + "<w:sectPr><w:headerReference w:type=\"first\" r:id=\"rId7\"/></w:sectPr>");
            if (name == "word/header1.xml") bytes = header;
        }
        open_and_check(zip_entries(entries), "soup round " + std::to_string(round));
        if (HasFatalFailure()) return;
    }
}

// Names in the styles and theme parts may be as long as the part. Every paragraph and run meets
// them again, so looking them up afresh each time is quadratic; each case took seconds to
// minutes when they were copied, hashed and compared per paragraph or run.
TEST(FuzzRead, LongNamesInStylesCostTheirLengthOnce) {
    using namespace test;
    // One MiB. Copying such a name for each of 5000 paragraphs would move almost 5 GiB, which is
    // far outside the time limit below.
    const std::string big(1 << 20, 'n');
    // Eight MiB. Hashing it once for each of 40000 paragraphs would read more than 300 GiB.
    const std::string huge(8 << 20, 'i');  // hashing is fast, so ids need more length to show
    auto repeat = [](const std::string& s, size_t n) {
        std::string out;
        for (size_t i = 0; i < n; ++i) out += s;
        return out;
    };
    auto style = [](const std::string& id, const std::string& inside) {
        return "<w:style w:styleId=\"" + id + "\">" + inside + "</w:style>";
    };
    const std::string long_font = "<w:rPr><w:rFonts w:ascii=\"" + big + "\"/></w:rPr>";
    const std::string empty_paras = repeat("<w:p/>", 5000);
    struct Case {
        const char* label;
        std::string styles;
        std::string theme;
        std::string body;
        // The least number of paragraphs the opened document must have, so that a case can't pass
        // quickly by losing its content.
        size_t paragraphs = 5000;
    };
    std::string many_fonts;  // a full font table of same-length names, then a name it lacks
    for (int i = 0; i < 256; ++i) {
        // Each name has 4004 characters, because 1000 to 1255 all have four digits. They differ
        // only at the very end, so neither the length nor the first characters tell them apart.
        // Looking up an absent name by comparing it with all 256 in each of 5000 runs would touch
        // about 5 billion characters.
        std::string name(4000, 'f');
        name += std::to_string(1000 + i);
        many_fonts += "<w:p><w:r><w:rPr><w:rFonts w:ascii=\"" + name + "\"/></w:rPr><w:t>x</w:t></w:r></w:p>";
    }
    // Each case brings a long name in by another route: style font, default font, theme, style id,
    // base style, table style or direct run properties. In "run across paragraphs" the run is
    // never closed before the next paragraph opens, so its properties follow into 40000
    // paragraphs. The case after it keeps one paragraph and changes the run properties between the
    // texts instead.
    const Case cases[] = {
        {"paragraph style font", style("s", long_font), "",
         repeat("<w:p><w:pPr><w:pStyle w:val=\"s\"/></w:pPr></w:p>", 5000)},
        {"default font", "<w:docDefaults><w:rPrDefault>" + long_font + "</w:rPrDefault></w:docDefaults>", "",
         empty_paras},
        {"theme font", "", "<a:theme><a:minorFont><a:latin typeface=\"" + big + "\"/></a:minorFont></a:theme>",
         repeat(para("x"), 5000)},
        {"character style font", style("c", long_font), "",
         repeat("<w:p><w:r><w:rPr><w:rStyle w:val=\"c\"/></w:rPr><w:t>x</w:t></w:r></w:p>", 5000)},
        {"default style id", "<w:style w:default=\"1\" w:styleId=\"" + big + "\"/>", "", empty_paras},
        {"based-on id", style("s", "<w:basedOn w:val=\"" + huge + "\"/>") + style(huge, ""), "",
         repeat("<w:p><w:pPr><w:pStyle w:val=\"s\"/></w:pPr></w:p>", 40000), 40000},
        {"table style id", style(huge, "") + style("x", ""), "",
         "<w:tbl><w:tblPr><w:tblStyle w:val=\"" + huge + "\"/></w:tblPr><w:tr><w:tc>" + repeat("<w:p/>", 40000) +
             "</w:tc></w:tr></w:tbl>",
         40000},
        {"run across paragraphs", style(big, ""), "",
         "<w:p><w:r><w:rPr><w:rFonts w:ascii=\"" + big + "\"/><w:rStyle w:val=\"" + big + "\"/></w:rPr>" +
             repeat("<w:t>x</w:t><w:p>", 40000) + "</w:r></w:p>",
         40000},
        {"run properties changed between texts", style(big, ""), "",
         "<w:p><w:r><w:rPr><w:rFonts w:ascii=\"" + big + "\"/><w:rStyle w:val=\"" + big + "\"/></w:rPr>" +
             repeat("<w:t>x</w:t><w:rPr><w:b/></w:rPr>", 40000) + "</w:r></w:p>",
         1},
        {"full font table", style("c", "<w:rPr><w:rFonts w:ascii=\"" + std::string(4004, 'f') + "\"/></w:rPr>"), "",
         many_fonts + repeat("<w:p><w:r><w:rPr><w:rStyle w:val=\"c\"/></w:rPr><w:t>x</w:t></w:r></w:p>", 5000)},
    };
    for (const Case& c : cases) {
        Entries entries = {
            {"word/document.xml", document_xml(c.body)},
            {"word/_rels/document.xml.rels", rels_xml({{"r1", "styles", "styles.xml"}, {"r2", "theme", "theme.xml"}})},
            {"word/styles.xml", "<w:styles>" + c.styles + "</w:styles>"},
            {"word/theme.xml", c.theme},
        };
        // Packing the archive happens inside the timed stretch, so the limit covers that work too.
        const auto started = std::chrono::steady_clock::now();
        auto opened = open_docx(zip_entries(entries));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        ASSERT_TRUE(opened.has_value()) << c.label;
        // At least, not exactly: the table case ends inside a cell, and a document has to end with
        // a paragraph outside the table.
        EXPECT_GE(opened->content.size(), c.paragraphs) << c.label;
        // An EXPECT, so one slow case doesn't keep the others from being timed.
        EXPECT_LT(seconds, 3.0) << c.label;
    }
}

// Header references all naming one relationship whose long target leads nowhere: the target
// is resolved once, not once per reference.
TEST(FuzzRead, RepeatedReferencesToALongMissingTargetStayCheap) {
    using namespace test;
    // Resolving a target of 2 MiB for each of 40000 references would read about 78 GiB.
    std::string refs;
    for (int i = 0; i < 40000; ++i) refs += "<w:headerReference w:type=\"default\" r:id=\"h\"/>";
    const Entries entries = {
        {"word/document.xml", document_xml("<w:p/><w:sectPr>" + refs + "</w:sectPr>")},
        {"word/_rels/document.xml.rels", rels_xml({{"h", "header", std::string(2 << 20, 't')}})},
    };
    const auto started = std::chrono::steady_clock::now();
    auto opened = open_docx(zip_entries(entries));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_TRUE(opened.has_value());
    // No header body comes out, since the target names no entry, yet all references are kept in
    // package_extras, repeated ones included.
    EXPECT_FALSE(opened->content.header_footers);
    EXPECT_EQ(opened->content.package_extras->header_footer_refs.size(), 40000u);
    EXPECT_LT(seconds, 2.0);
}

// Drawings all naming one picture relationship whose long target leads nowhere: the target is
// resolved once for the part, not once per drawing.
TEST(FuzzRead, RepeatedPicturesOfALongMissingTargetStayCheap) {
    using namespace test;
    std::string body = "<w:p>";
    // Handling the 2 MiB target afresh for each of 20000 drawings would read about 39 GiB.
    for (int i = 0; i < 20000; ++i) body += "<w:r><w:drawing><a:blip r:embed=\"p\"/></w:drawing></w:r>";
    body += "</w:p>";
    const Entries entries = {
        {"word/document.xml", document_xml(body)},
        {"word/_rels/document.xml.rels", rels_xml({{"p", "image", std::string(2 << 20, 'm')}})},
    };
    const auto started = std::chrono::steady_clock::now();
    auto opened = open_docx(zip_entries(entries));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_TRUE(opened.has_value());
    // Each drawing still becomes an object of its own; only its picture stays empty.
    ASSERT_EQ(opened->content.objects.size(), 20000u);
    EXPECT_FALSE(opened->content.objects[0]->picture);
    EXPECT_LT(seconds, 2.0);
}

// Repetition that a naive reader would turn into quadratic work or huge allocations.
TEST(FuzzRead, RepeatedHostileConstructsStayBounded) {
    using namespace test;
    // Reserves the full length first, so the large bodies are built without growing the string
    // step by step.
    auto repeat = [](const std::string& s, size_t n) {
        std::string out;
        out.reserve(s.size() * n);
        for (size_t i = 0; i < n; ++i) out += s;
        return out;
    };
    // Each body aims at one kind of cost. In "wide rows" 20000 rows each skip 65000 columns, which
    // would be 1.3 billion grid entries if they were stored. In "ampersands" no reference is ever
    // closed, so searching to the end from each of the 200000 would take about 20 billion steps.
    // In "deep nesting" 100000 elements stay open, which would exhaust the stack of a reader that
    // calls itself for each level. In "open start tag" the attribute value never ends and swallows
    // the closing tags after it.
    const std::vector<std::pair<std::string, std::string>> bodies = {
        {"wide rows", repeat("<w:tbl><w:tr><w:trPr><w:gridBefore w:val=\"65000\"/></w:trPr><w:tc/></w:tr></w:tbl>",
                             20000)},
        {"comment ranges", repeat("<w:commentRangeStart w:id=\"0\"/>", 50000) + para("x")},
        {"ampersands", "<w:p><w:r><w:t>" + repeat("&", 200000) + "</w:t></w:r></w:p>"},
        {"deep nesting", repeat("<w:ins>", 100000) + para("x")},
        {"many breaks", "<w:p><w:r>" + repeat("<w:br/>", 50000) + "</w:r></w:p>"},
        {"many objects", "<w:p>" + repeat("<w:r><w:drawing><wp:inline/></w:drawing></w:r>", 20000) + "</w:p>"},
        {"open start tag", "<w:p a=\"" + repeat("x", 200000)},
        {"header refs", "<w:p/><w:sectPr>" + repeat("<w:headerReference w:type=\"default\" r:id=\"rId7\"/>", 20000) +
                            "</w:sectPr>"},
    };
    for (const auto& [label, body] : bodies) {
        // The rest of the package stays intact, so the header references resolve through rId7 to a
        // real part, unlike those in the test with the long target.
        Entries entries = generated_package();
        for (auto& [name, bytes] : entries)
            if (name == "word/document.xml") bytes = document_xml(body);
        // Goes through the full check, so these documents must also save and open again with the
        // same text.
        open_and_check(zip_entries(entries), label);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace quorvel
