#pragma once
// Carrying out commands on the application record and its active tab.
#include <string_view>

#include "app/app.h"
#include "app/command.h"

namespace quorvel {

class ShellContext;

// The maker's product page that OpenWebsite opens.
inline constexpr std::string_view kProductPageUrl = "https://zelmor.id/aplikasi/office";

// Never fails: what goes wrong becomes a status message or the find window's result line.
void run_command(App& app, ShellContext& context, Command command);

// The body of InsertTable: a rows x columns table at the caret, at most 200 x 63.
void insert_table(Doc& doc, App& app, size_t rows, size_t columns);

inline constexpr size_t kMaxTableRows = 200;
inline constexpr size_t kMaxTableColumns = 63;

// Opens the address in the user's browser without waiting; a failure is ignored.
void open_url(ProcessLauncher& launcher, std::string_view url);
void open_url(App& app, std::string_view url);

}  // namespace quorvel
