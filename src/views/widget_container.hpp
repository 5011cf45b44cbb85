// The frame every widget is drawn in: a titled header with a green dot, the widget's own view
// under it, a dark diagonal gradient behind the whole widget, and the widget's deep link.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/foundation/url.hpp"
#include "platform/ui/environment.hpp"
#include "platform/ui/style.hpp"
#include "platform/ui/view.hpp"

namespace tarnix {

/// The widget's background: fixed sRGB colours, the same in every appearance.
inline platform::ui::AnyView widgetBackgroundGradient() {
  using namespace platform::ui;
  constexpr auto sRGB = Color::RGBColorSpace::sRGB;
  return LinearGradient(
      Gradient{{Color(sRGB, 0.06, 0.07, 0.07, 1.0), Color(sRGB, 0.09, 0.11, 0.12, 1.0)}},
      UnitPoint::topLeading, UnitPoint::bottomTrailing);
}

/// Wraps a widget's view; knows nothing of the snapshot and reads no environment value, so the
/// same frame serves every widget, family and state.
template <class Content>
class TarnixWidgetContainer {
 public:
  TarnixWidgetContainer(std::string title, platform::foundation::URL deepLink, Content content)
      : title_(std::move(title)), deepLink_(std::move(deepLink)), content_(std::move(content)) {}

  const std::string& title() const { return title_; }
  const platform::foundation::URL& deepLink() const { return deepLink_; }
  const Content& content() const { return content_; }

  platform::ui::AnyView body(const platform::ui::EnvironmentValues&) const {
    using namespace platform::ui;
    // The title may wrap: it is the widget's name, and a cut name would hide which widget this is.
    AnyView header = HStack(VerticalAlignment::center, std::nullopt,
                            {Text(verbatim, title_)
                                 .font(Font::system(13, Font::Weight::semibold))
                                 .foregroundStyle(HierarchicalShapeStyle::primary),
                             Spacer(), Circle().fill(Color::green).frame(7, 7, Alignment::center)});
    // The final spacer takes what header and content leave, so both sit at the top. The
    // background is dark in every appearance, so what stands on it is always resolved dark:
    // light text on the fixed gradient stays readable.
    return VStack(HorizontalAlignment::leading, 10, {header, AnyView(content_), Spacer(0)})
        .padding(14)
        .containerBackground(ContainerBackgroundPlacement::widget, Alignment::center,
                             widgetBackgroundGradient())
        .widgetURL(deepLink_)
        .transformEnvironment([](const EnvironmentValues& environment) {
          return environment.withColorScheme(ColorScheme::dark);
        });
  }

 private:
  std::string title_;
  platform::foundation::URL deepLink_;
  Content content_;
};

}  // namespace tarnix
