#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);

// Inputs built in code that reach deep into the readers: payloads of every version and take files
// around them, each with the mode byte in front.
std::vector<std::vector<std::uint8_t>> RBLTakeFuzzSeeds();

// How many inputs reached each reader and how many of them it accepted.
struct FRBLTakeFuzzStats
{
    std::size_t Files = 0;
    std::size_t FilesRead = 0;
    std::size_t Payloads = 0;
    std::size_t PayloadsRead = 0;
};
FRBLTakeFuzzStats RBLTakeFuzzGetStats();
