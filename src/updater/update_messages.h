#pragma once
// What the update thread tells the window, and the window's state of an offered update.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "updater/channel.h"

namespace quorvel {

// One entry of the release notes.
struct Notes {
    std::string version;
    std::vector<std::string> en;
    std::vector<std::string> id;
    friend bool operator==(const Notes&, const Notes&) = default;
};

// A deep copy: every entry's version and both line lists.
std::vector<Notes> clone_notes(const std::vector<Notes>& notes);

// The update service's answer: the latest version and, when given, its installer's address.
struct Release {
    std::string version;
    std::optional<std::string> installer_url;
    friend bool operator==(const Release&, const Release&) = default;
};

namespace update_message {
struct Available {
    std::string version;
    std::vector<Notes> notes;
};
struct Downloading {
    std::string version;
    std::vector<Notes> notes;
};
struct Ready {
    std::string version;
    std::string installer;
    std::vector<Notes> notes;
};
struct Blocked {
    std::string version;
    std::vector<Notes> notes;
};
struct UpToDate {};
struct Failed {
    std::string text;
    bool manual = false;
};
}  // namespace update_message

using UpdateMessage = std::variant<update_message::Available, update_message::Downloading, update_message::Ready,
                                   update_message::Blocked, update_message::UpToDate, update_message::Failed>;

namespace update_status {
struct Idle {
    friend bool operator==(const Idle&, const Idle&) = default;
};
struct Downloading {
    std::string version;
    friend bool operator==(const Downloading&, const Downloading&) = default;
};
struct Available {
    std::string version;
    friend bool operator==(const Available&, const Available&) = default;
};
struct Ready {
    std::string version;
    std::string installer;
    friend bool operator==(const Ready&, const Ready&) = default;
};
struct Blocked {
    std::string version;
    friend bool operator==(const Blocked&, const Blocked&) = default;
};
}  // namespace update_status

using UpdateStatus = std::variant<update_status::Idle, update_status::Downloading, update_status::Available,
                                  update_status::Ready, update_status::Blocked>;

inline bool is_idle(const UpdateStatus& status) { return std::holds_alternative<update_status::Idle>(status); }

// A check request carries nothing.
struct UpdateRequest {};

}  // namespace quorvel
