// The command line of the desktop host, and its start: placements chosen, the display opened,
// the surface chosen once, then the main loop.
#include <gtk/gtk.h>

#include <cstdlib>
#include <iostream>

#include <CLI/CLI.hpp>

#include "host/catalogue.hpp"
#include "host/desktop/autostart.hpp"
#include "host/desktop/desktop.hpp"
#include "host/desktop/desktop_host.hpp"
#include "host/desktop/instance.hpp"
#include "host/desktop/start_theme.hpp"
#include "host/host.hpp"
#include "host/install_layout.hpp"
#include "platform/foundation/file_manager.hpp"
#include "platform/widgetkit/extension_main.hpp"

namespace host::desktop {

namespace {

struct Options {
  std::optional<std::string> containers;
  std::vector<std::string> places;
  bool events = false;
  std::optional<std::string> autostart;
  double timerRate = 1;
  std::size_t eventsCapacity = EventLog::defaultCapacity;
  bool quit = false;
  bool focus = false;
  std::optional<std::string> focusKind;
};

// The command line's options; `app` keeps pointers into `options`.
void describe(CLI::App& app, Options& options) {
  app.add_option("--containers", options.containers,
                 "The group-containers root (default: $XDG_DATA_HOME/group-containers)");
  app.add_option("--place", options.places,
                 "KIND:FAMILY[@X,Y[@MONITOR]]: place a widget for this run, X,Y in points from "
                 "the monitor's top-left corner, MONITOR a connector name or an index "
                 "(repeatable; default: the saved placements, else one medium widget of each "
                 "kind at the top left); with a host running, adds the widget to it")
      ->allow_extra_args(false)
      ->take_all();
  app.add_flag("--events", options.events,
               "Print one JSON object a line as the host places, draws and opens");
  auto* autostart = app.add_option("--autostart", options.autostart,
                                   "on: start the widgets with the desktop session; off: no longer")
                        ->check(CLI::IsMember({"on", "off"}));
  auto* quit = app.add_flag("--quit", options.quit, "End the desktop host running in this session");
  auto* focus = app.add_option("--focus", options.focusKind,
                               "Give the keyboard to the running host's widget of KIND (default: "
                               "the first): Tab moves between its links, Enter opens one, Escape "
                               "gives the keyboard back")
                    ->expected(0, 1)
                    ->type_name("[KIND]");
  autostart->excludes(app.get_option("--place"))->excludes(app.get_option("--events"));
  quit->excludes(app.get_option("--place"))->excludes(autostart)->excludes(focus);
  focus->excludes(app.get_option("--place"))->excludes(autostart);
  // Only for tests: runs the host's timers faster, so a reload date comes round in moments.
  app.add_option("--timer-rate", options.timerRate)->group("")->check(CLI::Range(1.0, 1e7));
  // Only for tests: how much of the events a stalled reader has not taken the host keeps.
  app.add_option("--events-capacity", options.eventsCapacity)->group("");
}

void parse(CLI::App& app, Options& options, const std::vector<std::string>& arguments) {
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  app.parse(reversed);
  options.focus = app.get_option("--focus")->count() > 0;
  // `--focus` alone gives the option an empty value: the first widget.
  if (options.focusKind && options.focusKind->empty()) options.focusKind.reset();
}

// A command line handed over by a second start, in the running host.
Answer handOver(const std::vector<std::string>& arguments, const Catalogue& catalogue,
                DesktopHost& host) {
  CLI::App app;
  Options options;
  describe(app, options);
  try {
    parse(app, options, arguments);
    std::vector<Placement> placements;
    for (const auto& text : options.places) placements.push_back(parsePlacement(text, catalogue));
    if (options.quit) {
      // From the main loop, once this answer is on its way.
      g_idle_add(
          [](gpointer running) -> gboolean {
            static_cast<DesktopHost*>(running)->quit();
            return G_SOURCE_REMOVE;
          },
          &host);
      return {};
    }
    if (options.focus) {
      host.focus(options.focusKind ? std::optional(catalogue.widget(*options.focusKind).kind())
                                   : std::nullopt);
      return {};
    }
    if (!placements.empty()) {
      host.add(placements);
      return {};
    }
    Answer answer;
    if (options.events) {
      answer.err =
          "tarnix-widgets: --events: the running host writes its events where it was "
          "started\n";
    }
    answer.out = "The Tarnix widgets are already on the desktop of this session.\n";
    return answer;
  } catch (const CLI::ParseError& error) {
    return {"", std::string("tarnix-widgets: ") + error.what() + "\n", 2};
  } catch (const UsageError& error) {
    return {"", "tarnix-widgets: " + error.message + "\n", 2};
  }
}

// The placements of this run: the command line's, else the saved ones, else the defaults.
std::vector<Placement> chosenPlacements(std::vector<Placement> placements, LoadedPlacements loaded,
                                        const Catalogue& catalogue, std::ostream& err) {
  if (!placements.empty()) return placements;
  if (loaded.error) {
    err << "tarnix-widgets: ignoring the saved placements: " << *loaded.error << std::endl;
  }
  for (const auto& dropped : loaded.dropped) {
    err << "tarnix-widgets: ignoring a saved placement: " << dropped << std::endl;
  }
  if (!loaded.placements.empty()) return std::move(loaded.placements);
  return defaultPlacements(catalogue);
}

// `tarnix-widgets` itself, wherever the install put this program: the command the autostart
// entry runs.
std::string headlessCommand() {
  const auto command = headlessExecutable();
  return command ? command->string() : "tarnix-widgets";
}

// What GTK reads from the environment as it opens the display and makes its settings. The host
// draws with cairo alone, but GTK would load the system's GL to choose visuals (megabytes, and
// time at start), and parse the user's theme before the first window (see start_theme.hpp). Set
// before any other thread of the host starts, since changing the environment while another
// thread reads it is a race, and given back once the start's threads are done, so that the
// applications the host launches get the caller's own values.
class StartEnvironment {
 public:
  StartEnvironment() {
    for (auto& [name, value, caller] : variables_) {
      if (const char* given = std::getenv(name)) caller = given;
      setenv(name, value, 1);
    }
  }
  ~StartEnvironment() { restore(); }
  StartEnvironment(const StartEnvironment&) = delete;
  StartEnvironment& operator=(const StartEnvironment&) = delete;

  void restore() {
    if (restored_) return;
    restored_ = true;
    for (const auto& [name, value, caller] : variables_) {
      if (caller) {
        setenv(name, caller->c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
  }

 private:
  struct Variable {
    const char* name;
    const char* value;
    std::optional<std::string> caller;
  };
  Variable variables_[2] = {{"GDK_GL", "disable", std::nullopt},
                            {"GTK_THEME", startThemeName(), std::nullopt}};
  bool restored_ = false;
};

}  // namespace

int run(const platform::widgetkit::HostBundle& bundle, const std::vector<std::string>& arguments,
        std::ostream& out, std::ostream& err) {
  CLI::App app{
      "tarnix-widgets desktop: the widgets on the desktop, one window per placed widget, redrawn "
      "at each reload date and as soon as the document changes; a tap opens its URL in the "
      "Tarnix application",
      "tarnix-widgets desktop"};
  Options options;
  describe(app, options);
  try {
    parse(app, options, arguments);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return 0;
  } catch (const CLI::ParseError& error) {
    err << "tarnix-widgets: " << error.what() << "\n";
    return 2;
  }
  if (options.containers) {
    platform::foundation::FileManager::setDefaultContainersRoot(*options.containers);
  }
  setUpLocalization();

  try {
    const Catalogue catalogue(bundle);
    if (options.autostart) {
      if (auto error =
              setAutostart(*options.autostart == "on", headlessCommand(), options.containers)) {
        err << "tarnix-widgets: " << *error << "\n";
        return 2;
      }
      return 0;
    }
    std::vector<Placement> requested;
    for (const auto& text : options.places) requested.push_back(parsePlacement(text, catalogue));
    if (options.focusKind) catalogue.widget(*options.focusKind);  // a usage error here already
    // Before the first thread; the start's threads are done before it is given back.
    StartEnvironment environment;
    // A start that may become the host reads the font configuration meanwhile.
    std::optional<PreparedStart> start;
    if (!options.quit && !options.focus) start.emplace();
    const auto instance = HostInstance::claim();
    if (instance->running()) return instance->forward(arguments);
    if (options.quit || options.focus) {
      err << "tarnix-widgets: no desktop host is running in this session\n";
      return 1;
    }
    const auto settings = settingsPath();
    // Read once, before a blocking open could hold the host: the lock setting counts on every
    // run, the placements only where the command line gives none.
    auto saved = loadPlacements(settings, catalogue);
    const bool lockPositions = saved.lockPositions;
    const auto placements =
        chosenPlacements(std::move(requested), std::move(saved), catalogue, err);
    // Watched before its first read, which the start's worker makes.
    auto documentChanges = watchDocument(catalogue);

    // The first timelines and layouts are made while GTK opens the display and makes the first
    // window: with the user's theme left for later, those take less than the fonts do.
    start->begin(catalogue, placements);

    // The surface is chosen from what the session offers, and GTK then opens the display that
    // surface needs (Xwayland's in a session whose compositor has no layer-shell).
    const auto choice = chooseSurfaceKind(probeSession());
    if (choice) gdk_set_allowed_backends(gdkBackendFor(choice->kind));
    // The host keeps its own locale settings: numbers and JSON stay the same in every locale.
    gtk_disable_setlocale();
    if (!gtk_init_check(nullptr, nullptr)) {
      err << "tarnix-widgets: cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?)\n";
      return 2;
    }
    if (choice && choice->notice) err << *choice->notice << std::endl;
    useStartTheme();
    GdkDisplay* display = gdk_display_get_default();
    const auto surface = makeSurface(choice ? choice->kind : SurfaceKind::plain, display);
    surface->watchConnection(display, [] {
      std::fputs("tarnix-widgets: lost the connection to the display\n", stderr);
      std::_Exit(2);
    });
    const EventLog events(options.events, options.eventsCapacity);
    const Launcher launcher(TARNIX_APP_DESKTOP_ID, events, err);
    DesktopHost host(catalogue, std::move(documentChanges), *start, display, *surface, events,
                     launcher, DesktopSettings{settings, options.timerRate, lockPositions}, err);
    host.place(placements);
    // Later widgets, and those of later starts, ask for their own.
    start->discard();
    environment.restore();
    instance->serve([&catalogue, &host](const std::vector<std::string>& handed) {
      return handOver(handed, catalogue, host);
    });
    host.run();
    return 0;
  } catch (const UsageError& error) {
    err << "tarnix-widgets: " << error.message << "\n";
    return 2;
  }
}

void serveBundle(const platform::widgetkit::HostBundle& bundle) {
  const int status = run(bundle, commandArguments(), std::cout, std::cerr);
  std::cout.flush();
  std::cerr.flush();
  std::exit(status);
}

}  // namespace host::desktop
