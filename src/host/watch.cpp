// `watch`: the host loop. Every widget is drawn at start; a widget's provider is asked again
// when its timeline's reload date passes, and every widget's as soon as the document in the
// group container changes, which is how the host application asks the host to reload here.
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ostream>

#include "host/commands.hpp"
#include "host/document_watch.hpp"
#include "platform/ui/render.hpp"

namespace host {

using platform::foundation::Date;
using platform::widgetkit::WidgetConfiguration;

namespace {

/// The host's clock: the real one, or one running `rate` times as fast from the start.
class HostClock {
 public:
  explicit HostClock(double rate) : rate_(rate), start_(std::chrono::system_clock::now()) {}
  Date now() const {
    const auto real = std::chrono::system_clock::now();
    const auto elapsed = std::chrono::duration<double>(real - start_).count();
    return Date(std::chrono::time_point_cast<Date::TimePoint::duration>(start_))
        .addingTimeInterval(elapsed * rate_);
  }
  /// Real milliseconds until the host's clock shows `date`.
  int millisecondsUntil(const Date& date) const {
    const double seconds = date.timeIntervalSince(now()) / rate_;
    if (seconds <= 0) return 0;
    return static_cast<int>(std::min(std::ceil(seconds * 1000.0), 60'000.0));
  }

 private:
  double rate_;
  std::chrono::system_clock::time_point start_;
};

struct FileDescriptor {
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

struct Watched {
  const WidgetConfiguration* widget;
  std::optional<Date> reloadAt;
};

class Watcher {
 public:
  Watcher(const Catalogue& catalogue, const WatchOptions& options, std::ostream& out)
      : catalogue_(catalogue), options_(options), out_(out), clock_(options.clockRate) {
    for (const auto& widget : catalogue.widgets()) widgets_.push_back({&widget, std::nullopt});
  }

  int run(std::ostream& err) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    FileDescriptor signalFd{::signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK)};
    const auto& location = catalogue_.document().location;
    const auto document = location ? location() : std::nullopt;
    DocumentWatch watch(document && document->path() ? *document->path() : std::string());
    if (signalFd.fd < 0 || watch.fd() < 0) {
      err << "tarnix-widgets: cannot watch: " << std::strerror(errno) << "\n";
      return 2;
    }
    makeDirectories(options_.outDirectory);

    for (auto& watched : widgets_) {
      if (signalled(signalFd.fd)) return 0;
      reload(watched, "start");
    }
    ::malloc_trim(0);
    if (done()) return 0;

    for (;;) {
      const Date now = clock_.now();
      for (auto& watched : widgets_) {
        if (watched.reloadAt && *watched.reloadAt <= now) {
          reload(watched, "reload date");
          if (done()) return 0;
        }
      }
      int timeout = -1;
      for (const auto& watched : widgets_) {
        if (!watched.reloadAt) continue;
        const int until = clock_.millisecondsUntil(*watched.reloadAt);
        timeout = timeout < 0 ? until : std::min(timeout, until);
      }
      pollfd fds[2] = {{signalFd.fd, POLLIN, 0}, {watch.fd(), POLLIN, 0}};
      const int ready = ::poll(fds, 2, timeout);
      if (ready < 0 && errno != EINTR) {
        err << "tarnix-widgets: " << std::strerror(errno) << "\n";
        return 2;
      }
      if (fds[0].revents & POLLIN) return 0;
      if ((fds[1].revents & POLLIN) && watch.readEvents()) {
        for (auto& watched : widgets_) {
          // A signal that came during the redraw ends the host before the next widget.
          if (signalled(signalFd.fd)) return 0;
          reload(watched, "document changed");
          if (done()) return 0;
        }
        // What the redraw held (a long document's texts, its images) goes back to the system
        // rather than staying resident until the next change.
        ::malloc_trim(0);
      }
    }
  }

 private:
  static bool signalled(int fd) {
    pollfd pending{fd, POLLIN, 0};
    return ::poll(&pending, 1, 0) > 0 && (pending.revents & POLLIN);
  }

  void reload(Watched& watched, std::string_view reason) {
    const auto& widget = *watched.widget;
    const auto timeline = requestTimeline(widget, widget.families().front());
    const Date now = clock_.now();
    for (const auto family : widget.families()) {
      const auto layout =
          layOut(currentEntry(timeline, now), family, platform::ui::ColorScheme::dark, measurer_);
      platform::ui::RenderOptions drawing;
      drawing.measurer = &measurer_;
      writeFile(options_.outDirectory + "/" + imageFileName(widget, family, "png"),
                platform::ui::renderPNG(layout, drawing));
    }
    watched.reloadAt = timeline.policy.reloadDate();
    if (!watched.reloadAt && timeline.policy.isAtEnd()) {
      // Asked again once the last entry is shown, but never in a tight loop over entries that
      // are already past.
      watched.reloadAt = std::max(timeline.entries.back().date, now.addingTimeInterval(300));
    }
    out_ << widget.kind() << ": " << reason << ", next reload "
         << (watched.reloadAt ? platform::foundation::formatRFC3339(*watched.reloadAt, 3)
                              : std::string("never"))
         << std::endl;
    if (reason != "start") ++reloads_;
  }

  bool done() const { return options_.maxReloads && reloads_ >= *options_.maxReloads; }

  const Catalogue& catalogue_;
  const WatchOptions& options_;
  std::ostream& out_;
  HostClock clock_;
  const platform::ui::SystemTextMeasurer measurer_;
  std::vector<Watched> widgets_;
  std::int64_t reloads_ = 0;
};

}  // namespace

int runWatch(const Catalogue& catalogue, const WatchOptions& options, std::ostream& out,
             std::ostream& err) {
  return Watcher(catalogue, options, out).run(err);
}

}  // namespace host
