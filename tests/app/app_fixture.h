#pragma once
// An application record with fake services and a headless shell context.
#include <memory>
#include <string>

#include "app/app.h"
#include "app/commands.h"
#include "app_test_helpers.h"
#include "doc/editing.h"
#include "gui/shell.h"
#include "gui/texture_null.h"

namespace quorvel::testing {

struct AppFixture {
    TempDir dir;
    ScopedEnv appdata{"APPDATA", dir.path().string().c_str()};
    NullTextureBackend textures;
    ShellContext context = ShellContext::headless(textures);
    FakeClipboard* clipboard = nullptr;
    FakeFileDialogs* dialogs = nullptr;
    FakeProcessLauncher* processes = nullptr;
    std::unique_ptr<App> app;

    AppFixture() {
        AppServices services;
        auto c = std::make_unique<FakeClipboard>();
        auto d = std::make_unique<FakeFileDialogs>();
        auto p = std::make_unique<FakeProcessLauncher>();
        clipboard = c.get();
        dialogs = d.get();
        processes = p.get();
        services.clipboard = std::move(c);
        services.file_dialogs = std::move(d);
        services.processes = std::move(p);
        app = app_new_with(std::move(services), {});
        // Start from no tab at all: the tests make the ones they need.
        app->tabs.clear();
        app->untitled_count = 0;
        app->next_tab_id = 1;
    }

    Doc& doc() { return app->tabs.at(app->active); }
    void run(Command c) { run_command(*app, context, std::move(c)); }
    // A blank tab holding the text, caret at its end.
    Doc& tab_with(const std::string& text) {
        new_untitled(*app);
        Doc& d = doc();
        if (!text.empty()) insert_text(d.content, Position{0, 0}, text, CharFormat{});
        d.anchor = d.caret = clamp_position(d.content, Position{d.content.size() - 1, UINT64_MAX});
        return d;
    }
    std::string text_of(const Doc& d) const {
        const size_t last = d.content.size() - 1;
        return range_text(d.content, Position{0, 0}, Position{last, d.content.para(last).size()});
    }
};

}  // namespace quorvel::testing
