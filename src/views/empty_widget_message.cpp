// The empty-state message: the caller's line and the hint under it.
#include "views/empty_widget_message.hpp"

namespace tarnix {

using namespace platform::ui;

// The environment is ignored, so the message looks the same in every family.
AnyView EmptyWidgetMessage::body(const EnvironmentValues&) const {
  // The caller's text is shown verbatim, without localization. The fixed hint goes through a
  // localized key and is held to two lines.
  return VStack(HorizontalAlignment::leading, 6,
                {Text(verbatim, text_)
                     .font(Font::system(13, Font::Weight::medium))
                     .foregroundStyle(HierarchicalShapeStyle::primary),
                 Text(LocalizedStringKey("Open Tarnix to update this widget."))
                     .font(Font::system(10, Font::Weight::regular))
                     .foregroundStyle(HierarchicalShapeStyle::secondary)
                     .lineLimit(2)});
}

}  // namespace tarnix
