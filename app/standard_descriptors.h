#pragma once
// A program started with its standard input, output or error closed (a
// launcher or a desktop session may do that) would hand those numbers to the
// first files it opens: the lock file, the X connection, a MIDI port. Every
// library's warning to stderr would then be written into that file or, on
// the X connection, break the protocol and hang the program at exit.

namespace huepad {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (input
// for reading, output and error for writing), so that no file the program
// opens later can take their place. Where /dev/null cannot be opened, the
// root folder takes the number instead: a write to it fails rather than
// landing in a file. Returns how many it opened. Call first thing in the
// process, before any thread starts.
int OpenMissingStandardDescriptors();

}  // namespace huepad
