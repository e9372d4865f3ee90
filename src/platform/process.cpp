/*
 * Launches programs through posix_spawn and returns without waiting, so a Result tells whether the
 * spawn worked, never how the program ended. Both methods of the system launcher go through
 * spawn_detached and differ in what they pass and whether PATH is searched. The fake launcher
 * spawns nothing: it records calls in its vectors, or returns an error while its flag is set.
 */
#include "platform/process.h"

#include <fmt/format.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>

#include "core/language.h"
#include "platform/c_string.h"

extern char** environ;

namespace quorvel {

Result<void> FakeProcessLauncher::start(const std::filesystem::path& program, const std::vector<std::string>& args) {
    // The member fail hides the function of that name, hence the qualified call.
    if (fail) return quorvel::fail("cannot start");
    started.push_back({program, args});
    return {};
}

Result<void> FakeProcessLauncher::open_url(std::string_view url) {
    if (fail) return quorvel::fail("cannot start");
    urls.emplace_back(url);
    return {};
}

namespace {

Result<void> spawn_detached(const std::string& program, const std::vector<std::string>& args, bool search_path) {
    std::vector<std::string> strings;
    strings.push_back(without_nul(program));
    for (const std::string& arg : args) strings.push_back(without_nul(arg));
    // These pointers aim into strings, which must be complete by now: a later push_back could move
    // them. The closing nullptr marks the end of argv.
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // The mask and the signal set above count only with their flags here.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    int rc = search_path ? posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ)
                         : posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so strerror takes rc and not errno.
    if (rc != 0) {
        Error error(std::strerror(rc));
        error.add_context(fmt::format(fmt::runtime(tr("cannot start {}", "tidak bisa menjalankan {}")), strings[0]));
        return std::unexpected(std::move(error));
    }
    // pid is captured by value because the thread outlives this call.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return {};
}

class PosixProcessLauncher : public ProcessLauncher {
public:
    explicit PosixProcessLauncher(std::string url_opener) : url_opener_(std::move(url_opener)) {}

    Result<void> start(const std::filesystem::path& program, const std::vector<std::string>& args) override {
        return spawn_detached(program.string(), args, false);
    }
    Result<void> open_url(std::string_view url) override {
        return spawn_detached(url_opener_, {std::string(url)}, true);
    }

private:
    std::string url_opener_;
};

}  // namespace

std::unique_ptr<ProcessLauncher> make_system_process_launcher(std::string url_opener) {
    return std::make_unique<PosixProcessLauncher>(std::move(url_opener));
}

}  // namespace quorvel
