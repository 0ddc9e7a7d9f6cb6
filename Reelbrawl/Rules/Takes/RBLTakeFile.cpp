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
// Take files are deflated at zlib's fastest level in parallel slices, still as one zlib stream
// (bench/take_bench: a busy 60 s take written in well under a second).
constexpr int RBLTakeFileLevel = 1;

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
} // namespace

bool RBLEncodeTakeFile(const std::vector<std::uint8_t>& Bytes, std::vector<std::uint8_t>& OutImage)
{
    OutImage.clear();
    if (Bytes.empty() || static_cast<std::int64_t>(Bytes.size()) > RBLTakeFileMaxBytes)
    {
        return false;
    }
    // The header, then the stream appended after it; the compressed size is known once it is there.
    OutImage.resize(static_cast<std::size_t>(RBLTakeFileHeaderBytes));
    if (!FCompression::CompressParallel(Bytes.data(), Bytes.size(), OutImage, RBLTakeFileLevel))
    {
        OutImage.clear();
        return false;
    }
    // The reader refuses files above the limit: such a file is never written.
    const std::int64_t FileBytes = static_cast<std::int64_t>(OutImage.size());
    if (FileBytes > RBLTakeFileMaxBytes)
    {
        OutImage.clear();
        return false;
    }
    PutU32(OutImage.data(), static_cast<std::uint32_t>(RBLTakeFileMagic));
    PutU32(OutImage.data() + 4, static_cast<std::uint32_t>(Bytes.size()));
    PutU32(OutImage.data() + 8, FCrc::Crc32(Bytes.data(), Bytes.size()));
    PutU32(OutImage.data() + 12, static_cast<std::uint32_t>(FileBytes - RBLTakeFileHeaderBytes));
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
    if (!FCompression::UncompressKnownSize(Image + RBLTakeFileHeaderBytes, static_cast<std::size_t>(PayloadSize),
                                           static_cast<std::size_t>(RawSize), OutBytes) ||
        FCrc::Crc32(OutBytes.data(), OutBytes.size()) != Crc)
    {
        OutBytes.clear();
        return false;
    }
    return true;
}

bool RBLWriteTakeFile(const std::string& Path, const std::vector<std::uint8_t>& Bytes)
{
    std::vector<std::uint8_t> Image;
    if (Path.empty() || !RBLEncodeTakeFile(Bytes, Image))
    {
        return false;
    }
    return FFileUtil::SaveAtomic(Path, Image.data(), Image.size());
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
