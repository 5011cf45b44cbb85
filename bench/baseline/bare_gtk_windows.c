/* The desktop benchmark's yardstick: what a plain GTK 3 program costs that opens the same
 * windows as the desktop host and, when its document is replaced, reads it whole (inotify, then
 * open, fstat, read and close) and repaints some of its windows with cairo. It prints the same
 * events as the host's --events, so the benchmark reads both the same way:
 *
 *   bare_gtk_windows --window 364x170 [--window WxH]... [--watch FILE] [--repaint N]
 *
 * `ready` once every window has been painted and the display has the pixels; after each change,
 * one `drawn` line for each of the first N windows (default: all) it repainted. */
#include <fcntl.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#define MAX_WINDOWS 16

typedef struct {
  GtkWidget* window;
  GtkWidget* area;
  int width, height;
  gboolean toDraw;  /* a repaint asked for and not yet painted */
  gboolean painted; /* painted, not yet reported */
} Window;

static Window windows[MAX_WINDOWS];
static int windowCount = 0;
static int repaintCount = -1;
static const char* watched = NULL;
static size_t documentBytes = 0;
static gboolean ready = FALSE;

static void printEvent(const char* event, int index) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm utc;
  gmtime_r(&now.tv_sec, &utc);
  char stamp[64];
  strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
  if (index < 0) {
    printf("{\"event\":\"%s\"}\n", event);
  } else {
    printf("{\"event\":\"%s\",\"kind\":\"window%d\",\"at\":\"%s.%03ldZ\"}\n", event, index, stamp,
           now.tv_nsec / 1000000);
  }
  fflush(stdout);
}

/* Once no window waits for its paint: one round trip, then the windows painted are reported. */
static void afterPaint(GdkFrameClock* clock, gpointer data) {
  (void)clock;
  Window* window = data;
  if (!window->painted) return;
  for (int i = 0; i < windowCount; ++i) {
    if (windows[i].toDraw) return;
  }
  gdk_display_sync(gdk_display_get_default());
  for (int i = 0; i < windowCount; ++i) {
    if (!windows[i].painted) continue;
    windows[i].painted = FALSE;
    if (ready) printEvent("drawn", i);
  }
  if (!ready) {
    ready = TRUE;
    printEvent("ready", -1);
  }
}

static gboolean draw(GtkWidget* area, cairo_t* cr, gpointer data) {
  Window* window = data;
  const double w = window->width, h = window->height, r = 20;
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_new_sub_path(cr);
  cairo_arc(cr, w - r, r, r, -G_PI / 2, 0);
  cairo_arc(cr, w - r, h - r, r, 0, G_PI / 2);
  cairo_arc(cr, r, h - r, r, G_PI / 2, G_PI);
  cairo_arc(cr, r, r, r, G_PI, 3 * G_PI / 2);
  cairo_close_path(cr);
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, w, h);
  cairo_pattern_add_color_stop_rgb(gradient, 0, 0.06, 0.07, 0.07);
  cairo_pattern_add_color_stop_rgb(gradient, 1, 0.09, 0.11, 0.12);
  cairo_set_source(cr, gradient);
  cairo_fill(cr);
  cairo_pattern_destroy(gradient);
  char text[64];
  snprintf(text, sizeof text, "%zu bytes", documentBytes);
  PangoLayout* layout = gtk_widget_create_pango_layout(area, text);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_move_to(cr, 14, 14);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  if (window->toDraw) {
    window->toDraw = FALSE;
    window->painted = TRUE;
  }
  return TRUE;
}

static void realize(GtkWidget* widget, gpointer data) {
  g_signal_connect(gtk_widget_get_frame_clock(widget), "after-paint", G_CALLBACK(afterPaint), data);
}

static void readDocument(void) {
  const int fd = open(watched, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat status;
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    char* bytes = malloc((size_t)status.st_size + 1);
    size_t done = 0;
    while (bytes != NULL && done < (size_t)status.st_size) {
      const ssize_t count = read(fd, bytes + done, (size_t)status.st_size - done);
      if (count <= 0) break;
      done += (size_t)count;
    }
    documentBytes = done;
    free(bytes);
  }
  close(fd);
}

static gboolean changed(gint fd, GIOCondition condition, gpointer data) {
  (void)condition;
  (void)data;
  char buffer[4096] __attribute__((aligned(__alignof__(struct inotify_event))));
  const char* name = strrchr(watched, '/') + 1;
  gboolean ours = FALSE;
  const ssize_t length = read(fd, buffer, sizeof buffer);
  for (char* at = buffer; length > 0 && at < buffer + length;) {
    const struct inotify_event* event = (const struct inotify_event*)at;
    if (event->len > 0 && strcmp(event->name, name) == 0) ours = TRUE;
    at += sizeof(struct inotify_event) + event->len;
  }
  if (!ours) return G_SOURCE_CONTINUE;
  readDocument();
  const int count = repaintCount < 0 || repaintCount > windowCount ? windowCount : repaintCount;
  for (int i = 0; i < count; ++i) {
    windows[i].toDraw = TRUE;
    gtk_widget_queue_draw(windows[i].area);
  }
  return G_SOURCE_CONTINUE;
}

static gboolean quit(gpointer loop) {
  gtk_main_quit();
  (void)loop;
  return G_SOURCE_REMOVE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  for (int i = 1; i + 1 < argc; i += 2) {
    if (strcmp(argv[i], "--window") == 0 && windowCount < MAX_WINDOWS) {
      Window* window = &windows[windowCount++];
      if (sscanf(argv[i + 1], "%dx%d", &window->width, &window->height) != 2) return 2;
    } else if (strcmp(argv[i], "--watch") == 0) {
      watched = argv[i + 1];
    } else if (strcmp(argv[i], "--repaint") == 0) {
      repaintCount = atoi(argv[i + 1]);
    } else {
      fprintf(stderr, "bare_gtk_windows: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (watched != NULL) {
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    char* directory = g_path_get_dirname(watched);
    inotify_add_watch(fd, directory, IN_MOVED_TO | IN_CLOSE_WRITE);
    g_free(directory);
    g_unix_fd_add(fd, G_IO_IN, changed, NULL);
    readDocument();
  }
  int x = 16;
  for (int i = 0; i < windowCount; ++i) {
    Window* window = &windows[i];
    window->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window->window));
    if (rgba != NULL) gtk_widget_set_visual(window->window, rgba);
    gtk_widget_set_app_paintable(window->window, TRUE);
    gtk_window_set_decorated(GTK_WINDOW(window->window), FALSE);
    gtk_window_move(GTK_WINDOW(window->window), x, 16);
    x += window->width + 16;
    window->area = gtk_drawing_area_new();
    gtk_widget_set_size_request(window->area, window->width, window->height);
    gtk_container_add(GTK_CONTAINER(window->window), window->area);
    g_signal_connect(window->area, "draw", G_CALLBACK(draw), window);
    g_signal_connect_after(window->window, "realize", G_CALLBACK(realize), window);
    window->toDraw = TRUE;
    gtk_widget_show_all(window->window);
  }
  g_unix_signal_add(SIGTERM, quit, NULL);
  g_unix_signal_add(SIGINT, quit, NULL);
  gtk_main();
  return 0;
}
