#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The take file (".rbltake"): a 16-byte header, then the take bytes as one zlib stream.
//
//   offset 0   int32  magic 0x52424C32 ("RBL2" with "R" most significant: the file starts "2LBR")
//   offset 4   int32  raw size, 1 .. RBLTakeFileMaxBytes
//   offset 8   uint32 CRC-32 (zlib's) of the raw bytes
//   offset 12  int32  compressed size, always the file size minus 16
//   offset 16  the raw bytes compressed (one zlib stream), then, when the stream was made in more
//              than one slice, an index of its slices (counted in the compressed size)
//
// All integers little-endian. The stream's slices stand alone, so the index lets them inflate in
// parallel; a zlib reader inflates the stream whole and stops before the index. Files without an
// index read as one stream. The take bytes are opaque here (the take payload carries its own
// version and checks).

inline constexpr std::int32_t RBLTakeFileMagic = 0x52424C32;
inline constexpr std::int32_t RBLTakeFileHeaderBytes = 16;
// Limit of the raw size and of the whole file (384 MiB).
inline constexpr std::int64_t RBLTakeFileMaxBytes = 0x18000000;

// The file image of Bytes (header and compressed bytes). False, with OutImage empty, when Bytes is
// empty or longer than RBLTakeFileMaxBytes, when compression fails or when the image would be
// longer than the reader accepts.
bool RBLEncodeTakeFile(const std::vector<std::uint8_t>& Bytes, std::vector<std::uint8_t>& OutImage);

// The raw bytes of a file image. False, with OutBytes empty, for an image shorter than the header
// or longer than RBLTakeFileMaxBytes, a wrong magic, a raw size out of range, a compressed size
// other than the image size minus 16, a damaged stream or a CRC mismatch.
bool RBLDecodeTakeFile(const std::uint8_t* Image, std::size_t ImageSize, std::vector<std::uint8_t>& OutBytes);

// Writes Bytes as a take file at Path with FFileUtil::SaveAtomic (folders made, a read-only target
// replaced, the target whole at every moment). False when encoding fails (nothing written) or the
// save fails (target untouched). Any thread.
bool RBLWriteTakeFile(const std::string& Path, const std::vector<std::uint8_t>& Bytes);

// Reads and checks the take file at Path. True with OutBytes holding exactly the raw bytes; false
// with OutBytes empty for a missing file or one that is no regular file, a file longer than
// RBLTakeFileMaxBytes bytes (refused before it is read), or any refusal of RBLDecodeTakeFile.
bool RBLReadTakeFile(const std::string& Path, std::vector<std::uint8_t>& OutBytes);
