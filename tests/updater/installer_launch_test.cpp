/*
 * Covers the steps around running an installer: recognising an installed copy, building the
 * command line, telling a policy refusal from other failures, remembering a blocked version, and
 * the addresses, timeouts and proxy of the settings. No process is started, because
 * RecordingLauncher stands in for ProcessLauncher and either stores the call or returns the error
 * set in refuse. Tests that need files work in a TempFolder, which its destructor removes.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "core/language.h"
#include "platform/scoped_env.h"
#include "platform/https_client.h"
#include "updater/installer_launch.h"
#include "updater/update_settings.h"

namespace quorvel {
namespace {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-launch-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable string, and path can
        // be taken only afterwards.
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
        path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        // With an error code a failed removal is ignored; an exception leaving a destructor would
        // end the test binary.
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

TEST(InstallationKind, AnUninstallerBesideTheProgramMeansInstalled) {
    struct Case {
        std::vector<const char*> files;
        std::vector<const char*> folders;
        bool installed;
    };
    // Letter case does not matter and a folder with a fitting name counts too, but unins000.dat
    // does not, though its stem fits.
    const Case cases[] = {
        {{"quorvel.exe", "Uninstall.exe"}, {}, true},
        {{"UNINS000.EXE"}, {}, true},
        {{"unins000.dat"}, {}, false},
        {{}, {"unins.exe"}, true},
        {{"quorvel.exe"}, {}, false},
        {{}, {}, false},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        for (const char* f : c.files) std::ofstream(folder.path / f) << "x";
        for (const char* d : c.folders) std::filesystem::create_directory(folder.path / d);
        EXPECT_EQ(has_uninstaller(folder.path), c.installed) << (c.files.empty() ? "" : c.files.back());
    }
    // A folder that cannot be read means not installed rather than an error.
    EXPECT_FALSE(has_uninstaller("/nonexistent/quorvel"));
    // This build cannot run the Windows installer: it sends users to the download page.
    EXPECT_FALSE(is_installed());
}

class RecordingLauncher : public ProcessLauncher {
public:
    // While this is set, start() returns it and records nothing.
    std::optional<Error> refuse;
    std::vector<std::pair<std::filesystem::path, std::vector<std::string>>> started;
    Result<void> start(const std::filesystem::path& program, const std::vector<std::string>& args) override {
        if (refuse) return std::unexpected(*refuse);
        started.emplace_back(program, args);
        return {};
    }
    Result<void> open_url(std::string_view) override { return {}; }
};

TEST(InstallerLaunch, TheCommandLineFollowsTheLanguage) {
    RecordingLauncher launcher;
    ASSERT_TRUE(start_installer(launcher, "/tmp/Quorvel/setup.exe", Language::English).has_value());
    ASSERT_TRUE(start_installer(launcher, "/tmp/Quorvel/setup.exe", Language::Indonesian).has_value());
    ASSERT_EQ(launcher.started.size(), 2u);
    EXPECT_EQ(launcher.started[0].first, "/tmp/Quorvel/setup.exe");
    // The whole list is compared, so an added, dropped or reordered switch fails the test.
    const std::vector<std::string> english{"/SILENT",   "/SUPPRESSMSGBOXES", "/NORESTART", "/CLOSEAPPLICATIONS",
                                           "/ALLUSERS", "/RELAUNCH=1",       "/LANG=en"};
    EXPECT_EQ(launcher.started[0].second, english);
    EXPECT_EQ(launcher.started[1].second.back(), "/LANG=id");
}

TEST(InstallerLaunch, AFailedStartCarriesItsContextAndTellsARefusal) {
    RecordingLauncher launcher;
    launcher.refuse = Error("No such file or directory");
    auto r = start_installer(launcher, "/gone.exe", Language::English);
    ASSERT_FALSE(r.has_value());
    // The context stands before the cause, joined by a colon.
    EXPECT_EQ(r.error().message(), "starting the installer: No such file or directory");
    EXPECT_FALSE(is_blocked_by_app_control(r.error()));
    {
        set_ui_language(Language::Indonesian);
        auto id = start_installer(launcher, "/gone.exe", Language::Indonesian);
        // The UI language outlasts this block, so it is set back before the English checks that
        // follow.
        set_ui_language(Language::English);
        // The front of the chain is the outermost context, here in the UI language.
        EXPECT_EQ(id.error().chain.front(), "menjalankan pemasang");
    }
    Error refused("This program is blocked by group policy (os error 4551)");
    // With the context that start_installer adds, the refusal lies under two layers and must still
    // be recognised.
    refused.add_context("cannot start setup.exe");
    launcher.refuse = refused;
    r = start_installer(launcher, "/setup.exe", Language::English);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(is_blocked_by_app_control(r.error()));
}

TEST(BlockedMarker, ReadTrimmedAndWrittenWhole) {
    TempFolder folder;
    // Neither folder exists yet, so recording a version has to create them.
    const auto marker = std::optional(folder.path / "local" / "Quorvel" / "pembaruan-diblokir.txt");
    EXPECT_FALSE(is_update_blocked(marker, "1.3.0"));  // no file yet
    record_blocked_version(marker, "1.3.0");
    std::ifstream in(*marker, std::ios::binary);
    // Read as raw bytes, to show that no line ending is added.
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, "1.3.0");
    EXPECT_TRUE(is_update_blocked(marker, "1.3.0"));
    // The marker is compared as text: as versions 1.3 and 1.3.0 are equal, here they are not.
    EXPECT_FALSE(is_update_blocked(marker, "1.3"));
    std::ofstream(*marker, std::ios::trunc) << "  1.3.0\r\n";
    EXPECT_TRUE(is_update_blocked(marker, "1.3.0"));
    record_blocked_version(marker, "1.4.0");
    // The file holds one version, so recording 1.4.0 releases 1.3.0.
    EXPECT_FALSE(is_update_blocked(marker, "1.3.0"));
    EXPECT_FALSE(is_update_blocked(std::nullopt, "1.4.0"));
    record_blocked_version(std::nullopt, "1.4.0");  // nowhere to write: nothing happens
}

TEST(UpdateSettingsTest, ClientSettingsAndAddresses) {
    const HttpsSettings https = default_https_settings();
    EXPECT_EQ(https.user_agent, "Quorvel/1.2.0 (pembaruan)");
    EXPECT_EQ(https.connect_timeout_seconds, 10);
    EXPECT_EQ(https.request_timeout_seconds, 600);
    EXPECT_EQ(https.max_redirects, 5);
    EXPECT_FALSE(https.ca_file.has_value());
    UpdateSettings s;
    s.service_host = "a.example";
    s.download_host = "b.example";
    EXPECT_EQ(latest_release_url(s), "https://a.example/api/aplikasi/quorvel");
    // The folder address ends in a slash, so a file name can be appended directly.
    EXPECT_EQ(download_folder_url(s), "https://b.example/apps/office/quorvel/windows/");
    EXPECT_EQ(changelog_url(s), "https://b.example/apps/office/quorvel/windows/changelog.json");
}

TEST(UpdateSettingsTest, TheEnvironmentCannotMoveTheUpdateHosts) {
    // Where the installer comes from is fixed in the program; outside input only picks a proxy.
    ScopedEnv env;
    env.set("QUORVEL_UPDATE_HOST", "127.0.0.1:1");
    // Read after the variable is set; otherwise the test would pass even if the variable had an
    // effect.
    const UpdateSettings s = default_update_settings();
    EXPECT_EQ(latest_release_url(s), "https://api.zelmor.id/api/aplikasi/quorvel");
    EXPECT_EQ(download_folder_url(s), "https://unduh.zelmor.id/apps/office/quorvel/windows/");
    EXPECT_FALSE(s.https.ca_file.has_value());
}

TEST(UpdateSettingsTest, ProxyIsTheFirstAcceptableVariable) {
    std::map<std::string, std::string> env;
    // Stands in for the process environment and keeps an unset variable, nullopt, apart from one
    // set to an empty string.
    auto reader = [&](const char* name) -> std::optional<std::string> {
        auto it = env.find(name);
        return it == env.end() ? std::nullopt : std::optional(it->second);
    };
    EXPECT_FALSE(proxy_from_environment(reader).has_value());
    env["http_proxy"] = "http://last:3128";
    env["HTTPS_PROXY"] = "proxy.example:8080";
    env["ALL_PROXY"] = "ftp://nope";
    env["all_proxy"] = "";
    // ALL_PROXY has an unsupported scheme and all_proxy is empty, so both are passed over.
    // HTTPS_PROXY wins over http_proxy and needs no scheme.
    EXPECT_EQ(proxy_from_environment(reader), "proxy.example:8080");
    env["ALL_PROXY"] = "socks5h://127.0.0.1:1080";
    // Once ALL_PROXY is acceptable it comes before HTTPS_PROXY, which is still set.
    EXPECT_EQ(proxy_from_environment(reader), "socks5h://127.0.0.1:1080");
    // A scheme without a host is no proxy.
    EXPECT_FALSE(is_acceptable_proxy("http://"));
    EXPECT_FALSE(is_acceptable_proxy("::not a proxy::"));
}

}  // namespace
}  // namespace quorvel
