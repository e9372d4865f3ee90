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
#include <sstream>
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

// The changes of a run of its own: settings in `dir`, no update checks, then `more`.
inline EnvChanges private_run(const fs::path& dir, const EnvChanges& more = {}) {
    EnvChanges env{{"APPDATA", dir.string()}, {"LOCALAPPDATA", dir.string()}, {"QUORVEL_NO_UPDATE", "1"}};
    for (const auto& [name, value] : more) env.insert_or_assign(name, value);
    return env;
}

inline pid_t start_quorvel(const EnvChanges& changes, const fs::path& stderr_file, const std::vector<std::string>& args = {},
                           const std::optional<fs::path>& working_folder = std::nullopt) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry(*e);
        size_t eq = entry.find('=');
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    // As test.sh runs them: no session bus to autolaunch (see there).
    env.try_emplace("DBUS_SESSION_BUS_ADDRESS", "disabled:");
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
    if (working_folder) posix_spawn_file_actions_addchdir_np(&actions, working_folder->c_str());
    pid_t pid = -1;
    int rc = posix_spawn(&pid, QUORVEL_BINARY, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// The started program, killed and reaped on every way out of a test (a failed assertion
// included), so that no window outlives its test and holds the shared display.
class Child {
public:
    explicit Child(pid_t pid) : pid_(pid) {}
    ~Child() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0; }
    // The exit status once it ended within the limit (it is reaped then); none while it runs.
    std::optional<int> wait_exit(std::chrono::milliseconds limit) {
        if (pid_ <= 0) return std::nullopt;
        auto until = std::chrono::steady_clock::now() + limit;
        for (;;) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() > until) return std::nullopt;
            std::this_thread::sleep_for(20ms);
        }
    }
    bool running() {
        if (pid_ <= 0) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
        pid_ = -1;
        return false;
    }

private:
    pid_t pid_;
};

// CPU time the process has used so far, in clock ticks (sysconf(_SC_CLK_TCK) a second).
inline long cpu_ticks(pid_t pid) {
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat").value_or("");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

// How long a window may take to appear: generous, since ctest runs other tests beside this one.
inline constexpr std::chrono::seconds kWindowWait{60};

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

// Commands that read window titles run in a UTF-8 locale the system always has: in another one
// X11 cannot convert a UTF8_STRING title ("naïve.txt — Quorvel") and gives nothing.
inline std::string utf8_command(const std::string& command) { return "LC_ALL=C.UTF-8 " + command; }

inline std::string window_title(unsigned long window) {
    std::string out = command_output(utf8_command("xdotool getwindowname " + std::to_string(window) + " 2>/dev/null"));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// Waits until the window's title is the one given; returns the last title seen.
inline std::string wait_for_title(unsigned long window, const std::string& title,
                                  std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto until = std::chrono::steady_clock::now() + limit;
    std::string seen = window_title(window);
    while (seen != title && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(50ms);
        seen = window_title(window);
    }
    return seen;
}

// What the screen shows: the whole root window as 8-bit RGB, the program's window at an offset.
struct Screen {
    int width = 0, height = 0;
    int left = 0, top = 0;  // the window's position on the screen
    std::string rgb;
    struct Rgb {
        int r = 0, g = 0, b = 0;
    };
    // At a point of the window.
    Rgb at(int x, int y) const {
        const int sx = x + left, sy = y + top;
        if (sx < 0 || sy < 0 || sx >= width || sy >= height) return {};
        const size_t i = (static_cast<size_t>(sy) * width + sx) * 3;
        return {static_cast<uint8_t>(rgb[i]), static_cast<uint8_t>(rgb[i + 1]), static_cast<uint8_t>(rgb[i + 2])};
    }
    // How many points of the window's rectangle satisfy the test.
    template <class Test>
    int count(int x0, int y0, int x1, int y1, Test&& test) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += test(at(x, y)) ? 1 : 0;
        return n;
    }
};

// Takes the screen; also kept as a PNG beside the test's files for a look by eye.
inline std::optional<Screen> take_screen(unsigned long window, const fs::path& png) {
    Screen s;
    std::string geometry = command_output("xdotool getwindowgeometry --shell " + std::to_string(window));
    auto number = [&](const char* key) {
        auto p = geometry.find(key);
        return p == std::string::npos ? 0 : std::stoi(geometry.substr(p + std::char_traits<char>::length(key)));
    };
    s.left = number("X=");
    s.top = number("Y=");
    const fs::path raw = png.string() + ".rgb";
    if (std::system(("import -window root -depth 8 rgb:" + raw.string() + " 2>/dev/null").c_str()) != 0) return std::nullopt;
    std::string size = command_output("xdpyinfo 2>/dev/null | grep dimensions");
    if (std::sscanf(size.c_str(), " dimensions: %dx%d", &s.width, &s.height) != 2) return std::nullopt;
    s.rgb = read_file(raw).value_or("");
    if (s.rgb.size() != static_cast<size_t>(s.width) * s.height * 3) return std::nullopt;
    [[maybe_unused]] int r = std::system(("import -window root " + png.string() + " 2>/dev/null").c_str());
    return s;
}

// Takes the screen into `dir` as name.png; QUORVEL_SMOKE_SHOTS names a folder that keeps a copy
// for a look by eye.
inline std::optional<Screen> kept_screen(unsigned long window, const fs::path& dir, const std::string& name) {
    auto s = take_screen(window, dir / (name + ".png"));
    if (const char* keep = std::getenv("QUORVEL_SMOKE_SHOTS")) {
        std::error_code ec;
        fs::copy_file(dir / (name + ".png"), fs::path(keep) / (name + ".png"), fs::copy_options::overwrite_existing, ec);
    }
    return s;
}

inline bool has_tools() { return std::system("command -v xwininfo >/dev/null && command -v xprop >/dev/null") == 0; }

inline bool has_xdotool() { return std::system("command -v xdotool >/dev/null") == 0; }

// Debian's Python, which has python3-docx; the one first on PATH may not.
inline constexpr const char* kPython = "/usr/bin/python3";
inline bool has_python_docx() { return std::system((std::string(kPython) + " -c 'import docx' 2>/dev/null").c_str()) == 0; }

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
        std::string out = command_output(
            utf8_command("xdotool search --onlyvisible " + by_pid + "--name '" + pattern + "' 2>/dev/null"));
        if (!out.empty()) return std::stoul(out);
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(100ms);
    }
}

// The program's shown top-level window, by its process id. xdotool matches names without regard
// to case, and GTK's leader window is named "quorvel": only a title holding "Quorvel" counts.
inline std::optional<unsigned long> window_of(pid_t pid, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::string out = command_output(utf8_command("xdotool search --onlyvisible --pid " + std::to_string(pid) +
                                                      " --name Quorvel 2>/dev/null"));
        size_t at = 0;
        while (at < out.size()) {
            size_t end = out.find('\n', at);
            if (end == std::string::npos) end = out.size();
            const std::string id = out.substr(at, end - at);
            at = end + 1;
            if (!id.empty() && window_title(std::stoul(id)).find("Quorvel") != std::string::npos) return std::stoul(id);
        }
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(100ms);
    }
}

// The same window's id as "0x…", looked for once.
inline std::optional<std::string> quorvel_window_of(pid_t pid) {
    const std::optional<unsigned long> window = window_of(pid, std::chrono::milliseconds(0));
    if (!window) return std::nullopt;
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%lx", *window);
    return std::string(hex);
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

// Waits for the file chooser titled `title`, types the path into its location field and
// returns the chooser; the caller confirms (Enter or its button). None when it never came.
inline std::optional<unsigned long> type_path_into_chooser(const std::string& title, const fs::path& file) {
    auto dialog = window_named("^" + title + "$", 10s);
    if (!dialog) return std::nullopt;
    const std::string d = std::to_string(*dialog);
    std::this_thread::sleep_for(500ms);
    xdotool("windowfocus --sync " + d);
    xdotool("key --window " + d + " ctrl+l");
    std::this_thread::sleep_for(300ms);
    xdotool("type --delay 20 --window " + d + " '" + file.string() + "'");
    std::this_thread::sleep_for(600ms);
    return dialog;
}

// Waits (five seconds at most) until the chooser titled `title` is gone.
inline void wait_for_chooser_closed(const std::string& title) {
    for (int i = 0; i < 50 && window_named("^" + title + "$", 0ms); ++i) std::this_thread::sleep_for(100ms);
}

// The share of the status bar's message area drawn in the accent colour of messages.
inline double accent_in_status_bar(unsigned long window, const fs::path& shot) {
    EXPECT_EQ(std::system(("import -window root '" + shot.string() + "'").c_str()), 0);
    const WindowGeometry g = window_geometry(window);
    const std::string crop = std::to_string(g.width / 2) + "x14+" + std::to_string(g.x + 220) + "+" +
                             std::to_string(g.y + g.height - 24);
    const std::string out =
        command_output("convert '" + shot.string() + "' -crop " + crop +
                       " +repage -fuzz 20% -fill black -opaque '#1B6EC2' -fill white +opaque black -negate"
                       " -format '%[fx:mean]' info: 2>/dev/null");
    return out.empty() ? 0.0 : std::stod(out);
}

}  // namespace smoke
