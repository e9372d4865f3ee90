// Starts the real program: with a display it must open its window and end on SIGTERM with
// exit code 0; without one every renderer fails and the report lands in startup-error.log.
#include "smoke_helpers.h"

namespace {
using namespace smoke;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(StartupSmoke, EachRendererOpensTheWindowAndSigtermEndsWithZero) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no DISPLAY";
    if (!has_tools()) GTEST_SKIP() << "xwininfo or xprop missing";
    for (const char* renderer : {"opengl", "sdl"}) {
        SCOPED_TRACE(renderer);
        TempDir dir;
        EnvChanges env{{"QUORVEL_RENDERER", renderer},
                       {"APPDATA", dir.path().string()},
                       {"LOCALAPPDATA", dir.path().string()},
                       {"QUORVEL_NO_UPDATE", "1"}};
        Child child(start_quorvel(env, dir.path() / "stderr.txt"));
        ASSERT_TRUE(child.started());
        const pid_t pid = child.pid();
        std::optional<std::string> window;
        auto until = std::chrono::steady_clock::now() + kWindowWait;
        while (!window && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(100ms);
            window = quorvel_window_of(pid);
        }
        ASSERT_TRUE(window.has_value()) << "no window; stderr: " << read_file(dir.path() / "stderr.txt").value_or("");
        std::string info = command_output("xwininfo -id " + *window);
        EXPECT_NE(info.find("Width: 1240"), std::string::npos) << info;
        EXPECT_NE(info.find("Height: 820"), std::string::npos) << info;
        std::this_thread::sleep_for(300ms);
        kill(pid, SIGTERM);
        EXPECT_EQ(child.wait_exit(10s), 0);
        EXPECT_FALSE(fs::exists(dir.path() / "Quorvel" / "startup-error.log"));
    }
}

// Without any display both renderers fail (SDL's invisible fallback drivers do not count); the
// error box has nowhere to show and goes to stderr.
EnvChanges no_display_env(const TempDir& dir, const char* lang) {
    return {{"DISPLAY", std::nullopt},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"SDL_VIDEODRIVER", std::nullopt},
            {"QUORVEL_RENDERER", std::nullopt},
            {"LC_ALL", std::nullopt},
            {"LC_MESSAGES", std::nullopt},
            {"LANG", lang},
            {"APPDATA", (dir.path() / "roaming").string()},
            {"LOCALAPPDATA", (dir.path() / "local").string()}};
}

TEST(StartupSmoke, WithoutADisplayTheReportLandsInTheLog) {
    TempDir dir;
    Child child(start_quorvel(no_display_env(dir, "C"), dir.path() / "stderr.txt"));
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.wait_exit(30s), 0);
    fs::path log = dir.path() / "local" / "Quorvel" / "startup-error.log";
    std::string message = read_file(log).value_or("");
    EXPECT_TRUE(message.starts_with("Quorvel cannot open its window.\n\nOpengl: ")) << message;
    EXPECT_NE(message.find("\nSdl: "), std::string::npos) << message;
    EXPECT_TRUE(message.ends_with("\n\nTry starting it from a Command Prompt with:\nset QUORVEL_RENDERER=sdl\nquorvel.exe"));
    std::string err = read_file(dir.path() / "stderr.txt").value_or("");
    size_t line = err.find("renderer Opengl gagal (");
    EXPECT_NE(line, std::string::npos) << err;
    EXPECT_EQ(err.find("renderer Opengl gagal (", line + 1), std::string::npos) << "one line only";
    EXPECT_EQ(err.find("renderer Sdl gagal"), std::string::npos);
    EXPECT_NE(err.find(message + "\n\nLogged in:\n" + log.string()), std::string::npos) << err;
}

TEST(StartupSmoke, OneRendererInIndonesian) {
    TempDir dir;
    EnvChanges env = no_display_env(dir, "id_ID.UTF-8");
    env["QUORVEL_RENDERER"] = "opengl";
    Child child(start_quorvel(env, dir.path() / "stderr.txt"));
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.wait_exit(30s), 0);
    fs::path log = dir.path() / "local" / "Quorvel" / "startup-error.log";
    std::string message = read_file(log).value_or("");
    EXPECT_TRUE(message.starts_with("Quorvel tidak bisa membuka jendela.\n\nOpengl: ")) << message;
    EXPECT_EQ(message.find("\nSdl: "), std::string::npos) << message;
    EXPECT_NE(message.find("set QUORVEL_RENDERER=sdl\nquorvel.exe"), std::string::npos);
    std::string err = read_file(dir.path() / "stderr.txt").value_or("");
    EXPECT_EQ(err.find("gagal ("), std::string::npos) << "no renderer follows: no line";
    EXPECT_NE(err.find("\n\nDicatat di:\n" + log.string()), std::string::npos) << err;
}

}  // namespace
