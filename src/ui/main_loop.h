#pragma once
// The window's main loop: opens the window for one attempt and runs the application's frames in
// it until it closes.
#include <string>
#include <vector>

#include "core/error.h"
#include "gui/shell.h"

namespace quorvel {

Result<void> run_app(WindowOptions options, std::vector<std::string> files);

}  // namespace quorvel
