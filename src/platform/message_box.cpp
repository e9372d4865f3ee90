#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>

#include "platform/c_string.h"

namespace quorvel {
namespace {

class SdlMessageBox : public MessageBox {
public:
    void show_error(std::string_view title, std::string_view text) override {
        std::string t = without_nul(title), m = without_nul(text);
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, t.c_str(), m.c_str(), nullptr) == 0) return;
        std::fprintf(stderr, "%s: %s\n", t.c_str(), m.c_str());
        std::fflush(stderr);
    }
};

}  // namespace

std::unique_ptr<MessageBox> make_system_message_box() { return std::make_unique<SdlMessageBox>(); }

}  // namespace quorvel
