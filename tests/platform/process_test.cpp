/*
 * Starts real programs through the system launcher and judges the result by files in a scratch
 * folder, since touch leaves a file named after the exact argument it received. The fixture
 * creates that folder before each test and removes it afterwards. The last test covers the fake
 * launcher, which records its calls and fails on request.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace quorvel;
namespace fs = std::filesystem;

namespace {

// Polls every 10 ms for up to five seconds, because the started program may still be running when
// the launcher returns.
bool appears(const fs::path& path) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class Process : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs that go on at the same time out of each other's folders.
        root = fs::temp_directory_path() / ("quorvel-process-" + std::to_string(getpid()));
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

}  // namespace

TEST_F(Process, StartPassesArgumentsUntouched) {
    // Shell characters in an argument reach the program as they are.
    fs::path target = root / "a b; touch injected";
    auto launcher = make_system_process_launcher();
    ASSERT_TRUE(launcher->start("/usr/bin/touch", {target.string()}));
    EXPECT_TRUE(appears(target));
    EXPECT_FALSE(fs::exists(root / "injected"));
    // A shell would split the argument at the semicolon and create this file in the working
    // directory.
    EXPECT_FALSE(fs::exists("injected"));
}

TEST_F(Process, StartDoesNotSearchPathAndReportsMissingPrograms) {
    auto launcher = make_system_process_launcher();
    EXPECT_FALSE(launcher->start("touch", {(root / "x").string()}));
    auto missing = launcher->start(root / "no-such-program", {});
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message().find("no-such-program"), std::string::npos);
}

TEST_F(Process, OpenUrlHandsTheAddressToTheOpener) {
    // The opener is found on PATH and gets the address as its only argument.
    auto launcher = make_system_process_launcher("touch");
    // With no slash after the scheme, the address stays a single file name directly under root.
    fs::path target = root / "https:example.com?a=1&b=$(x)";
    ASSERT_TRUE(launcher->open_url(target.string()));
    EXPECT_TRUE(appears(target));
    auto none = make_system_process_launcher("quorvel-no-such-opener");
    EXPECT_FALSE(none->open_url("https://example.com/"));
}

TEST(FakeProcess, RecordsAndFailsOnDemand) {
    FakeProcessLauncher fake;
    ASSERT_TRUE(fake.start("/opt/setup", {"/S"}));
    ASSERT_TRUE(fake.open_url("https://example.com/"));
    EXPECT_EQ(fake.started.at(0).args.at(0), "/S");
    EXPECT_EQ(fake.urls.at(0), "https://example.com/");
    fake.fail = true;
    EXPECT_FALSE(fake.open_url("x"));
}
