// The empty-state message: the caller's line as given, the hint under it, and where each comes
// from.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "fixtures.hpp"
#include "views/empty_widget_message.hpp"

namespace tarnix {
namespace {

using namespace fixtures;
using namespace platform::ui;

constexpr const char* hint = "Open Tarnix to update this widget.";

TEST(EmptyWidgetMessage, CallersLineAndHintWithTheirFontsStylesAndSpacing) {
  // A caller's line that reads like a key, or is empty, is shown exactly as given.
  for (const std::string text : {"No active agents", "", hint, "%lld"}) {
    for (const auto family : allFamilies) {
      SCOPED_TRACE(familyLabel(family) + " '" + text + "'");
      const auto layout = layOut(EmptyWidgetMessage(text), family);
      const auto texts = contentTexts(layout);
      ASSERT_EQ(texts.size(), 2u);
      EXPECT_EQ(*texts[0].text, text);
      EXPECT_EQ(texts[0].font, Font::system(13, Font::Weight::medium));
      EXPECT_EQ(texts[0].style, ShapeStyle(HierarchicalShapeStyle::primary));
      EXPECT_EQ(*texts[1].text, hint);
      EXPECT_EQ(texts[1].font, Font::system(10, Font::Weight::regular));
      EXPECT_EQ(texts[1].style, ShapeStyle(HierarchicalShapeStyle::secondary));
      EXPECT_LE(texts[1].lines.size(), 2u);
      EXPECT_DOUBLE_EQ(texts[0].frame.x, 14);
      EXPECT_DOUBLE_EQ(texts[1].frame.x, 14);
      EXPECT_NEAR(texts[1].frame.y, bottomOf(texts[0].frame) + 6, 0.01);
    }
  }
}

TEST(EmptyWidgetMessage, LongCallersLineIsNotCut) {
  const std::string text =
      "Nothing is running right now, and nothing has been queued for later today";
  const auto texts = contentTexts(layOut(EmptyWidgetMessage(text), WidgetFamily::systemSmall));
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_GT(texts[0].lines.size(), 2u);
  EXPECT_FALSE(texts[0].truncated);
}

// Only the hint follows the user's language: the caller's line stays as given even when it is
// itself a key of the catalogue. The German catalogue is compiled from its source here, so the
// test does not depend on which targets were built before it.
TEST(EmptyWidgetMessage, OnlyTheHintIsTranslated) {
  const auto locale = std::filesystem::temp_directory_path() /
                      ("tarnix-views-locale-" + std::to_string(::getpid()));
  std::filesystem::create_directories(locale / "de/LC_MESSAGES");
  const std::string compile = "msgfmt --check -o '" +
                              (locale / "de/LC_MESSAGES/tarnix-widgets.mo").string() + "' '" +
                              TARNIX_SOURCE_DIR + "/po/de.po'";
  ASSERT_EQ(std::system(compile.c_str()), 0) << compile;
  setenv("LANGUAGE", "de", 1);
  std::setlocale(LC_ALL, "C.UTF-8");
  setLocalizationCatalogue("tarnix-widgets", locale.string());
  const auto texts =
      contentTexts(layOut(EmptyWidgetMessage("Tarnix Agents"), WidgetFamily::systemMedium));
  unsetenv("LANGUAGE");
  std::setlocale(LC_ALL, "C");
  std::filesystem::remove_all(locale);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(*texts[0].text, "Tarnix Agents");
  EXPECT_EQ(*texts[1].text, "Öffne Tarnix, um dieses Widget zu aktualisieren.");
}

}  // namespace
}  // namespace tarnix
