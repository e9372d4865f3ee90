#pragma once
// Starting other programs without waiting for them.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace quorvel {

class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // Starts the program at this path with the arguments (no shell, no PATH search).
    virtual Result<void> start(const std::filesystem::path& program, const std::vector<std::string>& args) = 0;
    // Opens an address in the user's browser.
    virtual Result<void> open_url(std::string_view url) = 0;
};

// posix_spawn; addresses go to url_opener (found on PATH) as its one argument. The
// child gets no descriptors of ours beyond 0-2, default signal handling and its own
// session, and is reaped in the background so it never lingers as a zombie.
std::unique_ptr<ProcessLauncher> make_system_process_launcher(std::string url_opener = "xdg-open");

class FakeProcessLauncher : public ProcessLauncher {
public:
    struct Started {
        std::filesystem::path program;
        std::vector<std::string> args;
    };
    std::vector<Started> started;
    std::vector<std::string> urls;
    bool fail = false;

    Result<void> start(const std::filesystem::path& program, const std::vector<std::string>& args) override;
    Result<void> open_url(std::string_view url) override;
};

}  // namespace quorvel
