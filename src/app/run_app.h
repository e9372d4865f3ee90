#pragma once
// Opens the window for one attempt and runs the application in it until it closes.
#include <string>
#include <vector>

#include "core/error.h"
#include "gui/shell.h"

namespace quorvel {

Result<void> run_app(WindowOptions options, std::vector<std::string> files);

}  // namespace quorvel
