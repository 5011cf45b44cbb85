// The command line's rule for its command word, over the process's own argument array.
#include "host/command_word.hpp"

#include <cstring>

namespace host {

int commandWord(int count, const char* const* words) {
  for (int i = 0; i < count; ++i) {
    const char* word = words[i];
    if (std::strcmp(word, "--") == 0) return i + 1 < count ? i + 1 : -1;
    if (std::strcmp(word, "--containers") == 0) {
      ++i;
      continue;
    }
    if (word[0] != '-') return i;
  }
  return -1;
}

}  // namespace host
