#pragma once
// The update thread: a check at start, six hours after each check, and on every request.
#include <functional>

#include "updater/update_check.h"

namespace quorvel {

inline constexpr double kCheckInterval = 21600.0;  // seconds

struct UpdateThreadState {
    Sender<UpdateMessage> messages;
    Receiver<UpdateRequest> requests;
    RepaintRequest repaint;
    bool installed = false;
    UpdateSettings settings;
    double interval_seconds = kCheckInterval;  // tests shorten it
};

// Runs until the request channel closes; a failed check becomes a Failed message.
void update_thread(UpdateThreadState state);

// Runs the body through the caller's guard, so that an escaped fault ends only this thread.
using ThreadGuard = std::function<void(const std::function<void()>& body)>;
// Starts the detached thread "pembaruan". A thread that cannot be made is a fault of the start-up
// ("thread pembaruan: <system error>").
void start_update_thread(UpdateThreadState state, ThreadGuard guard);

}  // namespace quorvel
