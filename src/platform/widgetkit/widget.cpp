// Widget configurations and the hand-over of the bundle to the host's bundle service.
#include "platform/widgetkit/widget.hpp"

#include <atomic>
#include <cstdlib>

#include "platform/widgetkit/extension_main.hpp"

namespace platform::widgetkit {

// Copies the shared state, applies the change to the copy and wraps the copy in a new
// configuration. Because `state_` points to const state, the receiver and every configuration
// sharing its state stay unchanged.
WidgetConfiguration WidgetConfiguration::with(const std::function<void(State&)>& change) const {
  auto copy = std::make_shared<State>(*state_);
  change(*copy);
  return WidgetConfiguration(std::move(copy));
}

WidgetConfiguration WidgetConfiguration::configurationDisplayName(
    ui::LocalizedStringKey name) const {
  // Capturing `name` by reference and moving it is sound because `with` runs the change before it
  // returns.
  return with([&](State& state) { state.displayName = std::move(name); });
}

WidgetConfiguration WidgetConfiguration::description(ui::LocalizedStringKey text) const {
  return with([&](State& state) { state.description = std::move(text); });
}

WidgetConfiguration WidgetConfiguration::supportedFamilies(
    std::vector<WidgetFamily> families) const {
  return with([&](State& state) { state.families = std::move(families); });
}

HostEntry WidgetConfiguration::placeholder(const TimelineProviderContext& context) const {
  // Forwards to the function `StaticConfiguration` stored, which builds the provider's entry and
  // converts it to a host entry.
  return state_->placeholder(context);
}

void WidgetConfiguration::getSnapshot(const TimelineProviderContext& context,
                                      const std::function<void(HostEntry)>& completion) const {
  state_->snapshot(context, completion);
}

void WidgetConfiguration::getTimeline(const TimelineProviderContext& context,
                                      const std::function<void(HostTimeline)>& completion) const {
  state_->timeline(context, completion);
}

namespace {
// Null until `setBundleService` stores a service.
std::atomic<BundleService> bundleService{nullptr};
}

void setBundleService(BundleService service) {
  bundleService.store(service);
}

void runBundleService(const HostBundle& bundle) {
  // The pointer is loaded once, so the null check and the call use the same value even if another
  // thread stores meanwhile. With no service stored, nothing happens and the call returns.
  if (auto service = bundleService.load()) service(bundle);
}

}  // namespace platform::widgetkit
