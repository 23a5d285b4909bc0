#pragma once
// The program's pictures as the window layer wants them: bitmaps by name or
// id, the edit cursor and the window icon, read from the resource folder each
// time they are asked for. UI thread only, but for the prefetch.
#include <cstdint>
#include <initializer_list>

#include "platform/window/backend.h"
#include "platform/window/cursor.h"
#include "platform/window/device_context.h"

namespace huepad {

// An empty Bitmap when the resource is unknown or cannot be read. A picture
// with words comes in the chosen language where that has one of its own.
Bitmap LoadBitmapResource(const char* name);
Bitmap LoadBitmapResource(int id);
// An empty Cursor / icon when the resource cannot be read.
Cursor LoadCursorResource(const char* name);
IconImage LoadIconResource(const char* name);

// Reads and decodes these bitmaps ahead, on the calling thread (start-up's
// helper, while the display is being set up), for the UI thread's first
// LoadBitmapResource of each name to take instead of reading the file. A
// name the UI thread asked for before it was ready is read there as usual
// and not kept here.
void PrefetchBitmapResources(std::initializer_list<const char*> names);

}  // namespace huepad
