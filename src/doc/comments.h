#pragma once
// Adding, selecting and deleting comments; a comment's anchor is the characters carrying its id.
#include <string>
#include <string_view>

#include "doc/document.h"

namespace quorvel {

struct UtcTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Where a new comment's date comes from; tests fix it.
class UtcClock {
public:
    virtual ~UtcClock() = default;
    virtual UtcTime now() const = 0;
};

// The system's current UTC time.
const UtcClock& system_utc_clock();

// 2025-03-07T09:05:03Z
std::string format_comment_date(const UtcTime& time);
// First character of each white-space separated word, upper-cased.
std::string comment_initials(std::string_view author);

// On the selection, or the word at the caret; false when there is nothing to anchor to, the text
// is blank, or no id is left.
bool add_comment(Doc& doc, std::string_view author, std::string_view text, const UtcClock& clock = system_utc_clock());
void delete_comment(Doc& doc, uint16_t id);
void select_comment(Doc& doc, uint16_t id);

}  // namespace quorvel
