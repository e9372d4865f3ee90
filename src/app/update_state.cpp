/*
 * Folds update messages into the App fields that hold the update state. drain_update_messages
 * takes them from the channel one by one, and apply_update_message maps each kind to its effect.
 * Kinds that carry notes go through set_update_state, which replaces status and notes together;
 * the other two change only some fields.
 */
#include "app/update_state.h"

#include <fmt/format.h>

#include "app/version.h"

namespace quorvel {

// Also ends a running check and clears the info text, so an old result does not stand beside the
// new status.
void set_update_state(App& app, UpdateStatus status, std::vector<Notes> notes) {
    app.update_checking = false;
    app.update_info.reset();
    app.update_status = std::move(status);
    app.release_notes = std::move(notes);
}

void apply_update_message(App& app, UpdateMessage message) {
    namespace m = update_message;
    namespace s = update_status;
    if (auto* a = std::get_if<m::Available>(&message)) {
        set_update_state(app, s::Available{std::move(a->version)}, std::move(a->notes));
    } else if (auto* d = std::get_if<m::Downloading>(&message)) {
        set_update_state(app, s::Downloading{std::move(d->version)}, std::move(d->notes));
    } else if (auto* r = std::get_if<m::Ready>(&message)) {
        // Lets a banner that was dismissed earlier come back once the installer is ready.
        app.update_banner_dismissed = false;
        set_update_state(app, s::Ready{std::move(r->version), std::move(r->installer)}, std::move(r->notes));
    } else if (auto* b = std::get_if<m::Blocked>(&message)) {
        set_update_state(app, s::Blocked{std::move(b->version)}, std::move(b->notes));
    } else if (std::holds_alternative<m::UpToDate>(message)) {
        app.update_checking = false;
        app.update_info = fmt::format(fmt::runtime(tr("Quorvel {} is the latest version.", "Quorvel {} adalah versi terbaru.")),
                                      kVersion);
    } else if (auto* f = std::get_if<m::Failed>(&message)) {
        // A failed download must not stay marked as running; other states, such as Ready, survive.
        if (std::holds_alternative<s::Downloading>(app.update_status)) app.update_status = s::Idle{};
        // A failure is told only for a manual check or while update_checking is set; otherwise it
        // stays silent.
        if (f->manual || app.update_checking) {
            app.update_checking = false;
            app.update_info = fmt::format(
                fmt::runtime(tr("Could not check for updates: {}", "Tidak bisa memeriksa pembaruan: {}")), f->text);
        }
    }
}

void drain_update_messages(App& app) {
    for (;;) {
        std::optional<UpdateMessage> message;
        if (app.update_rx.try_receive(message) != ReceiveStatus::Item) return;
        apply_update_message(app, std::move(*message));
    }
}

}  // namespace quorvel
