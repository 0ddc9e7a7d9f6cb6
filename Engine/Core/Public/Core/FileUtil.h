#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Why a whole-file read gave nothing.
enum class EFileReadError : uint8_t
{
    None,
    Missing,    // nothing at the path
    NotAFile,   // a folder, a FIFO, a device or a socket: never opened for reading or waited on
    TooLarge,   // more bytes than the caller's limit (refused before anything large is allocated)
    ReadFailed, // no permission, or an error while reading
};

// Whole-file reads and writes and folder operations on the local file system. Nothing throws:
// failures return false, -1 or an empty result.
struct FFileUtil
{
    // Limit of the reads that name none.
    static constexpr int64_t DefaultReadLimit = int64_t(256) << 20;

    // Reads the whole regular file, at most MaxBytes bytes. The file is opened without blocking and
    // refused unless it is a regular file; a file above MaxBytes is refused by its stated size, and
    // one that grows past it while being read is refused too. False (Out cleared, OutError set when
    // given) on any refusal.
    static bool LoadFileToString(const std::string& Path, std::string& OutText, int64_t MaxBytes = DefaultReadLimit,
                                 EFileReadError* OutError = nullptr);
    static bool LoadFileToBytes(const std::string& Path, std::vector<uint8_t>& OutBytes,
                                int64_t MaxBytes = DefaultReadLimit, EFileReadError* OutError = nullptr);
    // Writes the whole file in place (truncating); the parent folder must exist. False on any write
    // error. Only for files nothing would miss after a crash: use SaveAtomic for anything kept.
    static bool SaveStringToFile(const std::string& Path, std::string_view Text);
    static bool SaveBytesToFile(const std::string& Path, const void* Data, size_t Size);
    static bool SaveBytesToFile(const std::string& Path, const std::vector<uint8_t>& Bytes);

    // The one whole-file writer of everything kept. The parent folders are made; the bytes go to a
    // temporary file of a fresh name beside the target (created exclusively, never through a
    // symlink, with a name that fits the file system's limit), are flushed to disk, and only then
    // is the file moved over the target (a read-only one too) and the folder flushed. Saves into
    // one folder hold an advisory lock on it, so two processes or threads never interleave. At
    // every moment the target holds its whole old content or the whole new bytes. False, with the
    // target as it was and no temporary file left, on any failure. The first save of a process
    // into a folder also removes what killed saves left there: files of the temporary naming last
    // written before the process started and held by no writer. Mode: permission bits of the new
    // file (before the umask).
    static bool SaveAtomic(const std::string& Path, const void* Data, size_t Size, uint32_t Mode = 0644);
    // The same, for a file whose bytes are the pieces one after another (never joined in memory).
    static bool SaveAtomic(const std::string& Path, const std::vector<std::vector<uint8_t>>& Pieces,
                           uint32_t Mode = 0644);
    static bool SaveStringAtomic(const std::string& Path, std::string_view Text, uint32_t Mode = 0644);

    // Moves a file that could not be read as what it should be out of the way before anything
    // replaces it: renamed to Path + ".damaged-YYYYMMDD_HHMMSS" (local time; "-2", "-3", ... added
    // when that name is taken). The new path, or empty when nothing is at Path or it cannot be moved.
    static std::string KeepAside(const std::string& Path);

    // Makes the folder and any missing parents; true when it exists afterwards.
    static bool MakeDirectory(const std::string& Path, bool bTree = true);
    // Deletes the folder (with bTree, everything inside it). True when it does not exist afterwards.
    static bool DeleteDirectory(const std::string& Path, bool bTree = true);
    // Deletes a file (even a read-only one). True when no file is there afterwards.
    static bool Delete(const std::string& Path);

    // Renames From to To; with bReplace an existing target file (even read-only) is replaced
    // atomically on the same file system, across file systems by copy then delete.
    // False when From is missing or when To exists and bReplace is false.
    static bool Move(const std::string& From, const std::string& To, bool bReplace = true);
    // Copies a file; false when From is missing or To exists and bReplace is false.
    static bool Copy(const std::string& From, const std::string& To, bool bReplace = true);

    static bool FileExists(const std::string& Path);
    static bool DirectoryExists(const std::string& Path);
    static bool Exists(const std::string& Path);
    // Size in bytes of a regular file; -1 when missing or not a file.
    static int64_t FileSize(const std::string& Path);

    // Names (not paths) of the entries directly inside Dir, sorted by byte order.
    // Extension filter: "png" or ".png", compared without case; empty lists all files.
    static std::vector<std::string> ListFiles(const std::string& Dir, std::string_view Extension = {});
    static std::vector<std::string> ListDirectories(const std::string& Dir);
};
