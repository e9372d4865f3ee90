#pragma once
// Failures as values: an error is a chain of context messages, outermost first.
#include <expected>
#include <string>
#include <utility>
#include <vector>

namespace quorvel {

struct Error {
    std::vector<std::string> chain;  // outermost context first, root cause last

    Error() = default;
    explicit Error(std::string root) { chain.push_back(std::move(root)); }

    // The chain joined by ": ", as shown to the user.
    std::string message() const;
    Error& add_context(std::string context) {
        chain.insert(chain.begin(), std::move(context));
        return *this;
    }
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) { return std::unexpected(Error(std::move(message))); }

// Prepends a context message to the error of a failed result; a success passes through.
template <class T>
Result<T> with_context(Result<T> result, std::string context) {
    if (!result) result.error().add_context(std::move(context));
    return result;
}

}  // namespace quorvel
