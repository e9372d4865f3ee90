#pragma once
// Where the updater asks, downloads and keeps its files.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/https_client.h"

namespace quorvel {

// The running version, compared with what the service offers.
inline constexpr const char* kBuiltInVersion = "1.2.0";

// The update service and the download site. Fixed in the program: no outside input may move
// where installers come from (tests build their own settings).
inline constexpr const char* kUpdateServiceHost = "api.zelmor.id";
inline constexpr const char* kDownloadSiteHost = "unduh.zelmor.id";

// Far above any real installer; an endless answer stops here.
inline constexpr uint64_t kMaxInstallerSize = uint64_t{1} << 30;

inline constexpr const char* kLatestReleasePath = "/api/aplikasi/quorvel";
inline constexpr const char* kDownloadFolderPath = "/apps/office/quorvel/windows/";

struct UpdateSettings {
    std::string service_host = kUpdateServiceHost;
    std::string download_host = kDownloadSiteHost;
    HttpsSettings https;
    // The user's temporary folder; downloads go to a private folder inside it.
    std::filesystem::path temp_folder = "/tmp";
    // The largest installer taken (the server's announced size, when smaller, counts instead).
    uint64_t max_installer_size = kMaxInstallerSize;
    // pembaruan-diblokir.txt; none when there is no local data folder.
    std::optional<std::filesystem::path> blocked_marker;
};

// "Quorvel/1.2.0 (pembaruan)".
std::string update_user_agent();
// The client settings of every check: 10 s to connect, 600 s per request, the user agent.
HttpsSettings default_https_settings();
// The fixed hosts; proxy, temporary folder and marker path read now.
UpdateSettings default_update_settings();

std::string latest_release_url(const UpdateSettings& settings);
// "https://<download host>/apps/office/quorvel/windows/".
std::string download_folder_url(const UpdateSettings& settings);
std::string changelog_url(const UpdateSettings& settings);

}  // namespace quorvel
