// The command line of the headless widget host: one subcommand per thing a user asks of it.
#include "host/host.hpp"

#include <malloc.h>

#include <unistd.h>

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

#include "host/commands.hpp"
#include "platform/foundation/file_manager.hpp"
#include "platform/ui/view.hpp"
#include "platform/widgetkit/extension_main.hpp"

namespace host {

namespace {

// The host's translation catalogues: installed beside the command under the prefix, or, for a
// command run from its build tree, the ones the build compiled.
std::string localeDirectory() {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const auto installed = exe.parent_path() / TARNIX_INSTALL_LOCALEDIR_RELATIVE;
    if (std::filesystem::is_directory(installed, error)) return installed.lexically_normal();
  }
  return TARNIX_BUILD_LOCALEDIR;
}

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

// Runs the desktop host, its own executable beside this one, with the command line's
// arguments after `desktop` (and the containers root); answers only when it cannot be run.
int execDesktop(const std::vector<std::string>& arguments, std::ostream& err) {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  const auto desktop = (exe.parent_path() / "tarnix-widgets-desktop").string();
  std::vector<char*> argv{const_cast<char*>(desktop.c_str())};
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::cout.flush();
  if (!error) ::execv(desktop.c_str(), argv.data());
  err << "tarnix-widgets: cannot run " << desktop << ": " << std::strerror(errno) << "\n";
  return 2;
}

}  // namespace

void setUpLocalization() {
  std::setlocale(LC_ALL, "");
  // Numbers and JSON are written the same whatever the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  platform::ui::setLocalizationCatalogue("tarnix-widgets", localeDirectory());
}

int run(const platform::widgetkit::HostBundle& bundle, const std::vector<std::string>& arguments,
        std::ostream& out, std::ostream& err) {
  CLI::App app{"tarnix-widgets: the headless widget host of the Tarnix widgets", "tarnix-widgets"};
  app.require_subcommand(1);
  app.fallthrough();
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

  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    const auto parsed = app.get_subcommands();
    out << (parsed.empty() ? app.help() : parsed.back()->help());
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    out << app.help("", CLI::AppFormatMode::All);
    return 0;
  } catch (const CLI::ParseError& error) {
    err << "tarnix-widgets: " << error.what() << "\n";
    return 2;
  }

  if (desktopCommand->parsed()) {
    if (containersOption->count() > 0 && containers.empty()) {
      err << "tarnix-widgets: --containers takes a directory, not \"\"\n";
      return 2;
    }
    auto forwarded = desktopCommand->remaining();
    if (!containers.empty()) forwarded.insert(forwarded.begin(), {"--containers", containers});
    return execDesktop(forwarded, err);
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
