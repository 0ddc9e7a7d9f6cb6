#include "Cinema/RBLKeyStore.h"

#include "Core/FileUtil.h"
#include "Core/Paths.h"

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr size_t KeyBytes = crypto_secretbox_KEYBYTES;

bool ReadAll(int File, unsigned char* Out, size_t Size)
{
    size_t Done = 0;
    while (Done < Size)
    {
        const ssize_t Got = ::read(File, Out + Done, Size - Done);
        if (Got <= 0)
        {
            return false;
        }
        Done += static_cast<size_t>(Got);
    }
    return true;
}

// Reads the key file: a regular file of exactly 32 bytes owned by this user. A file others may
// read is closed down to its owner first. Opened without blocking, so a FIFO in its place is
// refused at once instead of waiting for a writer.
bool LoadKey(unsigned char* OutKey)
{
    const int File = ::open(RBLKeyStoreKeyPath().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (File < 0)
    {
        return false;
    }
    struct stat Info;
    bool bOk = ::fstat(File, &Info) == 0 && S_ISREG(Info.st_mode) && Info.st_uid == ::geteuid() &&
               Info.st_size == static_cast<off_t>(KeyBytes);
    if (bOk && (Info.st_mode & 077) != 0)
    {
        bOk = ::fchmod(File, S_IRUSR | S_IWUSR) == 0;
    }
    bOk = bOk && ReadAll(File, OutKey, KeyBytes);
    ::close(File);
    if (!bOk)
    {
        sodium_memzero(OutKey, KeyBytes);
    }
    return bOk;
}

// Makes a new key file (never replacing one); false when it cannot be written. The key is
// written whole under a temporary name, synced, then linked in under its own name, so a crash
// never leaves a short key file behind to refuse every later save.
bool MakeKey(unsigned char* OutKey)
{
    const std::string Path = RBLKeyStoreKeyPath();
    FFileUtil::MakeDirectory(FPaths::GetPath(Path), true);
    const std::string Temp = Path + "." + std::to_string(static_cast<long long>(::getpid())) + ".tmp";
    ::unlink(Temp.c_str());
    const int File = ::open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (File < 0)
    {
        return false;
    }
    randombytes_buf(OutKey, KeyBytes);
    bool bOk = ::write(File, OutKey, KeyBytes) == static_cast<ssize_t>(KeyBytes) && ::fsync(File) == 0;
    ::close(File);
    bOk = bOk && ::link(Temp.c_str(), Path.c_str()) == 0;
    ::unlink(Temp.c_str());
    if (!bOk)
    {
        sodium_memzero(OutKey, KeyBytes);
    }
    return bOk;
}

bool SodiumReady()
{
    static const bool bReady = sodium_init() >= 0;
    return bReady;
}
} // namespace

std::string RBLKeyStoreKeyPath()
{
    return FPaths::Combine(FPaths::ProjectConfigDir(), "AICinemaKey.bin");
}

bool RBLProtectBytes(const std::string& Plain, std::string& OutBlob)
{
    OutBlob.clear();
    unsigned char Key[KeyBytes];
    if (!SodiumReady() || (!LoadKey(Key) && (FFileUtil::Exists(RBLKeyStoreKeyPath()) || !MakeKey(Key))))
    {
        return false;
    }
    std::string Blob(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + Plain.size(), '\0');
    unsigned char* Nonce = reinterpret_cast<unsigned char*>(Blob.data());
    randombytes_buf(Nonce, crypto_secretbox_NONCEBYTES);
    const int Result =
        crypto_secretbox_easy(Nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(Plain.data()),
                              Plain.size(), Nonce, Key);
    sodium_memzero(Key, KeyBytes);
    if (Result != 0)
    {
        return false;
    }
    OutBlob = std::move(Blob);
    return true;
}

bool RBLUnprotectBytes(const std::string& Blob, std::string& OutPlain)
{
    RBLWipeString(OutPlain);
    constexpr size_t Overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    unsigned char Key[KeyBytes];
    if (Blob.size() < Overhead || !SodiumReady() || !LoadKey(Key))
    {
        return false;
    }
    std::string Plain(Blob.size() - Overhead, '\0');
    const unsigned char* Nonce = reinterpret_cast<const unsigned char*>(Blob.data());
    const int Result =
        crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(Plain.data()), Nonce + crypto_secretbox_NONCEBYTES,
                                   Blob.size() - crypto_secretbox_NONCEBYTES, Nonce, Key);
    sodium_memzero(Key, KeyBytes);
    if (Result != 0)
    {
        RBLWipeString(Plain);
        return false;
    }
    OutPlain = std::move(Plain);
    return true;
}

void RBLWipeString(std::string& Text)
{
    if (!Text.empty())
    {
        sodium_memzero(Text.data(), Text.size());
    }
    Text.clear();
}
