/*
 * Checks that font files become registered families and that font names resolve to the right face.
 * Most tests copy installed fonts under Windows file names into a temporary folder, leaving out or
 * cutting some. register_system_fonts then reads them through a loader, fills a FontRegistry and
 * returns a table, and lookup_font_in picks a family handle from that table by name and style.
 * Other tests ask fontconfig instead of the folder. The last one works on the process-wide table,
 * which accepts a single set.
 */
#include "fonts/system_fonts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

#include "fonts/lookup_font.h"
#include "gui/font_test_files.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// Paths are joined to this by plain string concatenation, so the closing slash is needed.
const char* kDir = "/usr/share/fonts/truetype/";

// Windows file names and the installed files that stand in for them.
const std::map<std::string, std::string> kFiles = {
    {"calibri.ttf", "crosextra/Carlito-Regular.ttf"},     {"calibrib.ttf", "crosextra/Carlito-Bold.ttf"},
    {"calibrii.ttf", "crosextra/Carlito-Italic.ttf"},     {"calibriz.ttf", "crosextra/Carlito-BoldItalic.ttf"},
    {"cambria.ttc", "crosextra/Caladea-Regular.ttf"},     {"cambriab.ttf", "crosextra/Caladea-Bold.ttf"},
    {"cambriai.ttf", "crosextra/Caladea-Italic.ttf"},     {"cambriaz.ttf", "crosextra/Caladea-BoldItalic.ttf"},
    {"arial.ttf", "liberation2/LiberationSans-Regular.ttf"}, {"arialbd.ttf", "liberation2/LiberationSans-Bold.ttf"},
    {"ariali.ttf", "liberation2/LiberationSans-Italic.ttf"}, {"arialbi.ttf", "liberation2/LiberationSans-BoldItalic.ttf"},
    {"times.ttf", "liberation2/LiberationSerif-Regular.ttf"}, {"timesbd.ttf", "liberation2/LiberationSerif-Bold.ttf"},
    {"timesi.ttf", "liberation2/LiberationSerif-Italic.ttf"}, {"timesbi.ttf", "liberation2/LiberationSerif-BoldItalic.ttf"},
    {"cour.ttf", "liberation2/LiberationMono-Regular.ttf"},  {"courbd.ttf", "liberation2/LiberationMono-Bold.ttf"},
    {"couri.ttf", "liberation2/LiberationMono-Italic.ttf"},  {"courbi.ttf", "liberation2/LiberationMono-BoldItalic.ttf"},
    {"tahoma.ttf", "dejavu/DejaVuSans.ttf"},                {"tahomabd.ttf", "dejavu/DejaVuSans-Bold.ttf"},
    {"segoeui.ttf", "dejavu/DejaVuSans.ttf"},               {"seguisym.ttf", "dejavu/DejaVuSans.ttf"},
};

// Changes one environment variable for the length of a scope. A null value removes the variable,
// while an empty string sets it to empty; the tests need both cases.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied before the change, since setenv may invalidate the pointer
        // getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Only the pointer is kept and the destructor uses it, so the name must outlive the object, as
    // a string literal does.
    const char* name_;
    // Stays empty when the variable was not set, which tells the destructor to remove it rather
    // than set it to an empty value.
    std::optional<std::string> old_;
};

class SystemFontsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& [win, src] : kFiles)
            if (!fs::exists(std::string(kDir) + src)) GTEST_SKIP() << "test fonts not installed: " << src;
        // The process id and test name keep tests that run in parallel out of each other's
        // folders.
        root = fs::temp_directory_path() / ("quorvel-fonts-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The name matters: the WINDIR test points the variable at root and expects its Fonts
        // folder to be this one.
        folder = root / "Fonts";
        fs::create_directories(folder);
        // The one default font. It is why the expected fallback lists below end in DejaVu Sans.
        ASSERT_TRUE(reg.add_font_data("DejaVu Sans", test::read_font(test::kDejaVuSans)));
        reg.set_family_fonts(FontFamily::proportional(), {"DejaVu Sans"});
    }
    void TearDown() override {
        std::error_code ec;
        // GoogleTest calls TearDown even when SetUp skipped the test, and root is then still
        // empty. The error code overload keeps a failed cleanup from throwing.
        if (!root.empty()) fs::remove_all(root, ec);
    }

    // Skip takes the Windows names. A skipped file that is already in the folder is not removed,
    // and a second call replaces what is there, so a test can add the left-out files later.
    void install(std::initializer_list<std::string> skip = {}) {
        for (const auto& [win, src] : kFiles) {
            if (std::find(skip.begin(), skip.end(), win) != skip.end()) continue;
            fs::copy_file(std::string(kDir) + src, folder / win, fs::copy_options::overwrite_existing);
        }
    }

    void damage(const std::string& name) {
        // A font file cut short: the header promises tables the bytes do not hold.
        std::ifstream in(folder / name, std::ios::binary);
        std::string head(64, '\0');
        in.read(head.data(), 64);
        // Closed before the same path is opened again, because opening with trunc empties the
        // file.
        in.close();
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out << head;
    }

    std::vector<LoadedFontFamily> load() { return register_system_fonts(reg, folder_font_loader(folder)); }

    // The first name in a family's list tells which face really serves it, even when a style
    // borrows another style's file. A family without fonts gives an empty string.
    std::string first_font(FontFamily f) const {
        auto names = reg.family_font_names(f);
        return names.empty() ? "" : names.front();
    }

    // The views come from the table's own names, so the table should stay alive while they are
    // used.
    static std::vector<std::string_view> names_of(const std::vector<LoadedFontFamily>& t) {
        std::vector<std::string_view> out;
        for (const auto& f : t) out.push_back(f.name);
        return out;
    }

    fs::path root, folder;
    // Each test has its own registry, so names and handles from one do not show up in the next.
    FontRegistry reg;
};

TEST_F(SystemFontsTest, LoadsFamiliesInTableOrderWithVariantNamesAndTheFallbackList) {
    install();
    const auto table = load();
    // The order is fixed and other tests index by it: Calibri is 0, Times New Roman 3 and Courier
    // New 6. Segoe UI Symbol is registered as a fallback but is not a family of the table.
    EXPECT_EQ(names_of(table), (std::vector<std::string_view>{"Calibri", "Cambria", "Arial", "Times New Roman", "Tahoma",
                                                             "Segoe UI", "Courier New"}));
    const LoadedFontFamily& calibri = table[0];
    // Variant numbers run regular, bold, italic, bold italic, and are appended to the name, as in
    // Calibri#2 for italic.
    for (int v = 0; v < 4; ++v) {
        EXPECT_TRUE(calibri.has_face[v]);
        EXPECT_EQ(calibri.faces[v], reg.find_family(variant_name("Calibri", v)));
        EXPECT_EQ(reg.family_font_names(calibri.faces[v]),
                  (std::vector<std::string>{variant_name("Calibri", v), "Segoe UI Symbol", "DejaVu Sans"}));
    }
    EXPECT_EQ(variant_name("Segoe UI", 0), "Segoe UI#0");
    // Segoe UI leads the default proportional family, which the window's texts use.
    EXPECT_EQ(reg.family_font_names(FontFamily::proportional()),
              (std::vector<std::string>{"Segoe UI#0", "DejaVu Sans"}));
    // A second registration (another renderer attempt) keeps every handle.
    const auto again = load();
    ASSERT_EQ(again.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(again[i].faces, table[i].faces);
    EXPECT_EQ(reg.family_font_names(calibri.faces[0]),
              (std::vector<std::string>{"Calibri#0", "Segoe UI Symbol", "DejaVu Sans"}));
    // The repeat must not add Segoe UI#0 to the list a second time.
    EXPECT_EQ(reg.family_font_names(FontFamily::proportional()),
              (std::vector<std::string>{"Segoe UI#0", "DejaVu Sans"}));
}

TEST_F(SystemFontsTest, ExactNamesMatchInAnyCase) {
    install();
    const auto table = load();
    for (const char* name : {"Calibri", "calibri", "CALIBRI", "cAlIbRi"}) {
        const FontChoice c = lookup_font_in(table, name, false, false);
        EXPECT_EQ(c.family, table[0].faces[0]) << name;
        EXPECT_FALSE(c.synthetic_italic);
    }
    // The two flags are bold and italic, and the face index is bold + 2 * italic: both set gives
    // 3, italic alone gives 2.
    EXPECT_EQ(lookup_font_in(table, "courier NEW", true, true).family, table[6].faces[3]);
    EXPECT_EQ(lookup_font_in(table, "times new roman", false, true).family, table[3].faces[2]);
    EXPECT_FALSE(lookup_font_in(table, "times new roman", false, true).synthetic_italic);
}

TEST_F(SystemFontsTest, SubstitutesByKeywordRules) {
    install();
    const auto table = load();
    auto family_named = [&](std::string_view n) {
        for (const auto& f : table)
            if (f.name == n) return f.faces[0];
        // Reports an expected name that is not in the table, so a slip in the cases below does not
        // pass as a match with a default handle.
        ADD_FAILURE() << n;
        return FontFamily{};
    };
    // Many names sit close to a rule's edge: Microsoft Sans Serif contains Serif yet does not give
    // Times New Roman, and Segoe UI Semibold gives Calibri although Segoe UI itself is loaded.
    const std::pair<const char*, const char*> cases[] = {
        {"Cascadia Code", "Courier New"},       {"Lucida Console", "Courier New"},
        {"Liberation Mono", "Courier New"},     {"DejaVu Sans Mono", "Courier New"},
        {"Book Antiqua", "Times New Roman"},    {"Garamond", "Times New Roman"},
        {"Liberation Serif", "Times New Roman"}, {"Microsoft Sans Serif", "Calibri"},
        {"Palatino Linotype", "Cambria"},       {"Georgia Pro", "Cambria"},
        {"Liberation Sans", "Arial"},           {"Arial Narrow", "Arial"},
        {"Helvetica", "Arial"},                 {"Segoe UI Semibold", "Calibri"},
        {"Calibri Light", "Calibri"},           {"", "Calibri"},
        {"Georgia", "Cambria"},  // not loaded in this folder: rule 4 applies
        // "code" counts as a word only, so Unicode faces are not drawn as code.
        {"Arial Unicode MS", "Arial"},          {"Lucida Sans Unicode", "Calibri"},
        {"Liberation Sans Unicode MS", "Arial"}, {"Source Code Pro", "Courier New"},
        {"Code", "Courier New"},                {"Fira-Code", "Courier New"},
        {"Code2000", "Calibri"},                {"Barcode 39", "Calibri"},
    };
    for (const auto& [name, expected] : cases) {
        // The rule is checked by name first and then through the table, so a failure shows which
        // of the two steps went wrong.
        EXPECT_EQ(substitute_font_name(name), expected) << name;
        EXPECT_EQ(lookup_font_in(table, name, false, false).family, family_named(expected)) << name;
    }
}

TEST_F(SystemFontsTest, MissingFacesBorrowRegularOrBoldAndReportSyntheticItalic) {
    // Leaves Times New Roman without its bold file; its other three faces stay.
    install({"timesbd.ttf"});
    const auto table = load();
    const LoadedFontFamily* times = nullptr;
    const LoadedFontFamily* tahoma = nullptr;
    for (const auto& f : table) {
        if (f.name == "Times New Roman") times = &f;
        if (f.name == "Tahoma") tahoma = &f;
    }
    ASSERT_TRUE(times && tahoma);
    EXPECT_EQ(times->has_face, (std::array<bool, 4>{true, false, true, true}));
    FontChoice c = lookup_font_in(table, "Times New Roman", true, false);
    // The handle for bold exists although the file does not. Its list simply starts with the
    // regular face, as the next check shows.
    EXPECT_EQ(c.family, times->faces[1]);
    EXPECT_EQ(first_font(c.family), "Times New Roman#0");
    EXPECT_FALSE(c.synthetic_italic);
    // Bold italic has a file of its own and is not affected by the missing bold.
    EXPECT_EQ(first_font(lookup_font_in(table, "Times New Roman", true, true).family), "Times New Roman#3");

    // Tahoma has no italic files: italic is the regular file slanted, bold italic the bold one.
    c = lookup_font_in(table, "Tahoma", false, true);
    EXPECT_EQ(c.family, tahoma->faces[2]);
    EXPECT_EQ(first_font(c.family), "Tahoma#0");
    EXPECT_TRUE(c.synthetic_italic);
    c = lookup_font_in(table, "Tahoma", true, true);
    EXPECT_EQ(c.family, tahoma->faces[3]);
    EXPECT_EQ(first_font(c.family), "Tahoma#1");
    EXPECT_TRUE(c.synthetic_italic);
    // The slant is reported for italic requests; upright bold uses Tahoma's own bold file.
    EXPECT_FALSE(lookup_font_in(table, "Tahoma", true, false).synthetic_italic);
}

TEST_F(SystemFontsTest, DamagedOrMissingRegularFilesLeaveTheFamilyOut) {
    // Times New Roman keeps its bold and italic files here, yet without the regular one the whole
    // family is left out.
    install({"times.ttf"});
    damage("calibri.ttf");
    damage("couri.ttf");
    const auto table = load();
    EXPECT_EQ(names_of(table),
              (std::vector<std::string_view>{"Cambria", "Arial", "Tahoma", "Segoe UI", "Courier New"}));
    // A regular file that fails the check leaves no registered name behind.
    EXPECT_FALSE(reg.find_family("Calibri#0"));
    // Names that would give Calibri or Times New Roman give the first loaded family.
    for (const char* name : {"Calibri", "Segoe UI Semibold", "Times New Roman", "Garamond", ""})
        EXPECT_EQ(lookup_font_in(table, name, false, false).family, table[0].faces[0]) << name;
    // A damaged italic file of a loaded family: the regular face, slanted.
    const FontChoice c = lookup_font_in(table, "Courier New", false, true);
    EXPECT_EQ(first_font(c.family), "Courier New#0");
    EXPECT_TRUE(c.synthetic_italic);
}

TEST_F(SystemFontsTest, AnEmptyTableGivesTheDefaultFamily) {
    // The folder exists, so this covers finding no files rather than finding no folder.
    const auto table = load();  // the folder is empty
    EXPECT_TRUE(table.empty());
    // Without the symbol font, the fallback list is the default family alone.
    for (bool italic : {false, true}) {
        const FontChoice c = lookup_font_in(table, "Calibri", true, italic);
        EXPECT_EQ(c.family, FontFamily::proportional());
        // With no italic face to offer, the flag simply follows the request.
        EXPECT_EQ(c.synthetic_italic, italic);
    }
    EXPECT_EQ(reg.family_font_names(FontFamily::proportional()), (std::vector<std::string>{"DejaVu Sans"}));
}

TEST_F(SystemFontsTest, LoadSystemFontReadsAndChecksFiles) {
    install();
    damage("arial.ttf");
    EXPECT_FALSE(load_system_font(folder, ""));
    EXPECT_FALSE(load_system_font(folder, "nothere.ttf"));
    EXPECT_FALSE(load_system_font(folder, "arial.ttf"));
    // A missing folder gives an empty result, just like a missing file.
    EXPECT_FALSE(load_system_font(root / "missing", "calibri.ttf"));
    auto ok = load_system_font(folder, "calibri.ttf");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->size(), fs::file_size(folder / "calibri.ttf"));
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // next line reads it.
    std::ofstream(folder / "text.ttf") << "not a font at all";
    // The extension is right and the file is readable, so it is the content that gets refused.
    EXPECT_FALSE(load_system_font(folder, "text.ttf"));
}

TEST_F(SystemFontsTest, FontsFolderFollowsWindir) {
    install();
    {
        ScopedEnv env("WINDIR", root.c_str());
        ASSERT_TRUE(windows_fonts_folder());
        EXPECT_EQ(*windows_fonts_folder(), folder);
        const auto table = register_system_fonts(reg, system_font_loader());
        // Seven is the full table. Through fontconfig alone the count is five, without Tahoma and
        // Segoe UI, as the next test shows.
        EXPECT_EQ(table.size(), 7u);  // Segoe UI comes only from the folder
    }
    {
        ScopedEnv env("WINDIR", "");
        // An empty WINDIR still counts as set and gives /Fonts, unlike the unset variable below,
        // which gives no folder.
        EXPECT_EQ(windows_fonts_folder(), fs::path("/Fonts"));
    }
    ScopedEnv env("WINDIR", nullptr);
    EXPECT_FALSE(windows_fonts_folder());
}

TEST_F(SystemFontsTest, FontconfigAcceptsOnlyTheFamilyOrItsStandInInTheAskedStyle) {
    const FontLoader loader = fontconfig_font_loader();
    // Compares whole files, because a matching result has to be the expected font and not just
    // some readable one. An empty result or an unreadable reference file counts as no match.
    auto same_bytes = [](const std::optional<FontFile>& f, const std::string& path) {
        auto expected = test::read_font(path);
        return f && expected && f->bytes == *expected;
    };
    EXPECT_TRUE(same_bytes(loader("Calibri", 0, "calibri.ttf"), std::string(kDir) + "crosextra/Carlito-Regular.ttf"));
    EXPECT_TRUE(same_bytes(loader("Calibri", 3, "calibriz.ttf"), std::string(kDir) + "crosextra/Carlito-BoldItalic.ttf"));
    EXPECT_TRUE(same_bytes(loader("Cambria", 2, "cambriai.ttf"), std::string(kDir) + "crosextra/Caladea-Italic.ttf"));
    EXPECT_TRUE(same_bytes(loader("Arial", 1, "arialbd.ttf"), std::string(kDir) + "liberation2/LiberationSans-Bold.ttf"));
    EXPECT_TRUE(
        same_bytes(loader("Times New Roman", 0, "times.ttf"), std::string(kDir) + "liberation2/LiberationSerif-Regular.ttf"));
    EXPECT_TRUE(
        same_bytes(loader("Courier New", 3, "courbi.ttf"), std::string(kDir) + "liberation2/LiberationMono-BoldItalic.ttf"));
    // fontconfig's generic fallback for families with no stand-in is no match.
    EXPECT_FALSE(loader("Tahoma", 0, "tahoma.ttf"));
    EXPECT_FALSE(loader("Segoe UI", 0, "segoeui.ttf"));
    EXPECT_FALSE(loader("Segoe UI Symbol", 0, "seguisym.ttf"));
    EXPECT_FALSE(loader("Comic Sans MS", 1, "comicbd.ttf"));
    // A face the table does not list is not looked for.
    EXPECT_FALSE(loader("Calibri", 2, ""));

    // The same loader now feeds the registration: families whose regular face it refuses are
    // missing from the table, and the rest keep their order.
    const auto table = register_system_fonts(reg, loader);
    EXPECT_EQ(names_of(table), (std::vector<std::string_view>{"Calibri", "Cambria", "Arial", "Times New Roman", "Courier New"}));
    for (const auto& f : table) EXPECT_EQ(f.has_face, (std::array<bool, 4>{true, true, true, true})) << f.name;
}

TEST_F(SystemFontsTest, WithoutSegoeUiTheStandInGivesTheWindowItsFourFaces) {
    const UiFaceLoader ui = fontconfig_ui_face_loader();
    const std::string noto = std::string(kDir) + "noto/NotoSans-";
    for (const char* face : {"Regular", "Bold", "Italic", "BoldItalic"})
        if (!fs::exists(noto + face + ".ttf")) GTEST_SKIP() << "Noto Sans not installed";
    // fontconfig finds each face by family, weight and slant; no other family is taken for it.
    for (int v = 0; v < 4; ++v) {
        // Hides the outer kFiles inside this loop. The order must follow the variant numbers,
        // since v indexes both this array and the loader call.
        static constexpr const char* kFiles[4] = {"Regular", "Bold", "Italic", "BoldItalic"};
        const auto file = ui(kUiStandInFamily, v);
        const auto expected = test::read_font(noto + kFiles[v] + ".ttf");
        ASSERT_TRUE(file && expected) << v;
        EXPECT_TRUE(file->bytes == *expected) << v;
    }
    // Asking for Segoe UI gives nothing, not the other family, so the loader leaves the choice of
    // a replacement to its caller.
    EXPECT_FALSE(ui("Segoe UI", 0));

    // Leaves out the regular Segoe UI file, which removes the family. The symbol font stays, so it
    // is still in the document lists below.
    install({"segoeui.ttf"});
    const auto table = register_system_fonts(reg, folder_font_loader(folder), ui);
    // The window's texts: the stand-in, then the defaults. Documents neither list nor fall back to it.
    EXPECT_EQ(reg.family_font_names(FontFamily::proportional()),
              (std::vector<std::string>{"Noto Sans#0", "DejaVu Sans"}));
    for (const auto& f : table) EXPECT_NE(f.name, "Segoe UI");
    EXPECT_EQ(reg.family_font_names(table[0].faces[0]),
              (std::vector<std::string>{"Calibri#0", "Segoe UI Symbol", "DejaVu Sans"}));
    // The name is resolved like that of an unknown font and ends at Calibri, the first family,
    // although Noto Sans is in the registry.
    EXPECT_EQ(lookup_font_in(table, "Noto Sans", false, false).family, table[0].faces[0]) << "not a document family";
    // Bold and italic letters of the toolbar get the stand-in's own faces.
    for (int v = 0; v < 4; ++v) {
        // The table has no Segoe UI here, so the face has to be found through the registry.
        const auto family = ui_face_family(table, v, reg);
        ASSERT_TRUE(family) << v;
        EXPECT_EQ(reg.family_font_names(*family).front(), variant_name("Noto Sans", v));
    }

    // Once Segoe UI itself is there, it leads and its faces serve the letters.
    install();
    const auto with_segoe = register_system_fonts(reg, folder_font_loader(folder), ui);
    EXPECT_EQ(reg.family_font_names(FontFamily::proportional()),
              (std::vector<std::string>{"Segoe UI#0", "DejaVu Sans"}));
    // No bold Segoe UI file is installed, but the family still has a handle for each style, and
    // that handle is returned.
    EXPECT_EQ(ui_face_family(with_segoe, 1, reg), reg.find_family("Segoe UI#1"));
}

TEST_F(SystemFontsTest, WithoutAnyInterfaceFaceTheDefaultsServeTheWindow) {
    install({"segoeui.ttf"});
    // Mimics a system without the interface font: the loader is asked and has no file to give.
    const UiFaceLoader nothing = [](std::string_view, int) -> std::optional<FontFile> { return std::nullopt; };
    const auto table = register_system_fonts(reg, folder_font_loader(folder), nothing);
    EXPECT_EQ(reg.family_font_names(FontFamily::proportional()), (std::vector<std::string>{"DejaVu Sans"}));
    // The result is empty rather than the default family, so a caller has to handle the case
    // without a face.
    EXPECT_FALSE(ui_face_family(table, 1, reg));
}

// The only test that touches the process-wide table.
TEST(LoadedFontTableTest, IsEmptyUntilSetAndSetOnce) {
    // Needs a process in which nothing has filled the table yet; the table cannot be emptied again
    // afterwards.
    EXPECT_TRUE(loaded_font_families().empty());
    const FontChoice before = lookup_font("Calibri", false, true);
    EXPECT_EQ(before.family, FontFamily::proportional());
    EXPECT_TRUE(before.synthetic_italic);

    // The handles are plain numbers that belong to no registry, chosen so that a result shows its
    // family and style: 12 is the first family's italic, 22 the second's.
    LoadedFontFamily a{{FontFamily{10}, FontFamily{11}, FontFamily{12}, FontFamily{13}}, "Calibri", {true, true, false, false}};
    LoadedFontFamily b{{FontFamily{20}, FontFamily{21}, FontFamily{22}, FontFamily{23}}, "Arial", {true, true, true, true}};
    EXPECT_TRUE(set_loaded_font_families({a}));
    // The second set is refused and changes nothing, so handles that were already given out keep
    // their meaning.
    EXPECT_FALSE(set_loaded_font_families({b}));
    ASSERT_EQ(loaded_font_families().size(), 1u);
    // Arial was in the refused table, so the lookup falls to the first family. Its italic is
    // marked as missing, hence handle 12 with the slant reported.
    const FontChoice c = lookup_font("Arial", false, true);
    EXPECT_EQ(c.family, FontFamily{12});
    EXPECT_TRUE(c.synthetic_italic);
}

}  // namespace
}  // namespace quorvel
