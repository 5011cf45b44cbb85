// The command line of the headless widget host: one subcommand per thing a user asks of it.
#include "host/host.hpp"

#include <malloc.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>

#include <CLI/CLI.hpp>

#include "host/command_word.hpp"
#include "host/commands.hpp"
#include "host/install_layout.hpp"
#include "platform/foundation/file_manager.hpp"
#include "platform/ui/view.hpp"
#include "platform/widgetkit/extension_main.hpp"

namespace host {

namespace {

// A number in [min, max]. CLI11's own range check lets "nan" through, since every comparison
// with it is false, and a NaN scale or clock rate makes no picture anyone can use.
CLI::Validator finiteRange(double min, double max) {
  return CLI::Validator(
      [min, max](std::string& text) -> std::string {
        double value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
            value < min || value > max) {
          std::ostringstream message;
          message << "takes a number from " << min << " to " << max << ", not \"" << text << "\"";
          return message.str();
        }
        return {};
      },
      "", "FINITE");
}

// A count as the user wrote it: whole decimal digits that fit a 64-bit counter. CLI11 would
// otherwise take a number too large for it as some other number.
std::optional<std::int64_t> parseCount(const std::string& text, const std::string& option) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 0) {
    throw UsageError{option + " takes a whole number from 0 to 9223372036854775807, not \"" + text +
                     "\""};
  }
  return value;
}

// Hands `desktop` to the `tarnix-widgets` command, the one place that starts the desktop host,
// with the containers root first as that command takes it. Only a run of this program by hand
// comes here: the command itself sends `desktop` straight to the desktop host.
int execCommand(const std::vector<std::string>& arguments, std::ostream& err) {
  const auto found = headlessExecutable();
  if (!found) {
    err << "tarnix-widgets: cannot find tarnix-widgets: /proc/self/exe cannot be read\n";
    return 2;
  }
  const auto command = found->string();
  std::vector<char*> argv{const_cast<char*>(command.c_str())};
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::cout.flush();
  ::execv(command.c_str(), argv.data());
  err << "tarnix-widgets: cannot run " << command << ": " << std::strerror(errno) << "\n";
  return 2;
}

// Where the command line's first word that is not an option stands: the command, if any.
std::optional<std::size_t> commandAt(const std::vector<std::string>& arguments) {
  std::vector<const char*> words;
  words.reserve(arguments.size());
  for (const auto& argument : arguments) words.push_back(argument.c_str());
  const int at = host::commandWord(static_cast<int>(words.size()), words.data());
  return at < 0 ? std::nullopt : std::optional(static_cast<std::size_t>(at));
}

bool isCommand(CLI::App& app, const std::string& word) {
  return !app.get_subcommands([&](const CLI::App* command) { return command->check_name(word); })
              .empty();
}

// A filesystem failure in the user's words: the path, and why it could not be used.
std::string pathProblem(const std::filesystem::filesystem_error& error) {
  const auto& path = error.path1();
  char here[1];
  if (path.is_relative() && ::getcwd(here, sizeof here) == nullptr && errno == ENOENT) {
    return path.string() + ": the working folder no longer exists";
  }
  return (path.empty() ? std::string("a path") : path.string()) + ": " + error.code().message();
}

std::string unknownCommand(const std::string& word) {
  return "tarnix-widgets: \"" + word + "\" is not a command; see tarnix-widgets --help\n";
}

}  // namespace

void setUpLocalization() {
  std::setlocale(LC_ALL, "");
  // Numbers and JSON are written the same whatever the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  // Without its own path the process still runs, in the untranslated texts.
  if (const auto directory = localeDirectory()) {
    platform::ui::setLocalizationCatalogue("tarnix-widgets", directory->string());
  }
}

int run(const platform::widgetkit::HostBundle& bundle, const std::vector<std::string>& arguments,
        std::ostream& out, std::ostream& err) {
  CLI::App app{"tarnix-widgets: the headless widget host of the Tarnix widgets", "tarnix-widgets"};
  app.require_subcommand(1);
  app.fallthrough();
  app.set_version_flag("--version", "tarnix-widgets " TARNIX_VERSION, "Print the version and exit");
  std::string containers;
  auto* containersOption =
      app.add_option("--containers", containers,
                     "The group-containers root (default: $XDG_DATA_HOME/group-containers)");

  CheckOptions check;
  auto* checkCommand = app.add_subcommand(
      "check", "Decode a snapshot document (default: the one in the group container)");
  checkCommand->add_option("file", check.file, "The document to check, or - for standard input");

  TimelineOptions timeline;
  std::string request = "timeline";
  auto* timelineCommand =
      app.add_subcommand("timeline", "Ask a widget's provider, as the host would");
  timelineCommand->add_option("--kind", timeline.kind, "The widget's kind");
  timelineCommand->add_option("--request", request, "placeholder, snapshot or timeline")
      ->check(CLI::IsMember({"placeholder", "snapshot", "timeline"}));

  RenderOptions render;
  auto* renderCommand =
      app.add_subcommand("render", "Draw the current entry of each chosen widget and family");
  renderCommand->add_option("--kind", render.kind, "Only this widget's kind");
  renderCommand->add_option("--family", render.family, "Only this family: small, medium, large");
  renderCommand->add_option("--out", render.outDirectory, "Directory to write into")
      ->capture_default_str();
  renderCommand->add_option("--scale", render.scale, "Pixels per point")
      ->check(finiteRange(0.25, 8.0))
      ->capture_default_str();
  renderCommand->add_option("--appearance", render.appearance, "dark or light")
      ->check(CLI::IsMember({"dark", "light"}))
      ->capture_default_str();
  renderCommand->add_option("--format", render.format, "png or svg")
      ->check(CLI::IsMember({"png", "svg"}))
      ->capture_default_str();

  LayoutOptions layout;
  auto* layoutCommand = app.add_subcommand("layout", "Lay out one widget and print its nodes");
  layoutCommand->add_option("--kind", layout.kind, "The widget's kind")->required();
  layoutCommand->add_option("--family", layout.family, "small, medium or large")->required();

  TapOptions tap;
  auto* tapCommand = app.add_subcommand("tap", "Print the URL a tap at a point opens");
  tapCommand->add_option("--kind", tap.kind, "The widget's kind")->required();
  tapCommand->add_option("--family", tap.family, "small, medium or large")->required();
  tapCommand->add_option("--at", tap.at, "X,Y in points from the top-left corner")->required();

  GalleryOptions gallery;
  auto* galleryCommand = app.add_subcommand("gallery", "The widget gallery");
  galleryCommand->add_option("--out", gallery.outDirectory, "Write DIR/index.html and its images");

  WatchOptions watch;
  auto* watchCommand = app.add_subcommand(
      "watch", "Run like the widget host: reload on each reload date and document change");
  watchCommand->add_option("--out", watch.outDirectory, "Directory to render into")
      ->capture_default_str();
  std::string maxReloads;
  watchCommand->add_option("--max-reloads", maxReloads, "Stop after N reloads following the start");
  // Only for tests: runs the host's waits faster, so a reload date comes round in moments.
  watchCommand->add_option("--clock-rate", watch.clockRate)
      ->group("")
      ->check(finiteRange(1.0, 1e7));

  // The desktop host parses its own options; its help comes from it too.
  auto* desktopCommand = app.add_subcommand(
      "desktop", "The widgets on the desktop, redrawn as the document changes (--help for more)");
  desktopCommand->prefix_command()->fallthrough(false);
  desktopCommand->set_help_flag();

  // `help [COMMAND]` is what many commands answer; an unknown word is named before CLI11 would
  // only say that a subcommand is required.
  auto effective = arguments;
  if (const auto at = commandAt(arguments)) {
    const auto& word = arguments[*at];
    if (word == "help") {
      if (*at + 1 == arguments.size()) {
        out << app.help();
        return 0;
      }
      const auto& topic = arguments[*at + 1];
      if (!isCommand(app, topic)) {
        err << unknownCommand(topic);
        return 2;
      }
      effective = {topic, "--help"};
    } else if (!isCommand(app, word)) {
      err << unknownCommand(word);
      return 2;
    }
  }

  std::vector<std::string> reversed(effective.rbegin(), effective.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForVersion& version) {
    out << version.what() << "\n";
    return 0;
  } catch (const CLI::CallForHelp&) {
    const auto parsed = app.get_subcommands();
    out << (parsed.empty() ? app.help() : parsed.back()->help());
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    out << app.help("", CLI::AppFormatMode::All);
    return 0;
  } catch (const CLI::ParseError& error) {
    if (app.get_subcommands().empty() && dynamic_cast<const CLI::RequiredError*>(&error)) {
      err << "tarnix-widgets: a command is required; see tarnix-widgets --help\n";
    } else {
      err << "tarnix-widgets: " << error.what() << "\n";
    }
    return 2;
  }

  if (desktopCommand->parsed()) {
    if (containersOption->count() > 0 && containers.empty()) {
      err << "tarnix-widgets: --containers takes a directory, not \"\"\n";
      return 2;
    }
    auto forwarded = desktopCommand->remaining();
    forwarded.insert(forwarded.begin(), "desktop");
    if (!containers.empty()) forwarded.insert(forwarded.begin(), {"--containers", containers});
    return execCommand(forwarded, err);
  }
  setUpLocalization();

  try {
    if (containersOption->count() > 0) {
      // An empty root would quietly mean the default one: say so instead.
      if (containers.empty()) throw UsageError{"--containers takes a directory, not \"\""};
      platform::foundation::FileManager::setDefaultContainersRoot(containers);
    }
    if (!maxReloads.empty() || watchCommand->count("--max-reloads") > 0) {
      watch.maxReloads = parseCount(maxReloads, "--max-reloads");
    }
    const Catalogue catalogue(bundle);
    if (checkCommand->parsed()) return runCheck(catalogue, check, out, err);
    if (timelineCommand->parsed()) {
      timeline.request = request == "placeholder" ? Request::placeholder
                         : request == "snapshot"  ? Request::snapshot
                                                  : Request::timeline;
      return runTimeline(catalogue, timeline, out);
    }
    if (renderCommand->parsed()) return runRender(catalogue, render, out);
    if (layoutCommand->parsed()) return runLayout(catalogue, layout, out);
    if (tapCommand->parsed()) return runTap(catalogue, tap, out);
    if (galleryCommand->parsed()) return runGallery(catalogue, gallery, out);
    if (watchCommand->parsed()) return runWatch(catalogue, watch, out, err);
  } catch (const UsageError& error) {
    err << "tarnix-widgets: " << error.message << "\n";
    return 2;
  } catch (const std::filesystem::filesystem_error& error) {
    // A path the command could not resolve or write, such as one relative to a working folder
    // that was deleted: the user's input, named, not an abort.
    err << "tarnix-widgets: " << pathProblem(error) << "\n";
    return 2;
  }
  return 2;
}

std::vector<std::string> commandArguments() {
  const auto& arguments = platform::widgetkit::extensionArguments();
  return {arguments.empty() ? arguments.begin() : arguments.begin() + 1, arguments.end()};
}

void serveBundle(const platform::widgetkit::HostBundle& bundle) {
  // The host draws widget after widget into images of the same few sizes. Freed images stay in
  // the heap for the next one instead of going back to the kernel, which would fault every page
  // of the next image in afresh.
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
  const int status = run(bundle, commandArguments(), std::cout, std::cerr);
  std::cout.flush();
  std::cerr.flush();
  // The platform's host ends the extension's process itself; the bundle service does not
  // return to the module.
  std::exit(status);
}

}  // namespace host
