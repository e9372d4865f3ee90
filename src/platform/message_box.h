#pragma once
// A modal error box with one OK button.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

class MessageBox {
public:
    virtual ~MessageBox() = default;
    // Returns once the user has dismissed the box. Where no box can be shown (no
    // display), the text goes to the standard error stream instead.
    virtual void show_error(std::string_view title, std::string_view text) = 0;
};

// GTK's error dialog (error icon) on the main thread when GTK can open the display; SDL's box
// otherwise (callable before SDL is initialised); the standard error stream without a display.
std::unique_ptr<MessageBox> make_system_message_box();

class FakeMessageBox : public MessageBox {
public:
    struct Shown {
        std::string title, text;
    };
    std::vector<Shown> shown;
    void show_error(std::string_view title, std::string_view text) override {
        shown.push_back({std::string(title), std::string(text)});
    }
};

}  // namespace quorvel
