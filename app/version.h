#pragma once
// The version of the program and the tool. It is set once, in the top-level
// CMakeLists.txt (project VERSION), which also stamps the package, the
// manual pages and the software centre entry with it.
namespace huepad {

#ifndef HUEPAD_VERSION
#error "HUEPAD_VERSION comes from the build (target huepad_version)"
#endif
inline constexpr const char* kHuepadVersion = HUEPAD_VERSION;

}  // namespace huepad
