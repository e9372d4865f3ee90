// Every test binary starts in English; tests that need Indonesian switch and switch back.
#include <gtest/gtest.h>

#include "core/language.h"

int main(int argc, char** argv) {
    quorvel::set_ui_language(quorvel::Language::English);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
