#pragma once
// Leftovers of saving: a page is written to "<page>.tmp" beside it and
// renamed over it (WriteFileAtomically), so a program killed in between
// leaves such a file behind. It is never the only copy of anything.
#include <string>

namespace huepad {

// Whether `name` (a file name without folder) is one of our temporaries:
// "p", four digits, a layer letter a, b or c, ".hpk.tmp", and maybe "." and
// six letters or digits.
bool IsPageTempFileName(const std::string& name);

// Removes every regular file in `folder` whose name IsPageTempFileName, and
// nothing else; logs each one. Returns how many were removed. A missing or
// unreadable folder removes nothing.
int RemoveLeftoverPageTempFiles(const std::string& folder);

}  // namespace huepad
