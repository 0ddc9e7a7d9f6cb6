#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Whole-file reads and writes and folder operations on the local file system. Nothing throws:
// failures return false, -1 or an empty result.
struct FFileUtil
{
    // False when the file cannot be opened or read (Out is then cleared).
    static bool LoadFileToString(const std::string& Path, std::string& OutText);
    static bool LoadFileToBytes(const std::string& Path, std::vector<uint8_t>& OutBytes);
    // Writes the whole file (truncating); the parent folder must exist. False on any write error.
    static bool SaveStringToFile(std::string_view Text, const std::string& Path);
    static bool SaveBytesToFile(const void* Data, size_t Size, const std::string& Path);
    static bool SaveBytesToFile(const std::vector<uint8_t>& Bytes, const std::string& Path);
    // Writes the whole file as Path + ".tmp", then moves it over Path (as Move with bReplace), so a
    // failed write leaves Path as it was; the temporary file is removed on failure. The parent
    // folder must exist.
    static bool SaveBytesThroughTemp(const void* Data, size_t Size, const std::string& Path);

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
    // Modification time as seconds since 1970 UTC; -1 when missing.
    static double GetModificationTime(const std::string& Path);

    // Names (not paths) of the entries directly inside Dir, sorted by byte order.
    // Extension filter: "png" or ".png", compared without case; empty lists all files.
    static std::vector<std::string> ListFiles(const std::string& Dir, std::string_view Extension = {});
    static std::vector<std::string> ListDirectories(const std::string& Dir);
};
