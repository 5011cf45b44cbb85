// The yardstick for the host's whole-process render time: a straightforward cairo + pango
// program that draws the nine widgets of the bundled example the obvious way (a fresh pango
// layout per text, cairo's own PNG writer) and writes them to a directory.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// One row of a list widget: a title line, an optional caption and a status colour.
struct Row {
  std::string title;
  std::string caption;
  double red, green, blue;  // the status dot; negative for none
};

// The widget reads the first `rows` entries by index, so no family may ask for more than five
// rows.
const std::vector<Row> kAgents = {
    {"Refactor billing export", "Step 4 of 7: updating CSV writer tests", 0.39, 0.82, 1.0},
    {"Summarise this week's customer interviews and draft the findings memo",
     "Draft ready: 2,140 words, 6 themes, 14 quotes. Waiting for your sign-off.", 1.0, 0.27, 0.23},
    {"Clean up Downloads folder", "Moved 312 files, freed 4.8 GB", 0.19, 0.82, 0.35},
    {"Book flights for the Lisbon offsite", "Two options found under budget", 1.0, 0.84, 0.04},
    {"Nightly backup verification", "", 1.0, 0.84, 0.04},
};
// Every item has a negative red, so attention rows are drawn without a dot and their titles start
// at x 14.
const std::vector<Row> kItems = {
    {"Quarterly report agent failed", "The spreadsheet could not be opened: file is locked.", -1, 0,
     0},
    {"Screen Recording permission needed", "Open System Settings to let Tarnix read the window.",
     -1, 0, 0},
    {"GitHub token expired", "", -1, 0, 0},
    {"Voice session flagged for review", "You marked 02:03 in this morning's dictation.", -1, 0, 0},
    {"Calendar data is 3 hours old", "Calendar sync last succeeded at 23:40.", -1, 0, 0},
};

// Each call builds and frees its own layout. width sets the wrap width in Pango units. When lines
// is above zero, the negative height caps the text at that many lines and ellipsizes the end; when
// lines is zero, the text wraps without a limit. The pixel height, measured before drawing, is
// returned so the caller can advance y.
double text(cairo_t* cr, const std::string& s, const char* font, double x, double y, double width,
            int lines, double alpha) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* description = pango_font_description_from_string(font);
  pango_layout_set_font_description(layout, description);
  pango_layout_set_text(layout, s.c_str(), -1);
  pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  if (lines > 0) {
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_height(layout, -lines);
  }
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  cairo_set_source_rgba(cr, 1, 1, 1, alpha);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(description);
  g_object_unref(layout);
  return h;
}

void dot(cairo_t* cr, double x, double y, double r, double g, double b) {
  cairo_set_source_rgb(cr, r, g, b);
  // The dot is 7 units wide, with (x, y) as its top-left corner rather than its centre.
  cairo_arc(cr, x + 3.5, y + 3.5, 3.5, 0, 2 * M_PI);
  cairo_fill(cr);
}

void widget(const std::string& path, double width, double height, const char* title, int kind,
            int rows) {
  // The surface is twice the widget size, and cairo_scale lets all drawing below use widget units.
  // A 364×170 widget becomes a 728×340 PNG.
  const double scale = 2;
  cairo_surface_t* surface = cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, static_cast<int>(width * scale), static_cast<int>(height * scale));
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  const double radius = 22;
  cairo_new_sub_path(cr);
  cairo_arc(cr, width - radius, radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, width - radius, height - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, radius, height - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, radius, radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  // Clipping to the rounded rectangle of radius 22 lets cairo_paint fill only the inside, so the
  // corners keep the surface's initial transparency.
  cairo_clip(cr);
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, width, height);
  cairo_pattern_add_color_stop_rgb(gradient, 0, 0.06, 0.07, 0.07);
  cairo_pattern_add_color_stop_rgb(gradient, 1, 0.09, 0.11, 0.12);
  cairo_set_source(cr, gradient);
  cairo_paint(cr);
  cairo_pattern_destroy(gradient);

  double y = 14;
  // The title starts at y 14, and the rows begin 10 below its measured height.
  y += text(cr, title, "Inter Semi-Bold 13px", 14, y, width - 28, 0, 1) + 10;
  dot(cr, width - 21, 20, 0.19, 0.82, 0.35);
  if (kind == 1) {
    const char* labels[] = {"Agent tasks", "Completed", "Voice", "Needs review"};
    const char* numbers[] = {"11", "6", "23", "5"};
    // With three rows the stats form one column, 32 apart. Otherwise they form a 2×2 grid, with
    // rows 52 apart and the second column at 14 + (width − 28)/2; at width 364 that is x 182.
    for (int i = 0; i < (rows == 3 ? 3 : 4); ++i) {
      const double x = 14 + (rows == 3 ? 0 : (i % 2) * (width - 28) / 2);
      const double top = rows == 3 ? y + i * 32 : y + (i / 2) * 52;
      const double h = text(cr, numbers[i], "Inter Bold 22px", x, top, 100, 0, 1);
      text(cr, labels[i], "Inter Medium 10px", x, top + h + 3, 100, 1, 0.6);
    }
  } else {
    const auto& list = kind == 0 ? kAgents : kItems;
    for (int i = 0; i < rows; ++i) {
      const Row& row = list[static_cast<std::size_t>(i)];
      double x = 14;
      // A dot shifts the title 13 to the right and narrows its wrap width by the same amount.
      if (row.red >= 0) {
        dot(cr, 14, y + 4, row.red, row.green, row.blue);
        x += 13;
      }
      y += text(cr, row.title, "Inter Semi-Bold 12px", x, y, width - 14 - x, 1, 1);
      // Captions appear only in widgets wider than 200, so the 170-wide small family shows titles
      // alone. A caption is held to two lines.
      if (width > 200 && !row.caption.empty()) {
        y += 3 + text(cr, row.caption, "Inter 10px", 14, y + 3, width - 28, 2, 0.6);
      }
      y += 8;
    }
  }
  // The context is destroyed before the PNG is written so that all drawing has reached the
  // surface.
  cairo_destroy(cr);
  cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
}

}  // namespace

int main(int argc, char** argv) {
  // The output directory defaults to "out" and is not created here.
  const std::string out = argc > 1 ? argv[1] : "out";
  struct Family {
    const char* name;
    double width, height;
    int agents, items;
  };
  // Each family gives its size and the number of agent and attention rows. The Today widget gets
  // three stats when the width is under 200 and four otherwise.
  const Family families[] = {
      {"small", 170, 170, 2, 3}, {"medium", 364, 170, 3, 3}, {"large", 364, 382, 5, 5}};
  for (const auto& f : families) {
    widget(out + "/agents-" + f.name + ".png", f.width, f.height, "Active Agents", 0, f.agents);
    widget(out + "/today-" + f.name + ".png", f.width, f.height, "Today", 1, f.width < 200 ? 3 : 4);
    widget(out + "/attention-" + f.name + ".png", f.width, f.height, "Review Items", 2, f.items);
  }
  return 0;
}
