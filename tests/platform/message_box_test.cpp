#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/scoped_env.h"

using namespace quorvel;

TEST(MessageBox, WithoutDisplayTheTextGoesToStderr) {
    ScopedEnv env;
    env.set("DISPLAY", std::nullopt);
    env.set("WAYLAND_DISPLAY", std::nullopt);
    auto box = make_system_message_box();
    testing::internal::CaptureStderr();
    box->show_error("Quorvel", std::string("Cannot open\0 its window.", 25));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Quorvel: Cannot open its window."), std::string::npos) << err;
}

TEST(MessageBox, FakeRecords) {
    FakeMessageBox box;
    box.show_error("Quorvel", "text");
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "text");
}
