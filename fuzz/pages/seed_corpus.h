#pragma once
// A small corpus of page files made with the writers: whole pages of each
// form and a few damaged ones. Seeds the fuzzer and runs as an ordinary test.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace huepad::fuzz {

std::vector<std::pair<std::string, std::vector<uint8_t>>> PageSeedCorpus();

}  // namespace huepad::fuzz
