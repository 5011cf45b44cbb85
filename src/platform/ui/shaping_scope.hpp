// While a scope is open on a thread, the system text measurer shapes each distinct text and font
// once and breaks it into lines for every width it is offered: one layout pass asks about the
// same text many times. Internal to the toolkit.
#pragma once

namespace platform::ui::detail {

class ShapingScope {
 public:
  ShapingScope();
  ~ShapingScope();
  ShapingScope(const ShapingScope&) = delete;
  ShapingScope& operator=(const ShapingScope&) = delete;

 private:
  ShapingScope* outer_;
};

}  // namespace platform::ui::detail
