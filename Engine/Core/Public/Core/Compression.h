#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// zlib (deflate with the zlib header) compression of byte buffers. Compression and inflation into
// a known size go through libdeflate (several times faster than zlib, the same stream format: what
// either wrote, both read); inflation of an unknown size streams through zlib. Large buffers that
// must be written fast compress in parallel slices through zlib, still as one standard stream;
// slices made to stand alone inflate in parallel through libdeflate.
struct FCompression
{
    // Upper bound of the compressed size of Size bytes at levels 0..9.
    static size_t CompressBound(size_t Size);
    // Level 0..12 (1 fastest, 6 the default, 9 as zlib's best, 12 smallest), -1 for 6. False on
    // failure (Out cleared).
    static bool Compress(const void* Data, size_t Size, std::vector<uint8_t>& Out, int Level = -1);
    // The same kind of zlib stream made by zlib on several threads, appended to Out (a header the
    // caller put there stays in front): the data is deflated in slices of SliceBytes, each primed
    // with the 32 KiB before it and ended on a byte boundary, and the slices joined into one stream.
    // With OutSliceSizes, no slice is primed, so each inflates alone (UncompressSlices), and
    // OutSliceSizes gets each slice's compressed size (the stream's 2-byte header comes before the
    // first, its 4-byte Adler-32 after the last). The bytes depend on the data, the level, the slice
    // size and the priming, never on the thread count. Level 0..9, -1 for 6; Threads 0 for one per
    // hardware thread. False on bad arguments or failure (Out as it was).
    static bool CompressParallel(const void* Data, size_t Size, std::vector<uint8_t>& Out, int Level = -1,
                                 size_t SliceBytes = size_t(1) << 20, unsigned Threads = 0,
                                 std::vector<uint32_t>* OutSliceSizes = nullptr);
    // The same stream in pieces, for writers that need not join it: the 2-byte header, each slice,
    // the 4-byte Adler-32. OutPieces is left as it was on failure.
    static bool CompressParallelPieces(const void* Data, size_t Size, std::vector<std::vector<uint8_t>>& OutPieces,
                                       int Level = -1, size_t SliceBytes = size_t(1) << 20, unsigned Threads = 0,
                                       std::vector<uint32_t>* OutSliceSizes = nullptr);
    // Inflates a stream of unprimed slices (CompressParallel with slice sizes) on several threads:
    // SliceSizes are the slices' compressed sizes, each slice but the last inflating to exactly
    // SliceBytes. False, with Out empty, when the sizes do not fit the stream or UncompressedSize, a
    // slice is corrupt or does not end where its size says, or the Adler-32 does not match.
    static bool UncompressSlices(const void* Data, size_t Size, const std::vector<uint32_t>& SliceSizes,
                                 size_t SliceBytes, size_t UncompressedSize, std::vector<uint8_t>& Out,
                                 unsigned Threads = 0);
    // Inflates into exactly UncompressedSize bytes; false when the stream is corrupt, truncated, or
    // does not inflate to exactly that size.
    static bool UncompressKnownSize(const void* Data, size_t Size, size_t UncompressedSize, std::vector<uint8_t>& Out);
    // Inflates a stream of unknown size; false when corrupt, truncated or larger than MaxSize.
    static bool Uncompress(const void* Data, size_t Size, size_t MaxSize, std::vector<uint8_t>& Out);
};
