// The commands of `tarnix-widgets`, each answering its exit status.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "host/catalogue.hpp"

namespace host {

struct CheckOptions {
  std::optional<std::string> file;  ///< a path, "-" for standard input, none for the container
};
int runCheck(const Catalogue& catalogue, const CheckOptions& options, std::ostream& out,
             std::ostream& err);

enum class Request { placeholder, snapshot, timeline };
struct TimelineOptions {
  std::optional<std::string> kind;
  Request request = Request::timeline;
};
int runTimeline(const Catalogue& catalogue, const TimelineOptions& options, std::ostream& out);

struct RenderOptions {
  std::optional<std::string> kind;
  std::optional<std::string> family;
  std::string outDirectory = "out";
  double scale = 2;
  std::string appearance = "dark";
  std::string format = "png";
};
int runRender(const Catalogue& catalogue, const RenderOptions& options, std::ostream& out);

struct LayoutOptions {
  std::string kind;
  std::string family;
};
int runLayout(const Catalogue& catalogue, const LayoutOptions& options, std::ostream& out);

struct TapOptions {
  std::string kind;
  std::string family;
  std::string at;  ///< "X,Y" in points
};
int runTap(const Catalogue& catalogue, const TapOptions& options, std::ostream& out);

struct GalleryOptions {
  std::optional<std::string> outDirectory;
};
int runGallery(const Catalogue& catalogue, const GalleryOptions& options, std::ostream& out);

struct WatchOptions {
  std::string outDirectory = "out";
  std::optional<std::int64_t> maxReloads;
  /// How fast the host's waits run against the real clock; above 1 only in tests, so a
  /// timeline's reload date comes round in moments.
  double clockRate = 1;
};
int runWatch(const Catalogue& catalogue, const WatchOptions& options, std::ostream& out,
             std::ostream& err);

}  // namespace host
