/*
 * Runs update checks in a loop on a detached thread until the request channel closes. Each round
 * makes one check, reports a failure as a message, then waits on the channel; what ends the wait
 * decides whether the next check counts as manual. The check state lives outside the loop and so
 * carries over between rounds.
 */
#include "updater/update_thread.h"

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace quorvel {

void update_thread(UpdateThreadState state) {
    using Clock = std::chrono::steady_clock;
    bool manual = false;
    UpdateCheckState check;
    check.installed = state.installed;
    for (;;) {
        if (auto done = check_for_update(check, manual, state.messages, state.repaint, state.settings); !done) {
            (void)state.messages.send(update_message::Failed{done.error().message(), manual});
            if (state.repaint) state.repaint();
        }
        // Six hours from the end of this check; past what the clock can hold, no deadline.
        std::optional<Clock::time_point> deadline;
        const auto now = Clock::now();
        const auto wait = std::chrono::duration<double>(state.interval_seconds);
        // Compared as floating seconds before the cast, because converting a double too large for
        // the clock's integer count is undefined. An infinite interval fails the test and sets no
        // deadline.
        if (wait < std::chrono::duration<double>(Clock::time_point::max() - now))
            deadline = now + std::chrono::duration_cast<Clock::duration>(wait);
        std::optional<UpdateRequest> request;
        switch (state.requests.receive_until(deadline, request)) {
            case ReceiveStatus::TimedOut:
                manual = false;
                break;
            case ReceiveStatus::Item:
                manual = true;
                break;
            case ReceiveStatus::Closed:
            case ReceiveStatus::Empty:
                return;
        }
    }
}

void start_update_thread(UpdateThreadState state, ThreadGuard guard) {
    try {
        std::thread thread([state = std::move(state), guard = std::move(guard)]() mutable {
            pthread_setname_np(pthread_self(), "pembaruan");
            // A peer that hangs up mid-write must fail the request, not end the process.
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            // Affects the calling thread, so it has to run in here; the broken write then returns
            // EPIPE.
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
            // Moves the state out, so a guard may call the body only once.
            auto body = [&] { update_thread(std::move(state)); };
            if (guard)
                guard(body);
            else
                body();
        });
        thread.detach();
    } catch (const std::system_error& e) {
        throw std::runtime_error(std::string("thread pembaruan: ") + e.what());
    }
}

}  // namespace quorvel
