#include "Takes/RBLTakeFile.h"

#include "Core/Compression.h"
#include "Core/Crc.h"
#include "Core/FileUtil.h"

#include <algorithm>

namespace
{
// Deflate cannot expand data by much more than 1032 to 1; a raw size beyond this bound cannot come
// from a payload of the given size, so such a header is refused before inflating anything.
constexpr std::int64_t MaxInflateRatio = 1040;
constexpr std::int64_t InflateSlack = 1024;
// Take files are deflated at zlib's fastest level in parallel slices that stand alone, still as one
// zlib stream; an index of the slices after the stream lets the reader inflate them in parallel
// (bench/take_bench: a busy 60 s take written and read in well under a second).
constexpr int RBLTakeFileLevel = 1;
constexpr std::size_t SliceBytes = std::size_t(1) << 20;
// The index: each slice's compressed size, then the raw size of a slice, the slice count, the
// CRC-32 of those, and its magic ("RBLS" with "R" most significant), all 32-bit little-endian. Only
// streams of two or more slices have one; a zlib reader stops at the stream's end and never sees it.
constexpr std::uint32_t IndexMagic = 0x52424C53;
constexpr std::size_t IndexTailBytes = 16;

void PutU32(std::uint8_t* Out, std::uint32_t Value)
{
    Out[0] = static_cast<std::uint8_t>(Value);
    Out[1] = static_cast<std::uint8_t>(Value >> 8);
    Out[2] = static_cast<std::uint8_t>(Value >> 16);
    Out[3] = static_cast<std::uint8_t>(Value >> 24);
}

std::uint32_t GetU32(const std::uint8_t* In)
{
    return static_cast<std::uint32_t>(In[0]) | (static_cast<std::uint32_t>(In[1]) << 8) |
           (static_cast<std::uint32_t>(In[2]) << 16) | (static_cast<std::uint32_t>(In[3]) << 24);
}

void AppendIndex(const std::vector<std::uint32_t>& Sizes, std::vector<std::uint8_t>& Out)
{
    const std::size_t Start = Out.size();
    Out.resize(Start + 4 * Sizes.size() + IndexTailBytes);
    std::uint8_t* At = Out.data() + Start;
    for (const std::uint32_t Size : Sizes)
    {
        PutU32(At, Size);
        At += 4;
    }
    PutU32(At, static_cast<std::uint32_t>(SliceBytes));
    PutU32(At + 4, static_cast<std::uint32_t>(Sizes.size()));
    PutU32(At + 8, FCrc::Crc32(Out.data() + Start, 4 * Sizes.size() + 8));
    PutU32(At + 12, IndexMagic);
}

// The slices' compressed sizes and raw slice size from an index at the end of Payload, with the
// stream's length before it. False when there is no whole index that fits the stream and RawSize.
bool ReadIndex(const std::uint8_t* Payload, std::size_t PayloadSize, std::int64_t RawSize,
               std::vector<std::uint32_t>& OutSizes, std::size_t& OutSliceBytes, std::size_t& OutStreamSize)
{
    if (PayloadSize < IndexTailBytes + 6)
    {
        return false;
    }
    const std::uint8_t* Tail = Payload + PayloadSize - IndexTailBytes;
    const std::uint32_t Count = GetU32(Tail + 4);
    OutSliceBytes = GetU32(Tail);
    if (GetU32(Tail + 12) != IndexMagic || Count < 2 || OutSliceBytes == 0 ||
        Count > (PayloadSize - IndexTailBytes - 6) / 4)
    {
        return false;
    }
    const std::size_t IndexBytes = 4 * std::size_t(Count) + IndexTailBytes;
    const std::uint8_t* Index = Payload + PayloadSize - IndexBytes;
    if (FCrc::Crc32(Index, IndexBytes - 8) != GetU32(Tail + 8) ||
        (RawSize - 1) / static_cast<std::int64_t>(OutSliceBytes) + 1 != Count)
    {
        return false;
    }
    OutSizes.resize(Count);
    for (std::uint32_t I = 0; I < Count; ++I)
    {
        OutSizes[I] = GetU32(Index + 4 * I);
    }
    OutStreamSize = PayloadSize - IndexBytes;
    return true;
}
} // namespace

namespace
{
// The file in pieces, in order: the header, the zlib stream's pieces, the slice index. False, with
// nothing in OutPieces, for an empty payload or one whose file would be over the limit.
bool EncodeTakePieces(const std::vector<std::uint8_t>& Bytes, std::vector<std::vector<std::uint8_t>>& OutPieces)
{
    OutPieces.clear();
    if (Bytes.empty() || static_cast<std::int64_t>(Bytes.size()) > RBLTakeFileMaxBytes)
    {
        return false;
    }
    std::vector<std::vector<std::uint8_t>> Stream;
    std::vector<std::uint32_t> SliceSizes;
    if (!FCompression::CompressParallelPieces(Bytes.data(), Bytes.size(), Stream, RBLTakeFileLevel, SliceBytes, 0,
                                              &SliceSizes))
    {
        return false;
    }
    std::vector<std::uint8_t> Index;
    if (SliceSizes.size() > 1)
    {
        AppendIndex(SliceSizes, Index);
    }
    std::int64_t PayloadBytes = static_cast<std::int64_t>(Index.size());
    for (const std::vector<std::uint8_t>& Piece : Stream)
    {
        PayloadBytes += static_cast<std::int64_t>(Piece.size());
    }
    // The reader refuses files above the limit: such a file is never written.
    if (PayloadBytes + RBLTakeFileHeaderBytes > RBLTakeFileMaxBytes)
    {
        return false;
    }
    std::vector<std::uint8_t> Header(static_cast<std::size_t>(RBLTakeFileHeaderBytes));
    PutU32(Header.data(), static_cast<std::uint32_t>(RBLTakeFileMagic));
    PutU32(Header.data() + 4, static_cast<std::uint32_t>(Bytes.size()));
    PutU32(Header.data() + 8, FCrc::Crc32(Bytes.data(), Bytes.size()));
    PutU32(Header.data() + 12, static_cast<std::uint32_t>(PayloadBytes));
    OutPieces.reserve(Stream.size() + 2);
    OutPieces.push_back(std::move(Header));
    for (std::vector<std::uint8_t>& Piece : Stream)
    {
        OutPieces.push_back(std::move(Piece));
    }
    OutPieces.push_back(std::move(Index));
    return true;
}
} // namespace

bool RBLEncodeTakeFile(const std::vector<std::uint8_t>& Bytes, std::vector<std::uint8_t>& OutImage)
{
    OutImage.clear();
    std::vector<std::vector<std::uint8_t>> Pieces;
    if (!EncodeTakePieces(Bytes, Pieces))
    {
        return false;
    }
    std::size_t Total = 0;
    for (const std::vector<std::uint8_t>& Piece : Pieces)
    {
        Total += Piece.size();
    }
    OutImage.reserve(Total);
    for (const std::vector<std::uint8_t>& Piece : Pieces)
    {
        OutImage.insert(OutImage.end(), Piece.begin(), Piece.end());
    }
    return true;
}

bool RBLDecodeTakeFile(const std::uint8_t* Image, std::size_t ImageSize, std::vector<std::uint8_t>& OutBytes)
{
    OutBytes.clear();
    if (!Image || ImageSize < static_cast<std::size_t>(RBLTakeFileHeaderBytes) ||
        static_cast<std::int64_t>(ImageSize) > RBLTakeFileMaxBytes)
    {
        return false;
    }
    const std::int32_t Magic = static_cast<std::int32_t>(GetU32(Image));
    const std::int32_t RawSize = static_cast<std::int32_t>(GetU32(Image + 4));
    const std::uint32_t Crc = GetU32(Image + 8);
    const std::int32_t CompressedSize = static_cast<std::int32_t>(GetU32(Image + 12));
    const std::int64_t PayloadSize = static_cast<std::int64_t>(ImageSize) - RBLTakeFileHeaderBytes;
    if (Magic != RBLTakeFileMagic || RawSize < 1 || RawSize > RBLTakeFileMaxBytes || CompressedSize != PayloadSize)
    {
        return false;
    }
    if (RawSize > PayloadSize * MaxInflateRatio + InflateSlack)
    {
        return false;
    }
    // The indexed slices inflate in parallel; without an index (files of one slice, files written
    // before), or when the slices do not read, the stream inflates whole.
    const std::uint8_t* Payload = Image + RBLTakeFileHeaderBytes;
    std::vector<std::uint32_t> SliceSizes;
    std::size_t IndexSliceBytes = 0;
    std::size_t StreamSize = 0;
    const bool bSliced =
        ReadIndex(Payload, static_cast<std::size_t>(PayloadSize), RawSize, SliceSizes, IndexSliceBytes, StreamSize) &&
        FCompression::UncompressSlices(Payload, StreamSize, SliceSizes, IndexSliceBytes,
                                       static_cast<std::size_t>(RawSize), OutBytes);
    if ((!bSliced && !FCompression::UncompressKnownSize(Payload, static_cast<std::size_t>(PayloadSize),
                                                        static_cast<std::size_t>(RawSize), OutBytes)) ||
        FCrc::Crc32(OutBytes.data(), OutBytes.size()) != Crc)
    {
        OutBytes.clear();
        return false;
    }
    return true;
}

bool RBLWriteTakeFile(const std::string& Path, const std::vector<std::uint8_t>& Bytes)
{
    // Written piece by piece: a busy take's file is never joined in memory.
    std::vector<std::vector<std::uint8_t>> Pieces;
    if (Path.empty() || !EncodeTakePieces(Bytes, Pieces))
    {
        return false;
    }
    return FFileUtil::SaveAtomic(Path, Pieces);
}

bool RBLReadTakeFile(const std::string& Path, std::vector<std::uint8_t>& OutBytes)
{
    OutBytes.clear();
    std::vector<std::uint8_t> Image;
    if (!FFileUtil::LoadFileToBytes(Path, Image, RBLTakeFileMaxBytes))
    {
        return false;
    }
    return RBLDecodeTakeFile(Image.data(), Image.size(), OutBytes);
}
