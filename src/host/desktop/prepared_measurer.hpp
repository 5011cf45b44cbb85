// The desktop host's one text measurer, its fonts made ready while the display opens.
#pragma once

#include <thread>
#include <vector>

#include "host/catalogue.hpp"
#include "host/desktop/placement.hpp"
#include "platform/ui/text_measurer.hpp"

namespace host::desktop {

/// Loading the widgets' fonts (fontconfig's matches, the font files, the shaping tables) is most
/// of what a first layout costs, and none of it needs the display. So the measurer lays out the
/// placed widgets' placeholders on a worker thread, which reads no document, while GTK opens the
/// display and makes the first window; the first layout then finds the fonts loaded. Pango
/// objects serve one thread at a time: the measurer is handed over only once the worker is done.
class PreparedMeasurer {
 public:
  PreparedMeasurer(const Catalogue& catalogue, const std::vector<Placement>& placements);
  ~PreparedMeasurer();
  PreparedMeasurer(const PreparedMeasurer&) = delete;
  PreparedMeasurer& operator=(const PreparedMeasurer&) = delete;

  /// The measurer; the first call waits for the worker to finish. Only for the main thread.
  const platform::ui::SystemTextMeasurer& get() const;

 private:
  platform::ui::SystemTextMeasurer measurer_;
  mutable std::thread worker_;
};

}  // namespace host::desktop
