#pragma once
// The program's icon: a white page with a folded corner, a large letter and three text lines on
// a blue rounded square, 256 x 256 RGBA.
#include "core/error.h"
#include "platform/picture.h"

namespace quorvel {

inline constexpr uint32_t kWindowIconSize = 256;

Result<RgbaImage> load_window_icon();

}  // namespace quorvel
