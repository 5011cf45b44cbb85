// Where a `tarnix-widgets` command line's command stands: the one rule that both the front,
// which picks the host to run, and the headless host follow. Plain C types, so that the front
// stays free of the C++ library.
#pragma once

namespace host {

/// The index in `words` (the command line without the program's name) of its first word that is
/// not an option, the command; -1 when there is none. `--containers` takes the word after it as
/// its directory, and `--` ends the options.
int commandWord(int count, const char* const* words);

}  // namespace host
