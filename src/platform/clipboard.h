#pragma once
// The system clipboard: Unicode text, and HTML given as CF_HTML bytes.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "platform/c_string.h"

namespace quorvel {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces the clipboard's content with the text and, when given, the HTML of the
    // CF_HTML bytes (offered to other programs as text/html).
    virtual Result<void> set(std::string_view text_utf8, std::optional<std::string_view> html_cf_bytes) = 0;
    // The clipboard's text; none when it holds no text or cannot be read.
    virtual std::optional<std::string> get_text() = 0;
};

// The desktop clipboard through GTK; GUI thread only. Pump it with pump_gtk_events()
// once per frame so that other programs can read what was set.
std::unique_ptr<Clipboard> make_system_clipboard();

// The HTML document inside CF_HTML bytes: the bytes from StartHTML up to EndHTML of its
// header, else from StartFragment up to EndFragment; none when the header is unusable.
std::optional<std::string_view> cf_html_document(std::string_view cf_html);

// A clipboard held in memory for tests.
class FakeClipboard : public Clipboard {
public:
    std::optional<std::string> text;
    std::optional<std::string> html_cf;
    bool fail_set = false;   // set() fails and changes nothing
    bool fail_get = false;   // get_text() finds nothing
    int set_calls = 0;

    Result<void> set(std::string_view text_utf8, std::optional<std::string_view> html_cf_bytes) override;
    std::optional<std::string> get_text() override;
};

}  // namespace quorvel
