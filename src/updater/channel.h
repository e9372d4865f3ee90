#pragma once
// An unbounded queue between two threads. The receiver sees the channel closed once every
// sender is gone and nothing is left; a send fails once the receiver is gone.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace quorvel {

namespace detail {
template <class T>
struct ChannelState {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<T> items;
    size_t senders = 0;
    bool receiver_alive = true;
};
}  // namespace detail

template <class T>
class Sender {
public:
    Sender() = default;
    explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {
        if (state_) {
            std::lock_guard lock(state_->mutex);
            ++state_->senders;
        }
    }
    Sender(const Sender& other) : Sender(other.state_) {}
    Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
    Sender& operator=(Sender other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~Sender() { reset(); }

    // False when nobody will ever receive it.
    bool send(T item) const {
        if (!state_) return false;
        {
            std::lock_guard lock(state_->mutex);
            if (!state_->receiver_alive) return false;
            state_->items.push_back(std::move(item));
        }
        state_->ready.notify_one();
        return true;
    }

    // True while a receiver is there to take what is sent.
    bool connected() const {
        if (!state_) return false;
        std::lock_guard lock(state_->mutex);
        return state_->receiver_alive;
    }

    void reset() {
        if (!state_) return;
        {
            std::lock_guard lock(state_->mutex);
            --state_->senders;
        }
        state_->ready.notify_all();
        state_.reset();
    }

private:
    std::shared_ptr<detail::ChannelState<T>> state_;
};

enum class ReceiveStatus : uint8_t { Item, Empty, Closed, TimedOut };

template <class T>
class Receiver {
public:
    Receiver() = default;
    explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    Receiver(Receiver&& other) noexcept : state_(std::move(other.state_)) {}
    Receiver& operator=(Receiver&& other) noexcept {
        if (this != &other) {
            reset();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~Receiver() { reset(); }

    // Never waits: an item, Empty while a sender is left, else Closed.
    ReceiveStatus try_receive(std::optional<T>& out) {
        out.reset();
        if (!state_) return ReceiveStatus::Closed;
        std::lock_guard lock(state_->mutex);
        return take_locked(out);
    }

    // Waits until an item comes, the channel closes, or the deadline passes (none: no deadline).
    ReceiveStatus receive_until(std::optional<std::chrono::steady_clock::time_point> deadline, std::optional<T>& out) {
        out.reset();
        if (!state_) return ReceiveStatus::Closed;
        std::unique_lock lock(state_->mutex);
        auto ready = [&] { return !state_->items.empty() || state_->senders == 0; };
        if (deadline) {
            if (!state_->ready.wait_until(lock, *deadline, ready)) return ReceiveStatus::TimedOut;
        } else {
            state_->ready.wait(lock, ready);
        }
        return take_locked(out);
    }

    void reset() {
        if (!state_) return;
        {
            std::lock_guard lock(state_->mutex);
            state_->receiver_alive = false;
            state_->items.clear();
        }
        state_.reset();
    }

private:
    ReceiveStatus take_locked(std::optional<T>& out) {
        if (!state_->items.empty()) {
            out.emplace(std::move(state_->items.front()));
            state_->items.pop_front();
            return ReceiveStatus::Item;
        }
        return state_->senders == 0 ? ReceiveStatus::Closed : ReceiveStatus::Empty;
    }

    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
    auto state = std::make_shared<detail::ChannelState<T>>();
    return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace quorvel
