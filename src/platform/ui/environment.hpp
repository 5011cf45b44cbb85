// The environment a view's body is resolved in: values set by the host (the colour scheme,
// the widget family) and by modifiers on the way down the tree.
#pragma once

#include <any>
#include <map>
#include <memory>
#include <typeindex>

namespace platform::ui {

enum class ColorScheme { dark, light };

/// Environment values are keyed by a type: `struct MyKey { using Value = ...; static Value
/// defaultValue(); };`. The toolkit knows its own keys; other layers (the widget host) add theirs.
class EnvironmentValues {
 public:
  ColorScheme colorScheme() const { return colorScheme_; }
  EnvironmentValues withColorScheme(ColorScheme scheme) const {
    EnvironmentValues copy = *this;
    copy.colorScheme_ = scheme;
    return copy;
  }

  template <class Key>
  typename Key::Value get() const {
    auto found = custom_.find(std::type_index(typeid(Key)));
    if (found == custom_.end()) return Key::defaultValue();
    return std::any_cast<typename Key::Value>(found->second);
  }

  template <class Key>
  EnvironmentValues with(typename Key::Value value) const {
    EnvironmentValues copy = *this;
    copy.custom_.insert_or_assign(std::type_index(typeid(Key)), std::any(std::move(value)));
    return copy;
  }

 private:
  ColorScheme colorScheme_ = ColorScheme::dark;
  std::map<std::type_index, std::any> custom_;
};

}  // namespace platform::ui
