#pragma once
// The printer setting file: one 32-bit word kept in the working folder.
#include <cstdint>

namespace huepad {

// Makes sure the file `name` exists (one 32-bit 0 when made) and returns its
// first word, host order. Every file error is ignored: the word is then 0.
// Only a regular file is read, and only a missing one is made: the opens
// never wait, and a FIFO, device, folder or dangling link in its place, or a
// file that cannot be opened, is left as it is. A file that is there is
// never written.
int32_t EnsurePrinterFile(const char* name);

}  // namespace huepad
