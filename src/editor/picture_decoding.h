#pragma once
// Pictures decoded off the GUI thread: a few background threads decode and shrink, and each
// tab's inbox collects what they made until its next frame turns it into textures.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/error.h"
#include "platform/picture.h"

namespace quorvel {

class PictureInbox {
public:
    struct Decoded {
        size_t picture = 0;  // index into TextureCache::pictures
        Result<RgbaImage> image;
    };

    // Called from a decoding thread whenever a picture arrives (the window's repaint request).
    void set_wake(std::function<void()> wake);
    void put(Decoded decoded);
    std::vector<Decoded> take();
    // Nothing waits any more (the tab is gone): decodes not begun are skipped.
    void abandon() { abandoned_.store(true); }
    bool abandoned() const { return abandoned_.load(); }
    // Decodes handed out whose result was not taken yet.
    size_t outstanding() const;
    // A decode is handed out: its result has room kept, so that put never allocates.
    void started();

private:
    mutable std::mutex mutex_;
    std::vector<Decoded> done_;
    std::function<void()> wake_;
    std::atomic<bool> abandoned_{false};
    std::atomic<size_t> outstanding_{0};
};

// Decodes the bytes for the screen (decode_picture_for_display) on a background thread and puts
// the result, or the failure (running out of memory included), into the inbox.
void decode_picture_in_background(std::shared_ptr<PictureInbox> inbox, size_t picture,
                                  std::shared_ptr<const std::string> bytes);
// What a decoding thread does with one picture, on the calling thread; never throws, as nothing
// above it on that thread would catch it. The inbox was told started() for it.
void decode_into_inbox(PictureInbox& inbox, size_t picture, const std::string& bytes) noexcept;

}  // namespace quorvel
