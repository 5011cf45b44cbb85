// Premultiplied pixels back to straight colour, as PNG and the pixel reader want them. Internal
// to the toolkit.
#pragma once

#include <cstdint>

namespace platform::ui::detail {

/// A colour channel premultiplied by `alpha`, straight again, rounded to nearest.
inline int straight(std::uint32_t channel, std::uint32_t alpha) {
  if (alpha == 255) return static_cast<int>(channel);  // nearly every pixel of a widget
  if (alpha == 0) return 0;
  const std::uint32_t value = (channel * 255 + alpha / 2) / alpha;
  return static_cast<int>(value > 255 ? 255 : value);
}

}  // namespace platform::ui::detail
