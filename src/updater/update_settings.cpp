/*
 * Builds the updater's settings and the addresses derived from them. default_update_settings lays
 * what it reads from the environment and the system over the fixed defaults. The address functions
 * join strings from the settings they are given, so settings with other hosts lead to other
 * addresses.
 */
#include "updater/update_settings.h"

#include "platform/folders.h"
#include "updater/installer_launch.h"

namespace quorvel {

std::string update_user_agent() { return std::string("Quorvel/") + kBuiltInVersion + " (pembaruan)"; }

HttpsSettings default_https_settings() {
    HttpsSettings https;
    https.user_agent = update_user_agent();
    https.connect_timeout_seconds = 10;
    https.request_timeout_seconds = 600;
    https.max_redirects = 5;
    return https;
}

UpdateSettings default_update_settings() {
    UpdateSettings settings;
    settings.https = default_https_settings();
    // Must follow the assignment of the whole https member, which would overwrite the proxy.
    settings.https.proxy = proxy_from_environment();
    settings.temp_folder = system_folders().temp;
    settings.blocked_marker = update_blocked_path();
    return settings;
}

std::string latest_release_url(const UpdateSettings& settings) {
    return "https://" + settings.service_host + kLatestReleasePath;
}

std::string download_folder_url(const UpdateSettings& settings) {
    return "https://" + settings.download_host + kDownloadFolderPath;
}

std::string changelog_url(const UpdateSettings& settings) { return download_folder_url(settings) + "changelog.json"; }

}  // namespace quorvel
