// Runs the fuzz entry point over the seed corpus and over any files named on
// the command line, without libFuzzer: an ordinary test that any compiler
// builds. With --write-seeds DIR it writes the corpus out for a fuzzer run.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/pages/seed_corpus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    const auto seeds = huepad::fuzz::PageSeedCorpus();
    if (argc == 3 && std::string(argv[1]) == "--write-seeds") {
        for (const auto& [name, bytes] : seeds) {
            std::ofstream out(std::string(argv[2]) + "/" + name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (!out) return 1;
        }
        return 0;
    }
    size_t runs = 0;
    for (const auto& [name, bytes] : seeds) {
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        // Every prefix too: the readers' short-file paths.
        for (size_t n = 0; n < bytes.size() && n < 1200; n += 7) LLVMFuzzerTestOneInput(bytes.data(), n);
        ++runs;
    }
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        ++runs;
    }
    std::printf("%zu inputs ran\n", runs);
    return runs > 0 ? 0 : 1;
}
