#pragma once
// The program's pictures as the window layer wants them: bitmaps by name or
// id, the edit cursor and the window icon, read from the resource folder each
// time they are asked for. UI thread only.
#include <cstdint>

#include "platform/window/backend.h"
#include "platform/window/cursor.h"
#include "platform/window/device_context.h"

namespace huepad {

// An empty Bitmap when the resource is unknown or cannot be read.
Bitmap LoadBitmapResource(const char* name);
Bitmap LoadBitmapResource(int id);
// An empty Cursor / icon when the resource cannot be read.
Cursor LoadCursorResource(const char* name);
IconImage LoadIconResource(const char* name);

}  // namespace huepad
