/*
 * Puts text and HTML on the desktop clipboard through GTK and reads text back; an in-memory
 * clipboard does the same from plain fields. GTK does not take the bytes when they are set: set()
 * hands it a heap-allocated Offer, get() serves that Offer when a program asks for the content,
 * and clear() frees it once GTK drops it. While current_ points to an Offer, get_text() answers
 * from it directly; otherwise it asks the owning program and runs GTK events until the answer or a
 * deadline.
 */
#include "platform/clipboard.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <charconv>
#include <chrono>

#include "core/language.h"
#include "platform/gtk_session.h"

namespace quorvel {

namespace {

// The value of "Key:digits" on a header line, or -1.
long long header_number(std::string_view header, std::string_view key) {
    // Goes line by line and settles on the first line that starts with the key and a colon. The
    // rest of that line must be a number to its last character: "StartHTML:0000000105" gives 105,
    // while "StartHTML: 105" gives -1, because from_chars does not skip spaces.
    size_t at = 0;
    while (at < header.size()) {
        size_t end = header.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = header.size();
        std::string_view line = header.substr(at, end - at);
        if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == ':') {
            std::string_view digits = line.substr(key.size() + 1);
            long long value = -1;
            auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            if (ec != std::errc() || ptr != digits.data() + digits.size()) return -1;
            return value;
        }
        // With "\r\n" endings this lands on the '\n' and yields one empty line, which matches no
        // key.
        at = end + 1;
    }
    return -1;
}

}  // namespace

std::optional<std::string_view> cf_html_document(std::string_view cf_html) {
    // The header ends where the markup begins.
    std::string_view header = cf_html.substr(0, cf_html.find('<'));
    for (auto [start_key, end_key] : {std::pair{"StartHTML", "EndHTML"}, std::pair{"StartFragment", "EndFragment"}}) {
        long long start = header_number(header, start_key), end = header_number(header, end_key);
        // Offsets count from the first byte of the whole input, not from the end of the header. A
        // StartHTML of -1, a missing key or a range running past the input fails this test, and
        // the next pair is tried.
        if (start >= 0 && end >= start && static_cast<unsigned long long>(end) <= cf_html.size())
            return cf_html.substr(size_t(start), size_t(end - start));
    }
    return std::nullopt;
}

Result<void> FakeClipboard::set(std::string_view text_utf8, std::optional<std::string_view> html_cf_bytes) {
    // Counted before the failure test, so refused calls show up too.
    ++set_calls;
    if (fail_set) return fail(tr("the clipboard is busy", "papan klip sedang dipakai"));
    text = std::string(text_utf8);
    html_cf = html_cf_bytes ? std::optional<std::string>(*html_cf_bytes) : std::nullopt;
    return {};
}

std::optional<std::string> FakeClipboard::get_text() {
    if (fail_get) return std::nullopt;
    return text;
}

namespace {

// GTK hands these numbers back to get() as info, to tell which form is wanted.
enum TargetInfo : guint { TextTarget = 0, HtmlTarget = 1 };

class GtkSystemClipboard;

// What one set() offers; GTK owns it until it calls the clear function.
struct Offer {
    GtkSystemClipboard* owner = nullptr;
    std::string text;
    std::optional<std::string> html;
};

class GtkSystemClipboard : public Clipboard {
public:
    ~GtkSystemClipboard() override {
        // GTK answers this by calling clear(), which goes through the offer's owner pointer, so it
        // has to happen while this object still exists.
        if (current_ && clipboard_) gtk_clipboard_clear(clipboard_);
    }

    Result<void> set(std::string_view text_utf8, std::optional<std::string_view> html_cf_bytes) override {
        if (!ensure_gtk()) return fail(tr("no display to hold the clipboard", "tidak ada layar untuk papan klip"));
        if (!clipboard_) clipboard_ = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        if (!clipboard_) return fail(tr("the clipboard is not available", "papan klip tidak tersedia"));

        auto* offer = new Offer{this, without_nul(text_utf8), std::nullopt};
        std::vector<GtkTargetEntry> targets = {
            {const_cast<gchar*>("UTF8_STRING"), 0, TextTarget},
            {const_cast<gchar*>("text/plain;charset=utf-8"), 0, TextTarget},
        };
        if (html_cf_bytes) {
            if (auto html = cf_html_document(*html_cf_bytes)) {
                offer->html = std::string(*html);
                targets.push_back({const_cast<gchar*>("text/html"), 0, HtmlTarget});
            }
        }
        // Setting again makes GTK clear the previous offer first.
        if (!gtk_clipboard_set_with_data(clipboard_, targets.data(), guint(targets.size()), &GtkSystemClipboard::get,
                                         &GtkSystemClipboard::clear, offer)) {
            // GTK does not call the clear function when setting fails, so the offer is still ours
            // to free.
            delete offer;
            return fail(tr("the clipboard is busy", "papan klip sedang dipakai"));
        }
        // Assigned only now: during the call above, clear() for the previous offer resets current_
        // to null.
        current_ = offer;
        return {};
    }

    std::optional<std::string> get_text() override {
        if (!ensure_gtk()) return std::nullopt;
        // Learn first whether another program has taken the clipboard over.
        pump_gtk_events();
        if (current_) return current_->text;
        if (!clipboard_) clipboard_ = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        if (!clipboard_) return std::nullopt;
        return request_text();
    }

private:
    struct Request {
        bool done = false;
        std::optional<std::string> text;
    };

    // Asks the owner for its text and waits a bounded time, so that a program that
    // never answers cannot freeze the window.
    std::optional<std::string> request_text() {
        // The Request has two owners: this function through pending, and the callback through a
        // holder on the heap. If the wait times out, a late answer still writes into a live
        // Request, and the callback then deletes the holder.
        auto* request = new std::shared_ptr<Request>(std::make_shared<Request>());
        std::shared_ptr<Request> pending = *request;
        gtk_clipboard_request_text(
            clipboard_,
            [](GtkClipboard*, const gchar* text, gpointer data) {
                auto* holder = static_cast<std::shared_ptr<Request>*>(data);
                (*holder)->done = true;
                if (text) (*holder)->text = without_nul(text);
                delete holder;
            },
            request);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!pending->done && std::chrono::steady_clock::now() < deadline) {
            if (gtk_events_pending())
                gtk_main_iteration_do(FALSE);
            else
                g_usleep(1000);
        }
        // A null answer also sets done, so none means either that the owner gave no text or that
        // time ran out.
        return pending->done ? pending->text : std::nullopt;
    }

    static void get(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer data) {
        const auto* offer = static_cast<const Offer*>(data);
        const std::string* bytes = info == HtmlTarget && offer->html ? &*offer->html : &offer->text;
        // The 8 is the number of bits per unit: the content goes out as plain bytes.
        gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                               reinterpret_cast<const guchar*>(bytes->data()), gint(bytes->size()));
    }

    static void clear(GtkClipboard*, gpointer data) {
        auto* offer = static_cast<Offer*>(data);
        // Once the current offer is gone, get_text() must ask the new owner instead of reading
        // freed memory.
        if (offer->owner->current_ == offer) offer->owner->current_ = nullptr;
        delete offer;
    }

    GtkClipboard* clipboard_ = nullptr;
    Offer* current_ = nullptr;  // our content while we own the clipboard
};

}  // namespace

std::unique_ptr<Clipboard> make_system_clipboard() { return std::make_unique<GtkSystemClipboard>(); }

}  // namespace quorvel
