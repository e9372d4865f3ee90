#include "updater/update_check.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/ascii.h"
#include "core/language.h"
#include "platform/https_client.h"
#include "updater/installer_download.h"
#include "updater/installer_launch.h"
#include "updater/release_records.h"
#include "updater/version_compare.h"

namespace quorvel {
namespace {

void send(const Sender<UpdateMessage>& messages, const RepaintRequest& repaint, UpdateMessage message) {
    (void)messages.send(std::move(message));  // nobody listening: dropped
    if (repaint) repaint();
}

// Any failure gives an empty list: the notes never stop an offer.
std::vector<Notes> fetch_release_notes(const HttpsClient& client, const UpdateSettings& settings,
                                       std::string_view latest) {
    auto body = client.get(changelog_url(settings));
    if (!body) return {};
    auto text = read_text(**body);
    if (!text) return {};
    auto notes = parse_notes_list(*text);
    if (!notes) return {};
    return filter_release_notes(std::move(*notes), kBuiltInVersion, latest);
}

bool is_control_byte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// Control characters percent-encoded, so that a refused address shows on one line as it is.
std::string shown_address(std::string_view address) {
    std::string out;
    for (char c : address) {
        if (is_control_byte(c)) {
            out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

bool is_known_installer_address(std::string_view address, std::string_view download_folder) {
    if (address.size() < download_folder.size() || !address.starts_with(download_folder)) return false;
    if (address.find("..") != std::string_view::npos) return false;
    // Requests carry no query, and a fragment or an encoded dot would make the checksum's
    // address (the path plus ".sha256") and the file's name differ from what is fetched.
    if (address.find_first_of("?#") != std::string_view::npos) return false;
    if (std::ranges::any_of(address, is_control_byte)) return false;
    return ascii_lower(address).find("%2e") == std::string::npos && https_url_with_path_suffix(address, "").has_value();
}

Result<void> check_for_update(UpdateCheckState& check, bool manual, const Sender<UpdateMessage>& messages,
                              const RepaintRequest& repaint, const UpdateSettings& settings) {
    namespace m = update_message;
    // 1. A new client for every check.
    const HttpsClient client(settings.https);

    // 2. The latest release.
    auto body = with_context(client.get(latest_release_url(settings)), tr("checking the latest version", "memeriksa versi terbaru"));
    if (!body) return std::unexpected(body.error());
    auto text = read_text(**body);
    if (!text) return std::unexpected(text.error());
    body->reset();
    auto release = with_context(parse_release(*text), tr("reading the API answer", "membaca jawaban API"));
    if (!release) return std::unexpected(release.error());
    const std::string latest = release->version;

    // 3. Nothing newer.
    if (!compare_versions(latest, kBuiltInVersion)) {
        if (manual) send(messages, repaint, m::UpToDate{});
        return {};
    }

    // 4. The notes between the running and the latest version.
    std::vector<Notes> notes = fetch_release_notes(client, settings, latest);

    // 5. Already downloaded by this thread.
    if (check.prepared && check.prepared->version == latest) {
        send(messages, repaint, m::Ready{latest, check.prepared->path.string(), std::move(notes)});
        return {};
    }

    // 6. An installed copy fetches the installer.
    if (check.installed && release->installer_url) {
        const std::string& address = *release->installer_url;
        if (!is_known_installer_address(address, download_folder_url(settings)))
            return fail(fmt::format("{}: {}", tr("unknown installer address", "alamat pemasang tidak dikenal"),
                                    shown_address(address)));
        if (is_update_blocked(settings.blocked_marker, latest)) {
            send(messages, repaint, m::Blocked{latest, std::move(notes)});
            return {};
        }
        send(messages, repaint, m::Downloading{latest, clone_notes(notes)});
        auto path = download_installer(client, address, settings.temp_folder, settings.max_installer_size);
        if (!path) return std::unexpected(path.error());
        check.prepared = PreparedInstaller{latest, *path};
        send(messages, repaint, m::Ready{latest, path->string(), std::move(notes)});
        return {};
    }

    // 7. A portable copy, or no installer offered.
    send(messages, repaint, m::Available{latest, std::move(notes)});
    return {};
}

}  // namespace quorvel
