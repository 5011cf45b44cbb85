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
#include "host/host_clock.hpp"
#include "platform/ui/render.hpp"

namespace host {

using platform::foundation::Date;
using platform::widgetkit::WidgetConfiguration;

namespace {

struct FileDescriptor {
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

struct Watched {
  const WidgetConfiguration* widget;
  /// When the widget's provider is asked again: its timeline's reload date, or sooner when the
  /// host's waits run fast.
  std::optional<Date> dueAt;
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
        if (watched.dueAt && *watched.dueAt <= now) {
          reload(watched, "reload date");
          if (done()) return 0;
        }
      }
      int timeout = -1;
      for (const auto& watched : widgets_) {
        if (!watched.dueAt) continue;
        // At most a minute at a time: a clock set forward, or a machine waking from sleep, is
        // noticed within it.
        const double until = std::clamp(
            std::ceil(watched.dueAt->timeIntervalSince(clock_.now()) * 1000.0), 0.0, 60'000.0);
        timeout =
            timeout < 0 ? static_cast<int>(until) : std::min(timeout, static_cast<int>(until));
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
    const std::optional<Date> reloadAt = nextReloadDate(timeline, now);
    watched.dueAt.reset();
    if (reloadAt) {
      watched.dueAt = now.addingTimeInterval(clock_.millisecondsUntil(*reloadAt) / 1000.0);
    }
    out_ << widget.kind() << ": " << reason << ", next reload "
         << (reloadAt ? platform::foundation::formatRFC3339(*reloadAt, 3) : std::string("never"))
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
