// The service keys of the AI cinema: the key rule, pasting (with the two-step Higgsfield entry),
// the protected "keys.dat", the plain "keys.txt" imported once and deleted, the keys the
// environment lends to the running process, the status the pages show, and removal. Key text never
// goes into a message, a status (only its last four characters) or a file in the clear.
#include "Cinema/RBLCinemaSubsystem.h"

#include "Cinema/RBLKeyStore.h"
#include "Cinema/RBLSaveStringAtomic.h"

#include "Core/ChildProcess.h"
#include "Core/FileUtil.h"
#include "Core/Json.h"
#include "Core/JsonWriter.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"
#include "Input/PlatformClipboard.h"

#include <sys/stat.h>

#include <cstdlib>

namespace
{
// The services that own a key slot (their number is their slot), in the store's order.
const ERBLCinemaService SlotOwners[] = {ERBLCinemaService::Runway, ERBLCinemaService::Kling,
                                        ERBLCinemaService::Higgsfield, ERBLCinemaService::Fal};
// Paired with SlotOwners by position in LoadEnvironmentKeys, so a new service needs an entry at
// the same index in both arrays.
const char* const EnvironmentNames[] = {"RBL_RUNWAY_KEY", "RBL_KLING_KEY", "RBL_HIGGSFIELD_KEY", "RBL_FAL_KEY"};

const char* const NotAKey = "That does not look like a key. Copy the key in the service's console, then press PASTE.";

bool StartsWithWord(const std::string& Text, const char* Word)
{
    return FStringUtil::StartsWith(Text, Word, true);
}

// An empty result means there is no cinema folder: LoadKeys then leaves the slots as they are, and
// SaveKeys reports failure.
std::string KeysDatPath(const URBLCinemaSubsystem& Cinema)
{
    const std::string Dir = Cinema.GetCinemaDir();
    return Dir.empty() ? std::string() : FPaths::Combine(Dir, "keys.dat");
}

std::string KeysTxtPath(const URBLCinemaSubsystem& Cinema)
{
    const std::string Dir = Cinema.GetCinemaDir();
    return Dir.empty() ? std::string() : FPaths::Combine(Dir, "keys.txt");
}
} // namespace

// Accepts 16 to 512 printable ASCII characters without blanks, quotes or backslashes. The colon is
// allowed, which the joined "id:secret" form needs. The lower bound also lets GetKeyStatus cut the
// last four characters without checking the length.
bool RBLIsValidKeyText(const std::string& Text)
{
    if (Text.size() < 16 || Text.size() > 512)
    {
        return false;
    }
    for (const char C : Text)
    {
        // Gives bytes outside ASCII their values 128 to 255 whether char is signed or not, so the
        // upper bound refuses them.
        const unsigned char U = static_cast<unsigned char>(C);
        if (U < 33 || U > 126 || U == '"' || U == '\'' || U == '\\')
        {
            return false;
        }
    }
    return true;
}

// Numbers from RBLCinemaChoosableServices on need no key and count as ready; the test also comes
// before the slot is used as an index. A key lent by the environment counts, because it sits in
// Keys like a stored one.
bool URBLCinemaSubsystem::GetKeyState(uint8_t InService) const
{
    const ERBLCinemaService Kind = static_cast<ERBLCinemaService>(InService);
    if (InService >= RBLCinemaChoosableServices)
    {
        return true;
    }
    return !Keys[RBLCinemaKeySlot(Kind)].empty();
}

std::string URBLCinemaSubsystem::GetKeyStatus(uint8_t InService) const
{
    if (InService >= RBLCinemaChoosableServices)
    {
        return "not needed";
    }
    const uint8_t Slot = RBLCinemaKeySlot(static_cast<ERBLCinemaService>(InService));
    // Tested before the stored key, so a half-finished entry is shown even while an older key
    // still fills the slot.
    if (Slot == 2 && !PendingKeyId.empty())
    {
        return "id taken - now the secret";
    }
    const std::string& Key = Keys[Slot];
    if (Key.empty())
    {
        return "not set";
    }
    if (bKeyFromEnvironment[Slot])
    {
        return "set for this session (environment)";
    }
    return "set  (ends ..." + Key.substr(Key.size() - 4) + ")";
}

// Takes Text by value so that it can wipe its own copy. True means the text was accepted, which
// includes a first half that still waits for its secret and a key that could not be saved;
// OutMessage tells these apart. A service that needs no key returns false and leaves OutMessage as
// it was.
bool URBLCinemaSubsystem::PasteKey(uint8_t InService, std::string Text, std::string& OutMessage)
{
    if (InService >= RBLCinemaChoosableServices)
    {
        RBLWipeString(Text);
        return false;
    }
    const ERBLCinemaService Kind = static_cast<ERBLCinemaService>(InService);
    const uint8_t Slot = RBLCinemaKeySlot(Kind);

    std::string Clean = FStringUtil::Trim(Text);
    RBLWipeString(Text);
    // Copies the rest to a new string and wipes the old one, since erasing in place would leave
    // key characters behind the new end of the buffer.
    auto DropPrefix = [&Clean](size_t Count)
    {
        std::string Rest = Clean.substr(Count);
        RBLWipeString(Clean);
        Clean = std::move(Rest);
    };
    // Prefixes go before quotes, so a header value copied with a quoted key, such as Bearer "abc",
    // is reduced to abc.
    if (StartsWithWord(Clean, "Bearer "))
    {
        DropPrefix(7);
    }
    if (StartsWithWord(Clean, "Key "))
    {
        DropPrefix(4);
    }
    if (!Clean.empty() && Clean.front() == '"')
    {
        DropPrefix(1);
    }
    if (!Clean.empty() && Clean.back() == '"')
    {
        Clean.back() = '\0';
        Clean.pop_back();
    }

    // Without a colon, text for this slot is one half of a pair: the first paste is held as the
    // id, the second is joined to it as id:secret. Text with a colon is taken as the whole pair
    // and skips this step.
    if (Slot == 2 && Clean.find(':') == std::string::npos)
    {
        // Each half must pass the key rule by itself. A refused secret leaves PendingKeyId alone,
        // so the player can paste the secret again without starting over.
        if (!RBLIsValidKeyText(Clean))
        {
            RBLWipeString(Clean);
            OutMessage = NotAKey;
            return false;
        }
        if (PendingKeyId.empty())
        {
            // The id is held in memory and not saved; a key already in the slot stays in use until
            // the secret arrives.
            PendingKeyId = std::move(Clean);
            OutMessage = "Key ID taken. Now copy the key SECRET and press PASTE again.";
            return true;
        }
        std::string Joined = PendingKeyId + ":" + Clean;
        RBLWipeString(Clean);
        Clean = std::move(Joined);
    }
    // Any paste that gets this far ends a pending entry, whichever service it is for. It also
    // precedes the check of the joined text: two halves of 300 characters make 601, are refused,
    // and the entry starts again with the id.
    RBLWipeString(PendingKeyId);

    if (!RBLIsValidKeyText(Clean))
    {
        RBLWipeString(Clean);
        OutMessage = NotAKey;
        return false;
    }
    RBLWipeString(Keys[Slot]);
    Keys[Slot] = std::move(Clean);
    // Must be lowered before SaveKeys, which writes StoredKeys instead of Keys for a slot whose
    // flag is up and would leave the new key out of the store.
    bKeyFromEnvironment[Slot] = false;
    RBLWipeString(StoredKeys[Slot]);
    const bool bSaved = SaveKeys();
    const char* Title = RBLCinemaServiceTitle(Kind);
    OutMessage = FStringUtil::Printf(
        "%s key %s. TEST KEY asks %s if it is good.", Title,
        bSaved ? "saved on this computer" : "taken for this session (it could not be saved)", Title);
    KeyMessage.clear();
    return true;
}

bool URBLCinemaSubsystem::PasteKeyFromClipboard(std::string& OutMessage)
{
    std::string Text = FPlatformClipboard::Paste();
    if (FStringUtil::Trim(Text).empty())
    {
        RBLWipeString(Text);
        OutMessage = "The clipboard is empty. Copy your key in the service's console first.";
        return false;
    }
    // The text goes to the currently selected service and is moved, so PasteKey wipes the one copy
    // there is.
    return PasteKey(static_cast<uint8_t>(Service), std::move(Text), OutMessage);
}

// Clears both copies and the flag first, then lets SaveKeys rewrite the store from what is left.
// The environment variable itself is not touched, so a later LoadEnvironmentKeys would lend its
// key again.
void URBLCinemaSubsystem::RemoveKey(uint8_t InService)
{
    if (InService >= RBLCinemaChoosableServices)
    {
        return;
    }
    const ERBLCinemaService Kind = static_cast<ERBLCinemaService>(InService);
    const uint8_t Slot = RBLCinemaKeySlot(Kind);
    RBLWipeString(Keys[Slot]);
    RBLWipeString(StoredKeys[Slot]);
    bKeyFromEnvironment[Slot] = false;
    RBLWipeString(PendingKeyId);
    SaveKeys();
    KeyMessage = FStringUtil::Printf("%s key removed from this computer.", RBLCinemaServiceTitle(Kind));
}

// A missing store is the normal first start and leaves no message. One that is not a regular file,
// has the wrong header or cannot be unprotected is kept aside and reported through KeyMessage.
void URBLCinemaSubsystem::LoadKeys()
{
    const std::string Path = KeysDatPath(*this);
    if (Path.empty())
    {
        return;
    }
    // A store that cannot be opened (its key file lost or replaced) is kept aside, never replaced
    // by a store holding only the next pasted key, and the player is told.
    auto KeepStoreAside = [this, &Path]()
    {
        const std::string Aside = FFileUtil::KeepAside(Path);
        KeyMessage = Aside.empty() ? std::string("The stored keys could not be read. Paste your keys again.")
                                   : "The stored keys could not be read; the old store was kept as " +
                                         FPaths::GetCleanFilename(Aside) + ". Paste your keys again.";
    };
    struct stat Link;
    // lstat looks at the path itself, so a symbolic link fails the regular-file test below instead
    // of being followed.
    if (::lstat(Path.c_str(), &Link) != 0)
    {
        return;
    }
    std::string Bytes;
    if (!S_ISREG(Link.st_mode) || !FFileUtil::LoadFileToString(Path, Bytes, 1 << 20))
    {
        RBLWipeString(Bytes);
        KeepStoreAside();
        return;
    }
    // Version 1 only: the scrambled version 2 of older builds is read as no keys (it had a key built in).
    if (Bytes.size() < 6 || Bytes.compare(0, 4, "RBLK") != 0 || Bytes[4] != 1)
    {
        RBLWipeString(Bytes);
        KeepStoreAside();
        return;
    }
    std::string Plain;
    const bool bOpened = RBLUnprotectBytes(Bytes.substr(5), Plain);
    RBLWipeString(Bytes);
    if (!bOpened)
    {
        KeepStoreAside();
        return;
    }
    // A closing zero byte is not part of the JSON text and would make the parser refuse it.
    if (!Plain.empty() && Plain.back() == '\0')
    {
        Plain.pop_back();
    }
    FJson Root;
    if (FJsonUtil::ParseObject(Plain, Root))
    {
        for (const ERBLCinemaService Owner : SlotOwners)
        {
            std::string Key;
            // Entries are judged one by one: a missing or invalid key leaves its slot alone and
            // the others still load.
            if (FJsonUtil::TryGetStringField(Root, RBLCinemaServiceName(Owner), Key) && RBLIsValidKeyText(Key))
            {
                const uint8_t Slot = static_cast<uint8_t>(Owner);
                RBLWipeString(Keys[Slot]);
                Keys[Slot] = std::move(Key);
            }
            RBLWipeString(Key);
        }
        // The parser holds its own copies of the values, so they are wiped in the tree before it
        // is freed. The type test is needed because get_ref throws on a value that is not a
        // string.
        for (auto& Member : Root.items())
        {
            if (Member.value().is_string())
            {
                std::string& Value = Member.value().get_ref<std::string&>();
                RBLWipeString(Value);
            }
        }
    }
    RBLWipeString(Plain);
}

// Rewrites the whole store from the slots, so callers must have Keys, StoredKeys and the
// environment flags in their final state first. In mock mode it answers true without touching the
// disk.
bool URBLCinemaSubsystem::SaveKeys()
{
    if (bMock)
    {
        return true;
    }
    const std::string Path = KeysDatPath(*this);
    if (Path.empty())
    {
        return false;
    }
    FJson Root = FJson::object();
    for (const ERBLCinemaService Owner : SlotOwners)
    {
        const uint8_t Slot = static_cast<uint8_t>(Owner);
        // A slot the environment lends keeps the key that was stored for it.
        const std::string& Key = bKeyFromEnvironment[Slot] ? StoredKeys[Slot] : Keys[Slot];
        if (!Key.empty())
        {
            Root[RBLCinemaServiceName(Owner)] = Key;
        }
    }
    // With no key left the store is deleted rather than written empty.
    if (Root.empty())
    {
        return FFileUtil::Delete(Path);
    }
    std::string Plain = FJsonWriter::WritePretty(Root);
    for (auto& Member : Root.items())
    {
        RBLWipeString(Member.value().get_ref<std::string&>());
    }
    std::string Blob;
    const bool bProtected = RBLProtectBytes(Plain, Blob);
    RBLWipeString(Plain);
    if (!bProtected)
    {
        return false;
    }
    // The layout is four letters, one version byte with the value 1 (not the digit), then the
    // protected bytes from offset 5. LoadKeys checks and skips the same five bytes, so both must
    // change together.
    std::string File = "RBLK";
    File += static_cast<char>(1);
    File += Blob;
    if (!RBLSaveStringAtomic(Path, File))
    {
        return false;
    }
    ::chmod(Path.c_str(), S_IRUSR | S_IWUSR);
    return true;
}

// Reads lines of the form name=key; a key found here replaces the one in its slot. Lines without
// an equals sign, with an unknown name or with an invalid key are passed over.
void URBLCinemaSubsystem::ImportKeysTxt()
{
    const std::string Path = KeysTxtPath(*this);
    std::string Text;
    if (Path.empty() || !FFileUtil::LoadFileToString(Path, Text) || Text.empty())
    {
        return;
    }
    int32_t Imported = 0;
    for (std::string& Line : FStringUtil::Split(Text, "\n", true))
    {
        std::string Name, Key;
        if (FStringUtil::SplitFirst(Line, "=", Name, Key))
        {
            Name = FStringUtil::Trim(Name);
            std::string Trimmed = FStringUtil::Trim(Key);
            RBLWipeString(Key);
            ERBLCinemaService Owner = ERBLCinemaService::Mock;
            // The service must own its slot, meaning its slot number equals its own number. That
            // keeps a service mapped to another's slot from overwriting that key, and makes the
            // plain cast below the right index.
            if (RBLParseCinemaService(Name.c_str(), Owner) && RBLCinemaKeySlot(Owner) == static_cast<uint8_t>(Owner) &&
                Owner != ERBLCinemaService::Mock && RBLIsValidKeyText(Trimmed))
            {
                const uint8_t Slot = static_cast<uint8_t>(Owner);
                RBLWipeString(Keys[Slot]);
                Keys[Slot] = std::move(Trimmed);
                ++Imported;
            }
            RBLWipeString(Trimmed);
        }
        RBLWipeString(Line);
    }
    RBLWipeString(Text);
    // The text file is deleted once at least one key was taken and SaveKeys answered true;
    // otherwise it stays for another try. With two good lines and one bad, Imported is 2 and the
    // whole file goes, the bad line included.
    if (Imported > 0 && SaveKeys())
    {
        FFileUtil::Delete(Path);
    }
}

// Call once, after LoadKeys and ImportKeysTxt. A second call would move the lent key into
// StoredKeys, from where SaveKeys would write it to disk; a key imported afterwards would be left
// out of the store, because the slot's flag is already up.
void URBLCinemaSubsystem::LoadEnvironmentKeys()
{
    for (size_t I = 0; I < std::size(SlotOwners); ++I)
    {
        // The encoder and the file browser are never handed a key through their environment.
        FChildProcess::HideEnvironmentVariable(EnvironmentNames[I]);
        const char* Value = std::getenv(EnvironmentNames[I]);
        if (!Value)
        {
            continue;
        }
        std::string Key = FStringUtil::Trim(Value);
        // An invalid value is ignored, and the stored key stays in use.
        if (RBLIsValidKeyText(Key))
        {
            const uint8_t Slot = static_cast<uint8_t>(SlotOwners[I]);
            RBLWipeString(StoredKeys[Slot]);
            // Sets the stored key aside before the lent one takes its place. With A in the store
            // and B in the environment, Keys holds B for this session, while SaveKeys goes on
            // writing A.
            StoredKeys[Slot] = std::move(Keys[Slot]);
            Keys[Slot] = std::move(Key);
            bKeyFromEnvironment[Slot] = true;
        }
        RBLWipeString(Key);
    }
}
