// The user's `tarnix-widgets` command: a front that loads nothing but the C library and hands
// the command line to the host that serves it. `tarnix-widgets desktop` thus starts the desktop
// host without first paying for the headless host's libraries, and every other command line
// reaches the headless host exactly as it was typed.
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "host/command_word.hpp"

namespace {

constexpr const char* kHeadless = "tarnix-widgets-headless";
constexpr const char* kDesktop = "tarnix-widgets-desktop";
constexpr const char* kContainers = "--containers";

struct Path {
  char text[PATH_MAX];
};

// Appends `part` (of `length` bytes); false when the path would no longer fit.
bool append(Path& path, const char* part, size_t length) {
  const size_t used = strlen(path.text);
  if (used + length + 1 > sizeof path.text) return false;
  memcpy(path.text + used, part, length);
  path.text[used + length] = '\0';
  return true;
}

// `folder` followed by the relative path `to`, with its `.` and `..` resolved, so that a
// message names the folder the install made: /usr/libexec/..., not /usr/bin/../libexec/...
bool join(Path& folder, const char* to) {
  while (*to != '\0') {
    const char* end = strchrnul(to, '/');
    const size_t length = static_cast<size_t>(end - to);
    if (length == 2 && to[0] == '.' && to[1] == '.') {
      char* last = strrchr(folder.text, '/');
      if (last != nullptr) *(last == folder.text ? last + 1 : last) = '\0';
    } else if (length > 0 && !(length == 1 && to[0] == '.')) {
      if (!append(folder, "/", 1) || !append(folder, to, length)) return false;
    }
    to = *end == '/' ? end + 1 : end;
  }
  return true;
}

// Where the host `name` is: beside this program in a build tree, else in the install's folder
// of internal programs, as the build placed it relative to the bindir (or absolute).
bool hostPath(const char* name, Path& path) {
  const ssize_t length = readlink("/proc/self/exe", path.text, sizeof path.text);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof path.text) return false;
  path.text[length] = '\0';
  char* slash = strrchr(path.text, '/');
  if (slash == nullptr) return false;
  *slash = '\0';
  const size_t folder = static_cast<size_t>(slash - path.text);
  if (!append(path, "/", 1) || !append(path, name, strlen(name))) return false;
  if (access(path.text, F_OK) == 0) return true;
  path.text[folder] = '\0';
  const char* internal = TARNIX_BINDIR_TO_LIBEXEC;
  if (internal[0] == '/') {
    path.text[0] = '\0';
    if (!append(path, internal, strlen(internal))) return false;
  } else if (!join(path, internal)) {
    return false;
  }
  return append(path, "/", 1) && append(path, name, strlen(name));
}

// Runs the host `name` with `argv`, its first word replaced by the host's path where
// `namedByPath`; answers only when it cannot.
int runHost(const char* name, char** argv, bool namedByPath) {
  Path path;
  if (!hostPath(name, path)) {
    fprintf(stderr, "tarnix-widgets: cannot find %s: /proc/self/exe cannot be read\n", name);
    return 2;
  }
  if (namedByPath) argv[0] = path.text;
  execv(path.text, argv);
  fprintf(stderr, "tarnix-widgets: cannot run %s: %s\n", path.text, strerror(errno));
  return 2;
}

// The desktop host, with the words after `desktop` and, first, the containers root if given.
int runDesktop(const char* containers, char** words, int count) {
  if (containers != nullptr && containers[0] == '\0') {
    fputs("tarnix-widgets: --containers takes a directory, not \"\"\n", stderr);
    return 2;
  }
  const size_t size = static_cast<size_t>(count) + 4;
  char** argv = static_cast<char**>(calloc(size, sizeof(char*)));
  if (argv == nullptr) {
    fputs("tarnix-widgets: out of memory\n", stderr);
    return 2;
  }
  int at = 1;
  if (containers != nullptr) {
    argv[at++] = const_cast<char*>(kContainers);
    argv[at++] = const_cast<char*>(containers);
  }
  for (int i = 0; i < count; ++i) argv[at++] = words[i];
  return runHost(kDesktop, argv, true);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 1) return runHost(kHeadless, argv, false);
  char** words = argv + 1;
  const int count = argc - 1;
  const int at = host::commandWord(count, words);
  if (at >= 0 && strcmp(words[at], "help") == 0 && at + 1 < count &&
      strcmp(words[at + 1], "desktop") == 0) {
    // The desktop host's help is its own, whatever came before `help`.
    char* help[] = {const_cast<char*>("--help")};
    return runDesktop(nullptr, help, 1);
  }
  if (at >= 0 && strcmp(words[at], "desktop") == 0) {
    // The containers root is the one option the command line takes before `desktop`. Any other
    // words there (another option, a second root, `--`) are the headless host's to refuse, in
    // its own words.
    const size_t prefix = strlen(kContainers);
    if (at == 0) return runDesktop(nullptr, words + 1, count - 1);
    if (at == 2 && strcmp(words[0], kContainers) == 0) {
      return runDesktop(words[1], words + 3, count - 3);
    }
    if (at == 1 && strncmp(words[0], kContainers, prefix) == 0 && words[0][prefix] == '=' &&
        words[0][prefix + 1] != '\0') {
      return runDesktop(words[0] + prefix + 1, words + 2, count - 2);
    }
  }
  return runHost(kHeadless, argv, false);
}
