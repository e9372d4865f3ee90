/*
 * Draws the update banner and the updates window in headless ImGui frames and checks their text,
 * their layout and what their buttons do to the App. The fixture owns the App, ShellContext and
 * launcher that the frames share: a test sets fields such as update_status, draws, then reads back
 * text, window state or recorded launches. Text is captured by showing the rows a second time
 * inside a logging window, while clicks go to a point found by sweeping the mouse over the real
 * windows. A button therefore has to be located while its status is still set, before the click
 * that acts on it. The last tests skip drawing and call run_installer directly.
 */
#include "test_language.h"
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "gui/shell.h"
#include "gui/texture_null.h"
#include "headless_imgui.h"
#include "platform/scoped_env.h"
#include "ui/update_views.h"

namespace quorvel {
namespace {

namespace s = update_status;

using quorvel::test::LanguageScope;

// Records starts and can refuse them with a given error.
class TestLauncher : public ProcessLauncher {
public:
    // While set, start() fails with a copy of this error and records nothing, so a refused launch
    // leaves started as it was. open_url ignores it.
    std::optional<Error> refuse;
    std::vector<std::pair<std::filesystem::path, std::vector<std::string>>> started;
    std::vector<std::string> urls;
    Result<void> start(const std::filesystem::path& program, const std::vector<std::string>& args) override {
        if (refuse) return std::unexpected(*refuse);
        started.emplace_back(program, args);
        return {};
    }
    Result<void> open_url(std::string_view url) override {
        urls.emplace_back(url);
        return {};
    }
};

const std::vector<Notes> kNotes{{"1.3.0", {"Faster saving", "New icons"}, {"Simpan lebih cepat"}},
                                {"1.2.5", {"A fix"}, {}}};

class UpdateViews : public ::testing::Test {
protected:
    // textures is declared before context, so it is already constructed when it is passed here.
    UpdateViews() : context(ShellContext::headless(textures)) {
        auto launcher = std::make_unique<TestLauncher>();
        // The raw pointer is taken before the move, because afterwards app.services owns the
        // launcher and the local pointer is empty.
        processes = launcher.get();
        app.services.processes = std::move(launcher);
    }

    // Both views, as the frame driver draws them.
    auto body() {
        // draw_update_banner moves room.min.y down by the height it takes, so equal banner_top and
        // banner_bottom mean that no room was taken. The lambda captures this and must not outlive
        // the fixture.
        return [this] {
            PanelLayout room = frame_layout();
            banner_top = room.min.y;
            draw_update_banner(app, context, room);
            banner_bottom = room.min.y;
            draw_updates_window(app, context);
        };
    }
    // Everything the views wrote in one frame: both drawn for real, then their rows again inside
    // a window of the test's own that logs its text (ImGui stops a log at the end of a window).
    std::string frame_text() {
        std::string text;
        imgui.frame([&] {
            // The first parentheses build the callable, the second run it in the frame already
            // open. It has to come before the shown() checks below, since a window becomes Active
            // only once it has been begun in the current frame.
            body()();
            // Wide enough that no message is cut to make room for the buttons.
            ImGui::SetNextWindowSize(ImVec2(4000, 800));
            ImGui::Begin("##log-host");
            ImGui::LogToBuffer();
            // The repeated rows report into clicks and get a copy of the dismissed flag; neither
            // is written back to app, so logging does not count as a user action.
            UpdateViewClicks clicks;
            bool dismissed = app.update_banner_dismissed;
            if (shown(banner())) show_update_banner(app.release_notes, app.update_status, dismissed, clicks);
            // Marks where the banner's text ends and the window's begins in the captured string.
            ImGui::TextUnformatted("|");
            if (shown(window())) {
                ImGui::TextUnformatted(updates_window_title().c_str());
                // The negated connected() tells the window that nobody takes update requests. The
                // fixture's App starts out in that state, so a test of the ordinary idle window
                // has to connect a channel first.
                show_updates_window(app.release_notes, app.update_checking, app.update_info, app.update_status,
                                    app.installer_started, !app.update_request_tx.connected(), clicks);
            }
            // Copied before LogFinish, which clears the buffer.
            text = GImGui->LogBuffer.c_str();
            ImGui::LogFinish();
            ImGui::End();
        });
        return text;
    }
    bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    static ImGuiWindow* banner() { return ImGui::FindWindowByName("##quorvel-update-banner"); }
    // The title is asked for at each lookup because its text follows the UI language.
    static ImGuiWindow* window() { return ImGui::FindWindowByName(updates_window_title().c_str()); }
    // ImGui keeps a window's record after it stops being drawn, so a non-null pointer is not
    // enough. Active is cleared at the start of a frame and set again by Begin.
    static bool shown(ImGuiWindow* w) { return w != nullptr && w->Active; }

    // Where the item with this id ("###name" or "#CLOSE") is hovered, found by sweeping a line.
    std::optional<ImVec2> locate(ImGuiWindow* w, const char* name, bool horizontal, float at) {
        // The window's own ID is the seed, as for an item placed directly in that window; one
        // inside a child window or under PushID would have another ID. The hash restarts at "###",
        // so the translated label in front of it does not matter and a button is found in either
        // language.
        const ImGuiID id = ImHashStr(name, 0, w->ID);
        const float from = horizontal ? w->Pos.x : w->Pos.y;
        const float to = from + (horizontal ? w->Size.x : w->Size.y);
        // Each probe draws with the mouse at the next point, two pixels on. The first hit is
        // returned, so a horizontal sweep gives a point close to the item's left edge. On a banner
        // 1200 wide it takes at most 600 probes.
        for (float v = from; v < to; v += 2.0f) {
            const ImVec2 p = horizontal ? ImVec2(v, at) : ImVec2(at, v);
            imgui.hover(p, body(), 1);
            if (GImGui->HoveredId == id) {
                // Parks the mouse outside the windows so that the sweep leaves no hovered item
                // behind.
                imgui.hover(ImVec2(-1000, -1000), body(), 1);
                return p;
            }
        }
        imgui.hover(ImVec2(-1000, -1000), body(), 1);
        return std::nullopt;
    }
    std::optional<ImVec2> banner_button(const char* name) {
        // Draws once so that the banner's state and size match the current app before they are
        // read. An empty result means either a hidden banner or a button that was not hit.
        imgui.frame(body());
        ImGuiWindow* w = banner();
        if (!shown(w)) return std::nullopt;
        return locate(w, name, true, w->Pos.y + w->Size.y * 0.5f);
    }
    std::optional<ImVec2> window_button(const char* name) {
        for (int i = 0; i < 3; ++i) imgui.frame(body());  // an auto-sized window settles first
        ImGuiWindow* w = window();
        if (!shown(w)) return std::nullopt;
        // Sweeps downwards four pixels inside the left padding, so it meets only items that begin
        // at the left edge of the content.
        return locate(w, name, false, w->Pos.x + ImGui::GetStyle().WindowPadding.x + 4.0f);
    }

    // The order matters: members are constructed from top to bottom and destroyed in reverse, so
    // imgui exists before the others and outlives them.
    test::HeadlessImGui imgui;
    NullTextureBackend textures;
    ShellContext context;
    App app;
    // Not owned. It points into app.services and is valid only while the launcher stays there.
    TestLauncher* processes = nullptr;
    float banner_top = 0, banner_bottom = 0;
};

TEST_F(UpdateViews, TheBannerShowsOnlyForAnOfferNotDismissed) {
    // Called for the frame it draws; the text is not used. The untouched app has no offer to show.
    frame_text();
    EXPECT_FALSE(shown(banner()));
    EXPECT_EQ(banner_top, banner_bottom);

    app.update_status = s::Available{"1.3.0"};
    app.update_banner_dismissed = true;
    frame_text();
    EXPECT_FALSE(shown(banner()));

    app.update_banner_dismissed = false;
    frame_text();
    EXPECT_TRUE(shown(banner()));
    EXPECT_GT(banner_bottom, banner_top);  // the panel takes its strip of the room
}

TEST_F(UpdateViews, BannerTextsAndButtonsByStatus) {
    struct Case {
        UpdateStatus status;
        std::vector<const char*> english;
        std::vector<const char*> indonesian;
        std::vector<const char*> absent;
    };
    // These strings also contain the running version, 1.2.0, which the fixture does not set, so
    // they have to change along with it.
    const Case cases[] = {
        {s::Downloading{"1.3.0"}, {"Downloading Quorvel 1.3.0…", "Later"}, {"Mengunduh Quorvel 1.3.0…", "Nanti"},
         {"Update now", "Open the download page"}},
        {s::Available{"1.3.0"},
         {"Quorvel 1.3.0 is available (you have 1.2.0).", "Open the download page", "Later"},
         {"Quorvel 1.3.0 tersedia (Anda memakai 1.2.0).", "Buka halaman unduhan", "Nanti"},
         {"Update now"}},
        {s::Ready{"1.3.0", "/tmp/setup.exe"}, {"Quorvel 1.3.0 is ready to install.", "Update now", "Later"},
         {"Quorvel 1.3.0 siap dipasang.", "Perbarui sekarang", "Nanti"}, {"Open the download page"}},
        {s::Blocked{"1.3.0"},
         {"Quorvel 1.3.0 is available, but Smart App Control refuses its installer because it is not yet digitally "
          "signed. Version 1.2.0 keeps working."},
         {"Quorvel 1.3.0 tersedia, tetapi Smart App Control menolak pemasangnya karena belum ditandatangani digital. "
          "Versi 1.2.0 tetap bisa dipakai."},
         {"Update now", "Open the download page"}},
    };
    for (const Case& c : cases) {
        app.update_status = c.status;
        // The previous round left kNotes in place, and the button must be absent without notes.
        app.release_notes.clear();
        std::string text = frame_text();
        for (const char* t : c.english) EXPECT_TRUE(has(text, t)) << t << " in\n" << text;
        for (const char* t : c.absent) EXPECT_FALSE(has(text, t)) << t << " in\n" << text;
        EXPECT_FALSE(has(text, "What's new"));
        app.release_notes = kNotes;
        EXPECT_TRUE(has(frame_text(), "What's new"));
        // Lasts until the end of the round. The next round's English checks rely on the language
        // being switched back.
        LanguageScope id(Language::Indonesian);
        text = frame_text();
        for (const char* t : c.indonesian) EXPECT_TRUE(has(text, t)) << t << " in\n" << text;
        EXPECT_TRUE(has(text, "Apa yang baru"));
    }
}

// However long the offered version, the message is cut and every button of the row stays inside.
TEST_F(UpdateViews, ALongVersionNeverHidesTheBannersButtons) {
    // Ten thousand digits are far wider than the 1200 pixel frame, so the message cannot fit
    // whatever the font.
    const std::string version(10000, '9');
    app.release_notes = kNotes;
    const std::vector<std::pair<UpdateStatus, std::vector<const char*>>> cases = {
        {s::Available{version}, {"###banner-download", "###banner-whats-new", "###banner-later"}},
        {s::Ready{version, "/tmp/setup.exe"}, {"###banner-update-now", "###banner-whats-new", "###banner-later"}},
        {s::Downloading{version}, {"###banner-whats-new", "###banner-later"}},
        {s::Blocked{version}, {"###banner-whats-new", "###banner-later"}},
    };
    for (const Language language : {Language::English, Language::Indonesian}) {
        LanguageScope scope(language);
        for (const auto& [status, buttons] : cases) {
            app.update_status = status;
            float last = 0.0f;
            for (const char* name : buttons) {
                SCOPED_TRACE(name);
                const auto at = banner_button(name);
                // Must be an ASSERT, because the optional is dereferenced right after it.
                ASSERT_TRUE(at) << "not on the screen";
                // Strictly growing positions show that the buttons keep the order of the list,
                // left to right, and that no two share a spot.
                EXPECT_GT(at->x, last);
                EXPECT_LT(at->x, 1200.0f - 10.0f);
                last = at->x;
            }
            // The long text must not widen the banner beyond the frame.
            EXPECT_FLOAT_EQ(banner()->Size.x, 1200.0f);
        }
    }
}

TEST_F(UpdateViews, BannerButtonsAct) {
    app.update_status = s::Available{"1.3.0"};
    app.release_notes = kNotes;
    auto download = banner_button("###banner-download");
    ASSERT_TRUE(download);
    // The launcher only records the address, so no browser opens.
    imgui.click(*download, body());
    EXPECT_EQ(processes->urls, std::vector<std::string>{"https://zelmor.id/aplikasi/office"});

    auto whats_new = banner_button("###banner-whats-new");
    ASSERT_TRUE(whats_new);
    imgui.click(*whats_new, body());
    EXPECT_TRUE(app.updates_open);
    EXPECT_TRUE(shown(window()));

    // Comes last because it hides the banner that the earlier steps need.
    auto later = banner_button("###banner-later");
    ASSERT_TRUE(later);
    imgui.click(*later, body());
    EXPECT_TRUE(app.update_banner_dismissed);
    EXPECT_FALSE(shown(banner()));
    EXPECT_TRUE(app.updates_open);  // the window stays
}

TEST_F(UpdateViews, UpdateNowInTheBannerStartsTheInstallerAndCloses) {
    set_ui_language(Language::Indonesian);  // the click's language picks /LANG=
    app.update_status = s::Ready{"1.3.0", "/tmp/Quorvel-1/setup-1.3.0.exe"};
    auto now = banner_button("###banner-update-now");
    ASSERT_TRUE(now);
    imgui.click(*now, body());
    set_ui_language(Language::English);
    ASSERT_EQ(processes->started.size(), 1u);
    EXPECT_EQ(processes->started[0].first, "/tmp/Quorvel-1/setup-1.3.0.exe");
    // Compares the whole list, order included, so a change to the installer's switches has to be
    // repeated here.
    EXPECT_EQ(processes->started[0].second,
              (std::vector<std::string>{"/SILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/CLOSEAPPLICATIONS", "/ALLUSERS",
                                        "/RELAUNCH=1", "/LANG=id"}));
    EXPECT_TRUE(app.installer_started);
    // A successful start also closes the shell: the confirmation is already given, and the request
    // takes effect in the next frame.
    EXPECT_TRUE(app.close_confirmed);
    EXPECT_TRUE(context.close_requested_next_frame());
}

TEST_F(UpdateViews, TheIdleWindowShowsCheckingInfoOrNothing) {
    // An update thread that takes requests.
    auto [requests, thread_end] = make_channel<UpdateRequest>();
    // thread_end is held to the end of the test without being read; it stands for the receiving
    // side that connected() asks about.
    app.update_request_tx = std::move(requests);
    app.updates_open = true;
    std::string text = frame_text();
    ASSERT_TRUE(shown(window()));
    EXPECT_NE(text.find("Updates"), std::string::npos);
    // The window has almost nothing to show here, yet its content keeps a width of at least 420.
    EXPECT_GE(window()->ContentRegionRect.GetWidth(), 420.0f);
    EXPECT_FALSE(has(text, "Checking"));

    app.update_checking = true;
    EXPECT_TRUE(has(frame_text(), "Checking for updates…"));
    {
        LanguageScope id(Language::Indonesian);
        text = frame_text();
        EXPECT_TRUE(has(text, "Memeriksa pembaruan…"));
        EXPECT_TRUE(has(text, "Pembaruan"));
    }
    app.update_checking = false;
    app.update_info = "Quorvel 1.2.0 is the latest version.";
    app.release_notes = kNotes;  // an idle window never lists notes
    text = frame_text();
    EXPECT_TRUE(has(text, "Quorvel 1.2.0 is the latest version."));
    EXPECT_FALSE(has(text, "Version 1.3.0"));
}

TEST_F(UpdateViews, WithUpdatingTurnedOffTheIdleWindowSaysSo) {
    // No update thread: nobody takes the requests.
    app.updates_open = true;
    std::string text = frame_text();
    ASSERT_TRUE(shown(window()));
    EXPECT_TRUE(has(text, "Checking for updates is turned off in this copy.")) << text;
    {
        LanguageScope id(Language::Indonesian);
        EXPECT_TRUE(has(frame_text(), "Pemeriksaan pembaruan dimatikan di salinan ini."));
    }
    // What the window has to say otherwise comes first.
    app.update_info = "Quorvel 1.2.0 is the latest version.";
    text = frame_text();
    EXPECT_TRUE(has(text, "Quorvel 1.2.0 is the latest version."));
    EXPECT_FALSE(has(text, "turned off"));
    // Cleared before the offer is set, so that the status alone accounts for the missing text.
    app.update_info.reset();
    app.update_status = s::Available{"1.3.0"};
    EXPECT_FALSE(has(frame_text(), "turned off"));
}

TEST_F(UpdateViews, TheWindowNamesTheOfferAndItsNotes) {
    app.updates_open = true;
    app.release_notes = kNotes;
    struct Case {
        UpdateStatus status;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    const Case cases[] = {
        {s::Available{"1.3.0"},
         {"Open the download page", "This copy is portable: download the new version from the website."},
         {"Update now"}},
        {s::Ready{"1.3.0", "/x.exe"}, {"Update now", "Windows asks for administrator permission"}, {"Open the download page"}},
        {s::Blocked{"1.3.0"}, {"Smart App Control refuses the installer because it is not yet digitally signed."}, {"Update now"}},
        {s::Downloading{"1.3.0"}, {"Downloading the update…"}, {"Update now", "Open the download page"}},
    };
    for (const Case& c : cases) {
        app.update_status = c.status;
        const std::string text = frame_text();
        // Expected for each status: the offer, the running version and both entries of the notes.
        // Only the lines in present and absent depend on the status.
        for (const char* t : {"Quorvel 1.3.0 is available", "You have version 1.2.0.", "What's new", "Version 1.3.0",
                              "•  Faster saving", "•  New icons", "Version 1.2.5", "•  A fix"})
            EXPECT_TRUE(has(text, t)) << t << " in\n" << text;
        for (const char* t : c.present) EXPECT_TRUE(has(text, t)) << t << " in\n" << text;
        for (const char* t : c.absent) EXPECT_FALSE(has(text, t)) << t << " in\n" << text;
    }
    // Indonesian lines come from the other list; an entry without lines shows its heading alone.
    LanguageScope id(Language::Indonesian);
    app.update_status = s::Available{"1.3.0"};
    const std::string text = frame_text();
    for (const char* t : {"Quorvel 1.3.0 tersedia", "Anda memakai versi 1.2.0.", "Yang baru", "Versi 1.3.0",
                          "•  Simpan lebih cepat", "Versi 1.2.5", "Buka halaman unduhan",
                          "Ini versi portabel: unduh versi barunya dari situs."})
        EXPECT_TRUE(has(text, t)) << t << " in\n" << text;
    EXPECT_FALSE(has(text, "Faster saving"));
    // The notes do not fall back to English when the Indonesian list is empty.
    EXPECT_FALSE(has(text, "A fix"));

    app.release_notes.clear();
    EXPECT_FALSE(has(frame_text(), "Yang baru"));
}

TEST_F(UpdateViews, TheWindowsButtonsAndCloseButtonAct) {
    app.updates_open = true;
    app.update_status = s::Ready{"1.3.0", "/x.exe"};
    app.installer_started = true;  // greyed out in the last frames before closing
    // A disabled button still becomes ImGui's hovered item, so the sweep finds it although a click
    // has no effect.
    auto now = window_button("###window-update-now");
    ASSERT_TRUE(now);
    imgui.click(*now, body());
    EXPECT_TRUE(processes->started.empty());

    app.installer_started = false;
    // The same point serves again, since only the flag has changed. That ties the different
    // outcome to installer_started.
    imgui.click(*now, body());
    EXPECT_EQ(processes->started.size(), 1u);

    app.update_status = s::Available{"1.3.0"};
    auto download = window_button("###window-download");
    ASSERT_TRUE(download);
    imgui.click(*download, body());
    EXPECT_EQ(processes->urls.size(), 1u);

    imgui.frame(body());
    ImGuiWindow* w = window();
    // The title bar is as high as one frame row, so half of GetFrameHeight is its middle, where
    // the close button sits.
    auto close = locate(w, "#CLOSE", true, w->Pos.y + ImGui::GetFrameHeight() * 0.5f);
    ASSERT_TRUE(close);
    imgui.click(*close, body());
    EXPECT_FALSE(app.updates_open);
    EXPECT_FALSE(shown(window()));
}

TEST_F(UpdateViews, ModifiedTabsKeepTheInstallerFromStarting) {
    new_untitled(app);
    new_untitled(app);
    // A tab counts as modified when its two revisions differ; adding one guarantees that whatever
    // the current value is. One such tab out of two is enough to hold the installer back.
    app.tabs[1].saved_revision = app.tabs[1].content.revision + 1;
    app.update_status = s::Ready{"1.3.0", "/x.exe"};
    // An arbitrary time that must reappear as the time of the status message.
    app.now = 12.5;
    run_installer(app, context);
    EXPECT_TRUE(processes->started.empty());
    ASSERT_TRUE(app.status);
    EXPECT_EQ(app.status->text, "Save your documents first: Quorvel closes to update.");
    EXPECT_EQ(app.status->time, 12.5);
    EXPECT_FALSE(context.close_requested_next_frame());

    // With the revisions equal again, the tabs cannot be what stops the second call.
    app.tabs[1].saved_revision = app.tabs[1].content.revision;
    app.update_status = s::Available{"1.3.0"};
    app.status.reset();
    run_installer(app, context);  // nothing to install: no effect
    EXPECT_TRUE(processes->started.empty());
    EXPECT_FALSE(app.status);
}

TEST_F(UpdateViews, AFailedStartKeepsTheOfferOrMarksItBlocked) {
    app.update_status = s::Ready{"1.3.0", "/gone.exe"};
    processes->refuse = Error("No such file or directory");
    run_installer(app, context);
    ASSERT_TRUE(app.status);
    // The text is nested: the general message, then the step that failed, then the launcher's own
    // error. An ordinary failure like this one leaves the status Ready, so the user can try again.
    EXPECT_EQ(app.status->text, "The update could not be started: starting the installer: No such file or directory");
    EXPECT_TRUE(std::holds_alternative<s::Ready>(app.update_status));
    EXPECT_FALSE(app.installer_started);

    // A writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/quorvel-ui-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    ScopedEnv env;
    // Sends the marker file into the temporary folder instead of the user's own data.
    env.set("LOCALAPPDATA", folder);
    processes->refuse = Error("refused by policy (os error 4551)");
    // Set beforehand so that the check below can see it cleared: a blocked update brings a
    // dismissed banner back.
    app.update_banner_dismissed = true;
    {
        LanguageScope id(Language::Indonesian);
        run_installer(app, context);
        EXPECT_EQ(app.status->text, "Pembaruan diblokir Smart App Control: pemasangnya belum ditandatangani digital.");
    }
    // The version is carried over from the Ready status, while the installer's path is dropped.
    EXPECT_EQ(app.update_status, UpdateStatus(s::Blocked{"1.3.0"}));
    EXPECT_FALSE(app.update_banner_dismissed);
    EXPECT_FALSE(context.close_requested_next_frame());
    const std::filesystem::path marker = std::filesystem::path(folder) / "Quorvel" / "pembaruan-diblokir.txt";
    std::ifstream in(marker, std::ios::binary);
    // The file holds the bare version with no line break. A missing file would read as an empty
    // string and fail here too.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "1.3.0");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quorvel
