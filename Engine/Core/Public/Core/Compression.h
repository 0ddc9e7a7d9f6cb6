#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// zlib (deflate with the zlib header) compression of byte buffers.
struct FCompression
{
    // Upper bound of the compressed size of Size bytes.
    static size_t CompressBound(size_t Size);
    // Level 0..9, -1 for zlib's default. False on failure (Out cleared).
    static bool Compress(const void* Data, size_t Size, std::vector<uint8_t>& Out, int Level = -1);
    // Inflates into exactly UncompressedSize bytes; false when the stream is corrupt, truncated, or
    // does not inflate to exactly that size.
    static bool UncompressKnownSize(const void* Data, size_t Size, size_t UncompressedSize, std::vector<uint8_t>& Out);
    // Inflates a stream of unknown size; false when corrupt, truncated or larger than MaxSize.
    static bool Uncompress(const void* Data, size_t Size, size_t MaxSize, std::vector<uint8_t>& Out);
};
