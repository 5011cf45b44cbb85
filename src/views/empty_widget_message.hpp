// What a list widget shows in place of its list when there is nothing in it.
#pragma once

#include <string>
#include <utility>

#include "platform/ui/environment.hpp"
#include "platform/ui/view.hpp"

namespace tarnix {

/// The caller's line, shown as given, and a fixed hint to open the application, which follows the
/// user's language. The same in every family: the container gives the inset and background.
class EmptyWidgetMessage {
 public:
  explicit EmptyWidgetMessage(std::string text) : text_(std::move(text)) {}

  const std::string& text() const { return text_; }
  platform::ui::AnyView body(const platform::ui::EnvironmentValues& environment) const;

 private:
  std::string text_;
};

}  // namespace tarnix
