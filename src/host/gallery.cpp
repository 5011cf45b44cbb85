// `gallery`: the catalogue as the host's widget gallery shows it, as text or as a page with
// every widget in every family, its rows clickable with their own links.
#include <ostream>

#include "host/commands.hpp"
#include "platform/foundation/json_text.hpp"
#include "platform/ui/render.hpp"

namespace host {

using platform::ui::localizedString;

namespace {

std::string html(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped.push_back(c);
    }
  }
  return escaped;
}

std::string px(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  return buffer;
}

// The schemes a click on the page may follow: the application's own links and the ordinary web
// and mail ones. An item's link comes from the document, so anything else (a `javascript:` or
// `data:` URL, say) would run or show what the document's writer chose inside the page.
bool clickable(const platform::foundation::URL& url) {
  const std::string scheme = url.scheme();
  return scheme == "tarnix" || scheme == "http" || scheme == "https" || scheme == "mailto";
}

std::string area(const platform::ui::Rect& frame) {
  return "left:" + px(frame.x) + "px;top:" + px(frame.y) + "px;width:" + px(frame.width) +
         "px;height:" + px(frame.height) + "px";
}

constexpr std::string_view kStyle = R"(
body { margin: 0; padding: 32px; background: #1c1c1e; color: #f2f2f7;
       font-family: Inter, system-ui, sans-serif; }
h1 { font-size: 22px; font-weight: 600; margin: 0 0 24px; }
section { margin-bottom: 40px; }
h2 { font-size: 17px; font-weight: 600; margin: 0 0 4px; }
p { margin: 0 0 16px; color: #aeaeb2; font-size: 13px; }
.sizes { display: flex; flex-wrap: wrap; gap: 24px; align-items: flex-start; }
figure { margin: 0; }
figcaption { font-size: 12px; color: #8e8e93; margin-top: 6px; }
.widget { position: relative; border-radius: 22px; overflow: hidden; }
.widget img { display: block; width: 100%; height: 100%; }
.widget a { position: absolute; display: block; }
.widget a.row:hover { background: rgba(255, 255, 255, 0.06); }
.widget .inert { position: absolute; display: block; overflow: hidden; color: transparent;
                 font-size: 1px; cursor: default; }
)";

}  // namespace

int runGallery(const Catalogue& catalogue, const GalleryOptions& options, std::ostream& out) {
  if (!options.outDirectory) {
    for (const auto& widget : catalogue.widgets()) {
      out << widget.kind() << "\n";
      out << "  name: " << localizedString(widget.displayName()) << "\n";
      out << "  description: " << localizedString(widget.descriptionText()) << "\n";
      out << "  families:";
      for (auto family : widget.families()) out << " " << platform::widgetkit::familyName(family);
      out << "\n";
    }
    return 0;
  }

  const std::string& directory = *options.outDirectory;
  makeDirectories(directory);
  const platform::ui::SystemTextMeasurer measurer;
  platform::ui::RenderOptions renderOptions;
  renderOptions.measurer = &measurer;
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>Tarnix widgets</title>\n<style>" +
      std::string(kStyle) + "</style>\n</head>\n<body>\n<h1>Tarnix widgets</h1>\n";

  for (const auto& widget : catalogue.widgets()) {
    page += "<section data-kind=\"" + html(widget.kind()) + "\">\n<h2>" +
            html(localizedString(widget.displayName())) + "</h2>\n<p>" +
            html(localizedString(widget.descriptionText())) + "</p>\n<div class=\"sizes\">\n";
    for (const auto family : widget.families()) {
      const auto layout = layOutCurrent(widget, family, platform::ui::ColorScheme::dark, measurer);
      const std::string familyName(platform::widgetkit::familyName(family));
      const std::string image = imageFileName(widget, family, "png");
      writeFile(directory + "/" + image, platform::ui::renderPNG(layout, renderOptions));

      page += "<figure>\n<div class=\"widget\" data-family=\"" + familyName +
              "\" style=\"width:" + px(layout.size.width) + "px;height:" + px(layout.size.height) +
              "px\">\n";
      page += "<img src=\"" + html(image) + "\" alt=\"" +
              html(localizedString(widget.displayName()) + ", " + familyName) + "\">\n";
      // The widget URL covers the whole widget; each row's link lies above it, so a click
      // opens what a tap there would.
      if (layout.widgetURL) {
        page += "<a class=\"widget-url\" href=\"" + html(layout.widgetURL->absoluteString()) +
                "\" style=\"left:0;top:0;width:100%;height:100%\"></a>\n";
      }
      for (const auto& node : layout.nodes) {
        if (node.type != platform::ui::DrawnNode::Type::link || !node.url) continue;
        const std::string url = html(node.url->absoluteString());
        if (clickable(*node.url)) {
          page += "<a class=\"row\" href=\"" + url + "\" style=\"" + area(node.frame) + "\"></a>\n";
        } else {
          // The row stays as drawn and says where it points, but the page does not follow it.
          page += "<span class=\"row inert\" title=\"" + url + "\" style=\"" + area(node.frame) +
                  "\">" + url + "</span>\n";
        }
      }
      page += "</div>\n<figcaption>" + familyName + "</figcaption>\n</figure>\n";
    }
    page += "</div>\n</section>\n";
  }
  page += "</body>\n</html>\n";
  const std::string path = directory + "/index.html";
  writeFile(path, page);
  out << path << "\n";
  return 0;
}

}  // namespace host
