#include "tools/gen/gen.h"
namespace huepad::gen {
void make_pages(Context&) {}
}
