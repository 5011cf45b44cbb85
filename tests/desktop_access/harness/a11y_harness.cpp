// A test harness: GTK windows drawing widgets of a group container with their accessibility
// and keys attached, set up as the desktop host sets up its widget windows, and answering the
// same command line and events as far as the accessibility tests use them:
//
//   a11y_harness --containers DIR desktop --events --place KIND:FAMILY@X,Y... [--timeout S]
//
// One JSON object a line on stdout: {"event":"placed","kind","family","frame":[x,y,w,h]} per
// window, {"event":"ready"} once all are drawn, {"event":"drawn","kind","family"} after the
// document changed, {"event":"opened","url","via"}. The container is watched; SIGTERM or SIGINT
// end it, and so does the timeout (default 60 s), so it never outlives a test.
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/catalogue.hpp"
#include "host/desktop/accessibility.hpp"
#include "platform/foundation/file_manager.hpp"
#include "platform/ui/render.hpp"
#include "platform/widgetkit/extension_main.hpp"
#include "platform/widgetkit/widget.hpp"

namespace {

using platform::widgetkit::WidgetConfiguration;
using platform::widgetkit::WidgetFamily;

struct Place {
  std::string kind;
  WidgetFamily family = WidgetFamily::systemMedium;
  int x = 0;
  int y = 0;
};

struct Options {
  std::vector<Place> places;
  unsigned timeout = 60;
};

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

void event(const std::string& json) {
  std::cout << json << "\n" << std::flush;
}

class Harness;

struct Window {
  Harness* harness = nullptr;
  const WidgetConfiguration* widget = nullptr;
  Place place;
  GtkWindow* window = nullptr;
  GtkWidget* area = nullptr;
  platform::ui::WidgetLayout layout;
  std::optional<host::desktop::WidgetAccess> access;
  bool drawn = false;
  bool announce = false;  ///< a relayout to report once drawn

  std::string title() const {
    for (const auto& node : layout.nodes) {
      if (node.type == platform::ui::DrawnNode::Type::text && !node.text.empty()) return node.text;
    }
    return {};
  }
  std::string identity() const {
    return "\"kind\":" + quoted(place.kind) + ",\"family\":\"" +
           std::string(platform::widgetkit::familyName(place.family)) + "\"";
  }

  void open(const WidgetConfiguration& configuration, Harness& owner);
  void layOut(bool report);
  gboolean draw(cairo_t* cr);
};

class Harness {
 public:
  std::vector<std::unique_ptr<Window>> windows;
  bool ready = false;

  void drawnOne() {
    if (ready) return;
    for (const auto& w : windows) {
      if (!w->drawn) return;
    }
    ready = true;
    event("{\"event\":\"ready\"}");
  }
};

void Window::open(const WidgetConfiguration& configuration, Harness& owner) {
  harness = &owner;
  widget = &configuration;
  window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  GtkWidget* top = GTK_WIDGET(window);
  // As the host's X11 windows: undecorated, below the others, out of the taskbar, never
  // taking the focus of their own accord.
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_accept_focus(window, FALSE);
  gtk_window_set_focus_on_map(window, FALSE);
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  gtk_window_set_skip_pager_hint(window, TRUE);
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
  gtk_window_set_keep_below(window, TRUE);
  const auto displayName = platform::ui::localizedString(widget->displayName());
  gtk_window_set_title(window, displayName.c_str());
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(top))) {
    gtk_widget_set_visual(top, rgba);
  }
  gtk_widget_set_app_paintable(top, TRUE);
  gtk_window_move(window, place.x, place.y);

  area = host::desktop::accessibleDrawingArea();
  const auto size = platform::widgetkit::sizeOf(place.family);
  gtk_widget_set_size_request(area, static_cast<int>(size.width), static_cast<int>(size.height));
  gtk_container_add(GTK_CONTAINER(top), area);
  access.emplace(window, area, displayName, [](const std::string& url) {
    event("{\"event\":\"opened\",\"url\":" + quoted(url) + ",\"via\":\"application\"}");
  });
  g_signal_connect(area, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer self) {
                     return static_cast<Window*>(self)->draw(cr);
                   }),
                   this);
  layOut(false);
  event("{\"event\":\"placed\"," + identity() + ",\"frame\":[" + std::to_string(place.x) + "," +
        std::to_string(place.y) + "," + std::to_string(static_cast<int>(size.width)) + "," +
        std::to_string(static_cast<int>(size.height)) + "]}");
  gtk_widget_show_all(top);
}

void Window::layOut(bool report) {
  layout = host::layOutCurrent(*widget, place.family, platform::ui::ColorScheme::dark);
  access->update(layout, title());
  announce = report;
  gtk_widget_queue_draw(area);
}

gboolean Window::draw(cairo_t* cr) {
  const int scale = gtk_widget_get_scale_factor(area);
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_save(cr);
  cairo_scale(cr, 1.0 / scale, 1.0 / scale);
  platform::ui::RenderOptions render;
  render.scale = scale;
  platform::ui::drawWidget(cr, layout, render);
  access->drawFocus(cr, scale);
  cairo_restore(cr);
  if (announce) {
    announce = false;
    event("{\"event\":\"drawn\"," + identity() + ",\"reason\":\"document\"}");
  }
  if (!drawn) {
    drawn = true;
    harness->drawnOne();
  }
  return TRUE;
}

std::optional<Place> parsePlace(const std::string& text) {
  Place place;
  const auto colon = text.find(':');
  const auto at = text.find('@');
  if (colon == std::string::npos || at == std::string::npos || at < colon) return std::nullopt;
  place.kind = text.substr(0, colon);
  place.family = host::parseFamily(text.substr(colon + 1, at - colon - 1));
  if (std::sscanf(text.c_str() + at + 1, "%d,%d", &place.x, &place.y) != 2) return std::nullopt;
  return place;
}

std::optional<Options> parse(const std::vector<std::string>& arguments) {
  Options options;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const auto& name = arguments[i];
    if (name == "desktop" || name == "--events") continue;
    if (i + 1 >= arguments.size()) return std::nullopt;
    const auto& value = arguments[++i];
    if (name == "--containers") {
      platform::foundation::FileManager::setDefaultContainersRoot(value);
    } else if (name == "--place") {
      const auto place = parsePlace(value);
      if (!place) return std::nullopt;
      options.places.push_back(*place);
    } else if (name == "--timeout") {
      options.timeout = static_cast<unsigned>(std::stoul(value));
    } else {
      return std::nullopt;
    }
  }
  if (options.places.empty()) return std::nullopt;
  return options;
}

// Any change in the container lays every window out again, a burst of them once.
void watchContainer(const host::Catalogue& catalogue, Harness& harness) {
  const auto location =
      catalogue.document().location ? catalogue.document().location() : std::nullopt;
  if (!location || !location->path()) return;
  GFile* document = g_file_new_for_path(location->path()->c_str());
  GFile* container = g_file_get_parent(document);
  GFileMonitor* monitor =
      g_file_monitor_directory(container, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
  g_object_unref(container);
  g_object_unref(document);
  if (monitor == nullptr) return;
  static guint pending = 0;
  g_signal_connect(
      monitor, "changed",
      G_CALLBACK(+[](GFileMonitor*, GFile*, GFile*, GFileMonitorEvent kind, gpointer self) {
        if (kind == G_FILE_MONITOR_EVENT_CHANGED ||
            kind == G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED || pending != 0) {
          return;
        }
        pending = g_timeout_add(
            50,
            [](gpointer owner) -> gboolean {
              pending = 0;
              for (auto& w : static_cast<Harness*>(owner)->windows) w->layOut(true);
              return G_SOURCE_REMOVE;
            },
            self);
      }),
      &harness);
}

int serve(const platform::widgetkit::HostBundle& bundle) {
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  platform::ui::setLocalizationCatalogue("tarnix-widgets", TARNIX_BUILD_LOCALEDIR);
  const auto options = parse(platform::widgetkit::extensionArguments());
  if (!options) {
    std::cerr << "usage: a11y_harness --containers DIR desktop --events "
                 "--place KIND:FAMILY@X,Y... [--timeout SECONDS]\n";
    return 2;
  }
  const host::Catalogue catalogue(bundle);
  gtk_disable_setlocale();
  if (!gtk_init_check(nullptr, nullptr)) {
    std::cerr << "a11y_harness: cannot open a display\n";
    return 2;
  }
  Harness harness;
  for (const auto& place : options->places) {
    auto window = std::make_unique<Window>();
    window->place = place;
    harness.windows.push_back(std::move(window));
  }
  for (auto& window : harness.windows) window->open(catalogue.widget(window->place.kind), harness);
  watchContainer(catalogue, harness);

  auto quit = [](gpointer) -> gboolean {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  };
  g_unix_signal_add(SIGTERM, quit, nullptr);
  g_unix_signal_add(SIGINT, quit, nullptr);
  g_timeout_add_seconds(options->timeout, quit, nullptr);
  gtk_main();
  for (auto& window : harness.windows) {
    window->access.reset();
    gtk_widget_destroy(GTK_WIDGET(window->window));
  }
  return 0;
}

void serveBundle(const platform::widgetkit::HostBundle& bundle) {
  int status = 2;
  try {
    status = serve(bundle);
  } catch (const host::UsageError& error) {
    std::cerr << "a11y_harness: " << error.message << "\n";
  }
  std::cout.flush();
  std::exit(status);
}

}  // namespace

int main(int argc, char** argv) {
  platform::widgetkit::setBundleService(&serveBundle);
  return platform::widgetkit::NSExtensionMain(argc, argv);
}
