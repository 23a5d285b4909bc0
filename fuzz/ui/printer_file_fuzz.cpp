// Fuzz target for the printer setting file: the input's first byte says
// whether the file is there, the rest is what it holds. Start-up's read must
// give the file's first word (0 when it has fewer than four bytes), leave a
// file that was there exactly as it was, and make a missing one as one 0.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/common/scratch_files.h"
#include "ui/printer_file.h"

namespace {

std::vector<uint8_t> Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) std::abort();
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace huepad;
    static const std::string path = (fuzz::ScratchFolder() / "printer.dta").string();
    if (size < 1) return 0;
    const bool present = (data[0] & 1) != 0;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    if (present) {
        fuzz::WriteWholeFile(path, bytes.data(), bytes.size());
    } else if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        std::abort();
    }

    const int32_t word = EnsurePrinterFile(path.c_str());

    int32_t expected = 0;
    if (present && bytes.size() >= sizeof expected) std::memcpy(&expected, bytes.data(), sizeof expected);
    if (word != expected) std::abort();
    const std::vector<uint8_t> after = Contents(path);
    if (present ? after != bytes : after != std::vector<uint8_t>(4, 0)) std::abort();
    return 0;
}
