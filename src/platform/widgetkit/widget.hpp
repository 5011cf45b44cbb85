// The widget contracts the host reads: a widget's static configuration (kind, gallery texts,
// families, provider and content function), widgets and the bundle that lists them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/data.hpp"
#include "platform/foundation/date.hpp"
#include "platform/foundation/url.hpp"
#include "platform/ui/view.hpp"
#include "platform/widgetkit/timeline.hpp"
#include "platform/widgetkit/widget_family.hpp"

namespace platform::widgetkit {

/// A timeline entry as the host holds it once the configuration has answered: the date it
/// applies from, its archived form (JSON object members, for the host's records) and the
/// content view the widget's content function built from it. The archive is encoded only when
/// a host asks for it: one that only draws never pays for encoding the whole entry.
struct HostEntry {
  foundation::Date date;
  std::function<std::string()> archive;
  ui::AnyView content;
};

struct HostTimeline {
  std::vector<HostEntry> entries;
  TimelineReloadPolicy policy;
};

/// What a widget's body answers. Made by `StaticConfiguration`; the modifiers give a copy with
/// one more fact set, as the platform's configuration modifiers do.
class WidgetConfiguration {
 public:
  const std::string& kind() const { return state_->kind; }
  const ui::LocalizedStringKey& displayName() const { return state_->displayName; }
  const ui::LocalizedStringKey& descriptionText() const { return state_->description; }
  const std::vector<WidgetFamily>& families() const { return state_->families; }

  WidgetConfiguration configurationDisplayName(ui::LocalizedStringKey name) const;
  WidgetConfiguration description(ui::LocalizedStringKey text) const;
  WidgetConfiguration supportedFamilies(std::vector<WidgetFamily> families) const;

  /// The host's three requests, answered through the configuration's provider and content.
  HostEntry placeholder(const TimelineProviderContext& context) const;
  void getSnapshot(const TimelineProviderContext& context,
                   const std::function<void(HostEntry)>& completion) const;
  void getTimeline(const TimelineProviderContext& context,
                   const std::function<void(HostTimeline)>& completion) const;

  template <class Provider, class Content>
  friend WidgetConfiguration StaticConfiguration(std::string kind, Provider provider,
                                                 Content content);

 private:
  struct State {
    std::string kind;
    ui::LocalizedStringKey displayName{""};
    ui::LocalizedStringKey description{""};
    std::vector<WidgetFamily> families{WidgetFamily::systemSmall, WidgetFamily::systemMedium,
                                       WidgetFamily::systemLarge};
    std::function<HostEntry(const TimelineProviderContext&)> placeholder;
    std::function<void(const TimelineProviderContext&, const std::function<void(HostEntry)>&)>
        snapshot;
    std::function<void(const TimelineProviderContext&, const std::function<void(HostTimeline)>&)>
        timeline;
  };
  explicit WidgetConfiguration(std::shared_ptr<const State> state) : state_(std::move(state)) {}
  WidgetConfiguration with(const std::function<void(State&)>& change) const;
  std::shared_ptr<const State> state_;
};

/// The archived form of an entry the host keeps: an entry type provides
/// `std::string timelineEntryArchive(const Entry&)` (found by argument-dependent lookup),
/// answering JSON object members such as `"snapshot":{…}`.
template <class Provider, class Content>
WidgetConfiguration StaticConfiguration(std::string kind, Provider provider, Content content) {
  using Entry = typename Provider::Entry;
  auto shared = std::make_shared<const Provider>(std::move(provider));
  auto toHost = [content = std::move(content)](const Entry& entry) {
    return HostEntry{entry.date(), [entry] { return timelineEntryArchive(entry); },
                     ui::AnyView(content(entry))};
  };
  WidgetConfiguration::State state;
  state.kind = std::move(kind);
  state.placeholder = [shared, toHost](const TimelineProviderContext& context) {
    return toHost(shared->placeholder(context));
  };
  state.snapshot = [shared, toHost](const TimelineProviderContext& context,
                                    const std::function<void(HostEntry)>& completion) {
    shared->getSnapshot(context, [&](const Entry& entry) { completion(toHost(entry)); });
  };
  state.timeline = [shared, toHost](const TimelineProviderContext& context,
                                    const std::function<void(HostTimeline)>& completion) {
    shared->getTimeline(context, [&](const Timeline<Entry>& timeline) {
      HostTimeline host{{}, timeline.policy()};
      for (const auto& entry : timeline.entries()) host.entries.push_back(toHost(entry));
      completion(std::move(host));
    });
  };
  return WidgetConfiguration(std::make_shared<const WidgetConfiguration::State>(std::move(state)));
}

/// A widget as the bundle lists it: its body is its configuration.
class AnyWidget {
 public:
  template <class W>
  AnyWidget(W widget)  // NOLINT: any widget converts, as in the bundle's builder
      : body_([widget = std::move(widget)] { return widget.body(); }) {}
  WidgetConfiguration body() const { return body_(); }

 private:
  std::function<WidgetConfiguration()> body_;
};

/// What the extension answers of a document that a writer hands the host to check: accepted,
/// with the document as the writer's side encodes it, or rejected, saying where and why.
struct DocumentVerdict {
  bool accepted = false;
  std::string text;  ///< the encoded document, or "<JSON path>: <reason>"
};

/// The document services an extension may offer beside its widgets: where its shared document
/// lives (so that the host can watch it, as the host application asks the platform to reload
/// when it writes), and the check that tells the document's writer whether it is accepted.
struct DocumentServices {
  std::function<std::optional<foundation::URL>()> location;
  std::function<DocumentVerdict(const foundation::Data& bytes)> check;
};

/// The bundle as the host's bundle service receives it.
struct HostBundle {
  std::function<std::vector<AnyWidget>()> body;
  DocumentServices document = {};
};

/// The host framework's bundle service: it drives the bundle and ends the process itself, so
/// on the platform it does not return.
using BundleService = void (*)(const HostBundle& bundle);
void setBundleService(BundleService service);
void runBundleService(const HostBundle& bundle);

/// The widget-bundle contract: `struct MyBundle : WidgetBundle<MyBundle> { std::vector<AnyWidget>
/// body() const; }`. Its static `main()` hands the bundle to the host's bundle service.
template <class Bundle>
struct WidgetBundle {
  static void main() {
    HostBundle bundle{[] { return Bundle{}.body(); }};
    if constexpr (requires { Bundle::documentServices(); }) {
      bundle.document = Bundle::documentServices();
    }
    runBundleService(bundle);
  }
};

}  // namespace platform::widgetkit
