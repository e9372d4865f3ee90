#pragma once
// Starting the real program and looking at its window, for the smoke tests.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace smoke {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "quorvel-smoke-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

inline std::optional<std::string> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Environment changes: a value sets the variable, none removes it.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

inline pid_t start_quorvel(const EnvChanges& changes, const fs::path& stderr_file, const std::vector<std::string>& args = {}) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry(*e);
        size_t eq = entry.find('=');
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : changes) {
        if (value) {
            env[name] = *value;
        } else {
            env.erase(name);
        }
    }
    std::vector<std::string> env_strings;
    for (const auto& [name, value] : env) env_strings.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);

    std::vector<std::string> argv_strings{QUORVEL_BINARY};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, QUORVEL_BINARY, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// The exit status, or none when the process did not end in time (it is then killed).
inline std::optional<int> wait_exit(pid_t pid, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(20ms);
    }
}

inline std::string command_output(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

// The id of a top-level window titled "Quorvel" that belongs to pid.
inline std::optional<std::string> quorvel_window_of(pid_t pid) {
    std::string tree = command_output("xwininfo -root -tree 2>/dev/null");
    size_t at = 0;
    while ((at = tree.find("\"Quorvel\"", at)) != std::string::npos) {
        size_t line_start = tree.rfind('\n', at);
        line_start = line_start == std::string::npos ? 0 : line_start + 1;
        size_t id_start = tree.find("0x", line_start);
        at += 9;
        if (id_start == std::string::npos || id_start > at) continue;
        std::string id = tree.substr(id_start, tree.find(' ', id_start) - id_start);
        std::string prop = command_output("xprop -id " + id + " _NET_WM_PID 2>/dev/null");
        if (prop.find("= " + std::to_string(pid)) != std::string::npos) return id;
    }
    return std::nullopt;
}

inline bool has_tools() { return std::system("command -v xwininfo >/dev/null && command -v xprop >/dev/null") == 0; }

inline bool has_xdotool() { return std::system("command -v xdotool >/dev/null") == 0; }

inline void xdotool(const std::string& args) {
    ASSERT_EQ(std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()), 0) << args;
}

// The first shown window whose name matches the pattern (of that process, when pid is given);
// toolkits' hidden helper windows may carry the name too.
inline std::optional<unsigned long> window_named(const std::string& pattern, std::chrono::milliseconds limit,
                                                 pid_t pid = 0) {
    auto until = std::chrono::steady_clock::now() + limit;
    const std::string by_pid = pid > 0 ? "--pid " + std::to_string(pid) + " " : "";
    for (;;) {
        std::string out =
            command_output("xdotool search --onlyvisible " + by_pid + "--name '" + pattern + "' 2>/dev/null");
        if (!out.empty()) return std::stoul(out);
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(100ms);
    }
}

// The program's top-level window, by its process id.
inline std::optional<unsigned long> window_of(pid_t pid, std::chrono::milliseconds limit) {
    return window_named("Quorvel", limit, pid);
}

struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// Where a window lies on the screen.
inline WindowGeometry window_geometry(unsigned long window) {
    const std::string shell = command_output("xdotool getwindowgeometry --shell " + std::to_string(window));
    auto field = [&](const std::string& name) {
        const auto p = shell.find("\n" + name + "=");
        return p == std::string::npos ? 0 : std::stoi(shell.substr(p + name.size() + 2));
    };
    return {field("X"), field("Y"), field("WIDTH"), field("HEIGHT")};
}

}  // namespace smoke
