#include "editor/picture_decoding.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <new>
#include <system_error>
#include <thread>

#include "editor/texture_cache.h"

namespace quorvel {

namespace {

// A few threads that outlive every tab: made once and never torn down, so that the program's
// exit never waits for a long decode.
class DecodePool {
public:
    DecodePool() {
        const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        const unsigned count = std::clamp(cores / 2, 1u, 4u);
        try {
            for (unsigned i = 0; i < count; ++i) {
                std::thread([this] { work(); }).detach();
                ++threads_;
            }
        } catch (const std::system_error&) {  // no more threads to be had: fewer, or none
        }
    }

    void submit(std::function<void()> job) {
        if (threads_ == 0) {
            job();
            return;
        }
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        ready_.notify_one();
    }

private:
    void work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return !jobs_.empty(); });
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    unsigned threads_ = 0;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
};

DecodePool& pool() {
    static DecodePool* const instance = new DecodePool();  // never destroyed: see above
    return *instance;
}

}  // namespace

void PictureInbox::set_wake(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

void PictureInbox::started() {
    std::lock_guard lock(mutex_);
    done_.reserve(outstanding_.load() + 1);
    ++outstanding_;
}

void PictureInbox::put(Decoded decoded) {
    // Called under the lock: a copy of the wake could fail to allocate. The wake only posts an
    // event, and take() holds no other lock.
    std::lock_guard lock(mutex_);
    done_.push_back(std::move(decoded));
    if (wake_) wake_();
}

std::vector<PictureInbox::Decoded> PictureInbox::take() {
    std::lock_guard lock(mutex_);
    // Moved one by one: the room kept for the decodes still running stays.
    std::vector<Decoded> out;
    out.reserve(done_.size());
    for (Decoded& d : done_) out.push_back(std::move(d));
    done_.clear();
    outstanding_ -= std::min(outstanding_.load(), out.size());
    return out;
}

size_t PictureInbox::outstanding() const { return outstanding_.load(); }

void decode_picture_in_background(std::shared_ptr<PictureInbox> inbox, size_t picture,
                                  std::shared_ptr<const std::string> bytes) {
    inbox->started();
    pool().submit([inbox = std::move(inbox), picture, bytes = std::move(bytes)] {
        decode_into_inbox(*inbox, picture, *bytes);
    });
}

void decode_into_inbox(PictureInbox& inbox, size_t picture, const std::string& bytes) noexcept {
    if (inbox.abandoned()) return;
    // Any failure, running out of memory included, shows as a picture that could not be decoded;
    // an error without text is one that needs no memory.
    Result<RgbaImage> image = std::unexpected(Error());
    try {
        image = decode_picture_for_display(bytes);
    } catch (...) {
        image = std::unexpected(Error());
    }
    try {
        inbox.put(PictureInbox::Decoded{picture, std::move(image)});
    } catch (...) {
    }
}

TextureCache::~TextureCache() {
    if (inbox) inbox->abandon();
}

}  // namespace quorvel
