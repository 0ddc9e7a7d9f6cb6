// Service keys: the key rule, pasting, the protected store and its key file, keys.txt, the
// environment's keys, status texts and removal. No key text may appear in any file written.
#include "CinemaTestEnv.h"

#include "Cinema/RBLKeyStore.h"
#include "Cinema/RBLServiceClient.h"

#include "Core/ChildProcess.h"
#include "Core/FileUtil.h"
#include "Core/Paths.h"
#include "Input/ClipboardProvider.h"
#include "Input/PlatformClipboard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Drives the cinema subsystem's key handling from outside: a test boots it, pastes or plants keys,
// then checks the slots in memory, the texts shown to the player and the bytes on disk. The
// environment object keeps its folders between boots, so a second Boot stands for a restart and
// shows what really reached a file. Services are numbered 0 to 6, and that number picks the key
// slot too, except that HiggsfieldReal (3) uses slot 2 and FalLucy (5) uses slot 4. Mock has no
// key to store.
constexpr uint8_t Runway = 0, Kling = 1, Higgsfield = 2, HiggsfieldReal = 3, Fal = 4, FalLucy = 5, Mock = 6;

// The status text shows a key's last four characters, here WXYZ. The three texts differ
// throughout, so a search for one cannot be satisfied by another, and the colon in FalKey shows
// that a colon is legal outside Higgsfield's id:secret pairs.
const std::string RunwayKey = "key_RUNWAY_0123456789abcdefWXYZ";
const std::string FalKey = "fal-7f3e2d1c-aaaa-bbbb-cccc-1234567890ab:77dd";
const std::string EnvKey = "key_FROM_THE_ENVIRONMENT_5678";

// Gives the permission bits alone, such as 0600, without the file type. A failed stat gives -1,
// which equals no mode, so a missing file fails a comparison instead of passing it.
int ModeOf(const std::string& Path)
{
    // The word struct is needed because stat is also the name of the function called below.
    struct stat Info;
    return ::stat(Path.c_str(), &Info) == 0 ? static_cast<int>(Info.st_mode & 0777) : -1;
}

// Every file under the test's folder that holds Needle in its bytes.
std::vector<std::string> FilesHolding(const FCinemaTestEnv& Env, const std::string& Needle)
{
    // An empty result also comes from a folder with no files in it, so it proves something only
    // after a save has taken place.
    std::vector<std::string> Found;
    for (const std::string& Path : CinemaListFilesDeep(Env.Root()))
    {
        if (CinemaRead(Path).find(Needle) != std::string::npos)
            Found.push_back(Path);
    }
    return Found;
}

// GoogleTest builds a new fixture for each test, so each one starts with its own Env; what lasts
// between boots lasts only within one test.
class CinemaKeys : public ::testing::Test
{
protected:
    std::string KeysDat() const { return Env.Saved() + "/AICinema/keys.dat"; }
    std::string KeysTxt() const { return Env.Saved() + "/AICinema/keys.txt"; }
    FCinemaTestEnv Env;
};
} // namespace

TEST(CinemaKeyRule, Table)
{
    // Sixteen characters is the shortest key accepted and 512 the longest; the checks sit on both
    // limits and one step beyond each.
    const std::string Sixteen(16, 'k');
    EXPECT_TRUE(RBLIsValidKeyText(Sixteen));
    EXPECT_TRUE(RBLIsValidKeyText(std::string(512, '~')));
    EXPECT_FALSE(RBLIsValidKeyText(std::string(15, 'k')));
    EXPECT_FALSE(RBLIsValidKeyText(std::string(513, 'k')));
    // DEL (0x7f) comes directly after '~' (0x7e), the last character accepted, and the tab stands
    // for the control characters below the blank.
    for (const char Bad : {' ', '"', '\'', '\\', '\x7f', '\t'})
    {
        std::string Key = Sixteen;
        // Index 5 is inside the text, so trimming the ends could not rescue the key.
        Key[5] = Bad;
        EXPECT_FALSE(RBLIsValidKeyText(Key)) << int(Bad);
    }
    // The two bytes are one accented letter in UTF-8. The text is 18 bytes long, within the
    // limits, so it is refused for its bytes and not for its length.
    EXPECT_FALSE(RBLIsValidKeyText(Sixteen + "\xC3\xA9"));
}

TEST_F(CinemaKeys, PastedKeyIsStoredProtectedAndReadBackAfterARestart)
{
    URBLCinemaSubsystem* Cinema = Env.Boot();
    std::string Message;
    // Cleaning takes off the outer blanks, then the words bearer and key in either case, and the
    // quotes last. The stored key itself begins with "key_" and stays whole, since no blank
    // follows that word.
    ASSERT_TRUE(Cinema->PasteKey(Runway, "  bearer KEY \"" + RunwayKey + "\"  ", Message));
    EXPECT_EQ(Message, "RUNWAY key saved on this computer. TEST KEY asks RUNWAY if it is good.");
    EXPECT_EQ(Cinema->Keys[0], RunwayKey);
    EXPECT_EQ(Cinema->GetKeyStatus(Runway), "set  (ends ...WXYZ)");
    EXPECT_TRUE(Cinema->GetKeyState(Runway));
    EXPECT_FALSE(Cinema->GetKeyState(Kling));
    EXPECT_TRUE(Cinema->GetKeyState(Mock));

    const std::string Bytes = CinemaRead(KeysDat());
    // Stops the test if no full store was written; the searches for leaked text below would
    // otherwise pass for want of anything to search.
    ASSERT_GE(Bytes.size(), 6u + 24u + 16u);
    // The first four bytes mark the format and the fifth is its version. The next test alters each
    // of them.
    EXPECT_EQ(Bytes.substr(0, 5), std::string("RBLK\x01", 5));
    EXPECT_EQ(ModeOf(KeysDat()), 0600);
    EXPECT_EQ(ModeOf(RBLKeyStoreKeyPath()), 0600);
    EXPECT_EQ(RBLKeyStoreKeyPath(), Env.Config() + "/AICinemaKey.bin");
    EXPECT_EQ(FFileUtil::FileSize(RBLKeyStoreKeyPath()), 32);
    EXPECT_TRUE(FilesHolding(Env, RunwayKey).empty());
    EXPECT_TRUE(FilesHolding(Env, "runway").empty()) << "not even the slot names show";
    EXPECT_EQ(Message.find(RunwayKey), std::string::npos);

    // This boot has only the disk to go by, so the key must come from the store opened with the
    // key file.
    URBLCinemaSubsystem* Again = Env.Boot();
    EXPECT_EQ(Again->Keys[0], RunwayKey);
    EXPECT_EQ(Again->GetKeyStatus(Runway), "set  (ends ...WXYZ)");

    // Another key file (another user, a fresh install) cannot open it: no keys, nothing reported.
    FFileUtil::Delete(RBLKeyStoreKeyPath());
    EXPECT_TRUE(Env.Boot()->Keys[0].empty());
}

TEST_F(CinemaKeys, DamagedOrForeignStoresGiveNoKeys)
{
    std::string Ignored;
    ASSERT_TRUE(Env.Boot()->PasteKey(Runway, RunwayKey, Ignored)) << Ignored;
    const std::string Good = CinemaRead(KeysDat());
    struct FCase
    {
        const char* Name;
        std::string Bytes;
    };
    std::string Flipped = Good;
    // XOR with 0x20 turns over exactly one bit, so the byte is sure to differ while the length and
    // header stay right.
    Flipped[Flipped.size() - 3] ^= 0x20;
    std::string Version2 = Good;
    Version2[4] = 2;
    std::string Version3 = Good;
    Version3[4] = 3;
    // Each case is built from Good and spoils one thing: the first keeps just the mark and
    // version, the last changes the fourth byte, K to X, and leaves the rest intact.
    const FCase Cases[] = {{"five bytes", Good.substr(0, 5)},
                           {"changed byte", Flipped},
                           {"version 2", Version2},
                           {"version 3", Version3},
                           {"other magic", "RBLX" + Good.substr(4)}};
    for (const FCase& C : Cases)
    {
        FFileUtil::SaveStringToFile(KeysDat(), C.Bytes);
        URBLCinemaSubsystem* Cinema = Env.Boot();
        EXPECT_TRUE(Cinema->Keys[0].empty()) << C.Name;
        EXPECT_EQ(Cinema->GetKeyStatus(Runway), "not set") << C.Name;
    }
    // A key file others could read is closed down to its owner.
    FFileUtil::SaveStringToFile(KeysDat(), Good);
    ::chmod(RBLKeyStoreKeyPath().c_str(), 0644);
    // The good store opens again after five refused ones, which also shows that those boots left
    // the key file's content alone.
    EXPECT_EQ(Env.Boot()->Keys[0], RunwayKey);
    EXPECT_EQ(ModeOf(RBLKeyStoreKeyPath()), 0600);
}

TEST_F(CinemaKeys, AFifoInPlaceOfTheKeyFileNeitherHangsTheStartNorGivesKeys)
{
    std::string Ignored;
    ASSERT_TRUE(Env.Boot()->PasteKey(Runway, RunwayKey, Ignored)) << Ignored;
    Env.Shutdown();
    // The path must be free first, as mkfifo fails on a name that exists.
    ASSERT_TRUE(FFileUtil::Delete(RBLKeyStoreKeyPath()));
    ASSERT_EQ(::mkfifo(RBLKeyStoreKeyPath().c_str(), 0600), 0);

    // Opening a FIFO to read normally blocks until a writer comes, so the start runs on another
    // thread where a hang can be timed.
    std::future<bool> Started = std::async(std::launch::async, [&] { return Env.Boot()->Keys[0].empty(); });
    const bool bHung = Started.wait_for(std::chrono::seconds(60)) != std::future_status::ready;
    if (bHung)
    {
        // Lets a start that waits on the FIFO read its end, so the test can end.
        const int Writer = ::open(RBLKeyStoreKeyPath().c_str(), O_WRONLY | O_NONBLOCK);
        // A non-blocking open for writing fails when nobody is reading, so there may be nothing to
        // close. When it succeeds, the waiting open returns, and closing gives the reader an end
        // of file.
        if (Writer >= 0)
            ::close(Writer);
    }
    EXPECT_FALSE(bHung) << "the start waits for a writer of the FIFO";
    // get() waits for the other thread to finish, so the subsystem is touched from here only after
    // its start is over.
    EXPECT_TRUE(Started.get());
    EXPECT_EQ(Env.Cinema()->GetKeyStatus(Runway), "not set");
    // Nothing replaces what is there: a new key file would orphan every stored key.
    std::string Message;
    // PasteKey returns true although saving failed: the key is usable in memory, and the message
    // alone tells the player that it will not last.
    ASSERT_TRUE(Env.Cinema()->PasteKey(Runway, RunwayKey, Message));
    EXPECT_EQ(Message,
              "RUNWAY key taken for this session (it could not be saved). TEST KEY asks RUNWAY if it is good.");
    struct stat Info;
    ASSERT_EQ(::lstat(RBLKeyStoreKeyPath().c_str(), &Info), 0);
    EXPECT_TRUE(S_ISFIFO(Info.st_mode));
}

TEST_F(CinemaKeys, PasteCleaningAndRefusals)
{
    URBLCinemaSubsystem* Cinema = Env.Boot();
    std::string Message;
    // The quotes hide the word Bearer from the prefix step. Once they are gone, "Bearer key_..."
    // still has a blank inside and breaks the key rule.
    EXPECT_FALSE(Cinema->PasteKey(Runway, "\"Bearer " + RunwayKey + "\"", Message)) << "quotes first keep Bearer";
    EXPECT_EQ(Message, "That does not look like a key. Copy the key in the service's console, then press PASTE.");
    EXPECT_FALSE(Cinema->PasteKey(Kling, "short", Message));
    EXPECT_TRUE(Cinema->Keys[1].empty());
    EXPECT_TRUE(Cinema->PasteKey(Kling, "Key " + RunwayKey, Message));
    EXPECT_EQ(Cinema->Keys[1], RunwayKey);
    EXPECT_FALSE(Cinema->PasteKey(Mock, RunwayKey, Message));

    // The clipboard.
    auto Clipboard = std::make_shared<FMemoryClipboard>();
    // The provider is global to the process, so it is reset at the end of the test. The checks
    // between are EXPECTs, which let the reset run even when one fails.
    FPlatformClipboard::SetProvider(Clipboard);
    Clipboard->Copy("   ");
    EXPECT_FALSE(Cinema->PasteKeyFromClipboard(Message));
    EXPECT_EQ(Message, "The clipboard is empty. Copy your key in the service's console first.");
    // PasteKeyFromClipboard takes no service argument and works on the selected one.
    Cinema->Service = ERBLCinemaService::FalLucy;
    Clipboard->Copy(FalKey + "\n");
    EXPECT_TRUE(Cinema->PasteKeyFromClipboard(Message));
    EXPECT_EQ(Cinema->Keys[4], FalKey) << "FalLucy shares fal's slot";
    FPlatformClipboard::SetProvider(nullptr);
}

TEST_F(CinemaKeys, HiggsfieldKeyInTwoSteps)
{
    URBLCinemaSubsystem* Cinema = Env.Boot();
    std::string Message;
    const std::string Id = "id_0123456789abcdef";
    const std::string Secret = "secret_0123456789abcdef";
    // A text without a colon counts as the first half. It is given to service 3 and finished
    // through service 2, because both share the waiting id as well as the slot.
    ASSERT_TRUE(Cinema->PasteKey(HiggsfieldReal, Id, Message));
    EXPECT_EQ(Message, "Key ID taken. Now copy the key SECRET and press PASTE again.");
    EXPECT_EQ(Cinema->GetKeyStatus(Higgsfield), "id taken - now the secret");
    EXPECT_FALSE(FFileUtil::Exists(KeysDat())) << "nothing is saved for an id alone";
    EXPECT_FALSE(Cinema->PasteKey(Higgsfield, "bad", Message));
    EXPECT_EQ(Cinema->PendingKeyId, Id) << "a refused text leaves the id waiting";
    ASSERT_TRUE(Cinema->PasteKey(Higgsfield, Secret, Message));
    EXPECT_EQ(Cinema->Keys[2], Id + ":" + Secret);
    EXPECT_TRUE(Cinema->PendingKeyId.empty());

    ASSERT_TRUE(Cinema->PasteKey(Higgsfield, Id, Message));
    Cinema->CycleService();
    EXPECT_TRUE(Cinema->PendingKeyId.empty()) << "a change of service forgets the id";
    // A text that already has the colon is stored in one step. The leading "a" makes it differ
    // from the pair saved earlier, so the check cannot pass on the old value.
    ASSERT_TRUE(Cinema->PasteKey(Higgsfield, "a" + Id + ":" + Secret, Message));
    EXPECT_EQ(Cinema->Keys[2], "a" + Id + ":" + Secret);
    EXPECT_TRUE(FilesHolding(Env, Secret).empty());
}

TEST_F(CinemaKeys, KeysTxtIsImportedThenDeleted)
{
    // The folder is made by hand because the file must be in place before the first boot.
    FFileUtil::MakeDirectory(Env.Saved() + "/AICinema");
    FFileUtil::SaveStringToFile(KeysTxt(),
                                "   FAL = " + FalKey + "  \nveo=" + RunwayKey + "\nno equals sign\nkling=short\n");
    // One usable line is enough for the whole file to be taken and deleted: the name is matched
    // without regard to case and blanks are trimmed, while the unknown name, the line without '='
    // and the five-character key are passed over.
    URBLCinemaSubsystem* Cinema = Env.Boot();
    EXPECT_EQ(Cinema->Keys[4], FalKey);
    EXPECT_TRUE(Cinema->Keys[1].empty());
    EXPECT_FALSE(FFileUtil::Exists(KeysTxt()));
    EXPECT_TRUE(FilesHolding(Env, FalKey).empty());
    EXPECT_EQ(Env.Boot()->Keys[4], FalKey);

    const std::string Foreign = "higgsfield-real=" + RunwayKey + "\nmock=" + RunwayKey + "\n";
    FFileUtil::SaveStringToFile(KeysTxt(), Foreign);
    Env.Boot();
    EXPECT_EQ(CinemaRead(KeysTxt()), Foreign) << "names of no slot owner: the file stays untouched";
}

TEST_F(CinemaKeys, EnvironmentKeyLastsTheSessionAndKeepsTheStoredOne)
{
    std::string Message;
    ASSERT_TRUE(Env.Boot()->PasteKey(Runway, RunwayKey, Message));

    Env.SetEnv("RBL_RUNWAY_KEY", "  " + EnvKey + "\n");
    URBLCinemaSubsystem* Cinema = Env.Boot();
    EXPECT_EQ(Cinema->Keys[0], EnvKey);
    EXPECT_EQ(Cinema->GetKeyStatus(Runway), "set for this session (environment)");
    // Saving fal's key rewrites the store while slot 0 holds the borrowed key. The save must write
    // Runway's stored key there and leave the borrowed one out.
    ASSERT_TRUE(Cinema->PasteKey(Fal, FalKey, Message));
    EXPECT_TRUE(FilesHolding(Env, EnvKey).empty()) << "the environment's key never reaches a file";
    const auto Client = std::dynamic_pointer_cast<FRBLServiceClient>(Cinema->MakeService(Runway));
    ASSERT_TRUE(Client);
    EXPECT_EQ(Client->GetConfig().Key, EnvKey);

    unsetenv("RBL_RUNWAY_KEY");
    Cinema = Env.Boot();
    EXPECT_EQ(Cinema->Keys[0], RunwayKey) << "the stored key survived the save made while the environment lent one";
    EXPECT_EQ(Cinema->Keys[4], FalKey);
}

TEST_F(CinemaKeys, EachClientGetsOnlyItsOwnKey)
{
    URBLCinemaSubsystem* Cinema = Env.Boot();
    std::string Message;
    ASSERT_TRUE(Cinema->PasteKey(Runway, RunwayKey, Message)) << Message;
    ASSERT_TRUE(Cinema->PasteKey(Higgsfield, "id_0123456789abcdef:secret_0123456789", Message)) << Message;
    ASSERT_TRUE(Cinema->PasteKey(Fal, FalKey, Message)) << Message;
    Cinema->Models[Fal] = "fal-ai/some-model";
    // Meant for services whose client is an FRBLServiceClient, since the cast's result is used
    // unchecked. The lambda returns a copy, so the settings outlive the client.
    auto Config = [&](uint8_t Service)
    { return std::dynamic_pointer_cast<FRBLServiceClient>(Cinema->MakeService(Service))->GetConfig(); };
    EXPECT_EQ(Config(Runway).Key, RunwayKey);
    EXPECT_TRUE(Config(Runway).StoreKey.empty());
    EXPECT_TRUE(Config(Fal).StoreKey.empty());
    EXPECT_EQ(Config(FalLucy).Key, FalKey);
    EXPECT_EQ(Config(Fal).Model, "fal-ai/some-model");
    EXPECT_TRUE(Config(Kling).Key.empty());
    EXPECT_EQ(Config(Kling).StoreKey, Cinema->Keys[2]) << "Kling's clips go through the Higgsfield file store";
    EXPECT_EQ(Config(HiggsfieldReal).Resolution, "720p");
    EXPECT_EQ(Cinema->MakeService(Mock)->GetService(), ERBLCinemaService::Mock);
}

TEST_F(CinemaKeys, RemovingEveryKeyDeletesTheStore)
{
    URBLCinemaSubsystem* Cinema = Env.Boot();
    std::string Message;
    ASSERT_TRUE(Cinema->PasteKey(Runway, RunwayKey, Message)) << Message;
    ASSERT_TRUE(Cinema->PasteKey(Fal, FalKey, Message)) << Message;
    Cinema->RemoveKey(Runway);
    EXPECT_EQ(Cinema->KeyMessage, "RUNWAY key removed from this computer.");
    EXPECT_TRUE(FFileUtil::Exists(KeysDat()));
    // Removing through FalLucy empties the slot it shares with Fal. That was the last key, so the
    // store goes too instead of being rewritten as after the first removal.
    Cinema->RemoveKey(FalLucy);
    EXPECT_FALSE(FFileUtil::Exists(KeysDat()));
    EXPECT_EQ(Cinema->GetKeyStatus(Fal), "not set");
}

TEST_F(CinemaKeys, MockModeNeedsAndWritesNothing)
{
    // Mock mode works in a folder of its own, so a keys.txt is planted there, where an import
    // would find it.
    FFileUtil::MakeDirectory(Env.Saved() + "/AICinemaTests");
    FFileUtil::SaveStringToFile(Env.Saved() + "/AICinemaTests/keys.txt", "fal=" + FalKey + "\n");
    URBLCinemaSubsystem* Cinema = Env.Boot("-RBLCinemaMock");
    EXPECT_EQ(Cinema->GetKeyStatus(Mock), "not needed");
    EXPECT_TRUE(Cinema->Keys[4].empty()) << "no key file is read";
    EXPECT_TRUE(FFileUtil::Exists(Env.Saved() + "/AICinemaTests/keys.txt"));
    Cinema->CycleService();
    EXPECT_EQ(Cinema->Service, ERBLCinemaService::Mock);
    EXPECT_FALSE(FFileUtil::Exists(Env.Config() + "/GameUserSettings.ini"));
    EXPECT_EQ(Cinema->GetCinemaDir(), Env.Saved() + "/AICinemaTests");
}

TEST_F(CinemaKeys, AStoreThatCannotBeReadIsKeptAsideAndTold)
{
    std::string Message;
    ASSERT_TRUE(Env.Boot()->PasteKey(Runway, RunwayKey, Message)) << Message;
    std::string Damaged = CinemaRead(KeysDat());
    Damaged[Damaged.size() - 3] ^= 0x20;
    ASSERT_TRUE(FFileUtil::SaveStringToFile(KeysDat(), Damaged));
    URBLCinemaSubsystem* Cinema = Env.Boot();
    EXPECT_TRUE(Cinema->Keys[0].empty());
    EXPECT_NE(Cinema->KeyMessage.find("The stored keys could not be read; the old store was kept as keys.dat.damaged-"),
              std::string::npos)
        << Cinema->KeyMessage;
    std::vector<std::string> Aside;
    // The name ends in a suffix that the test does not know, so the file is found by its
    // beginning.
    for (const std::string& File : CinemaListFilesDeep(FPaths::GetPath(KeysDat())))
        if (FPaths::GetCleanFilename(File).rfind("keys.dat.damaged-", 0) == 0)
            Aside.push_back(File);
    ASSERT_EQ(Aside.size(), 1u);
    EXPECT_EQ(CinemaRead(Aside[0]), Damaged) << "the old store is kept as it was";

    ASSERT_TRUE(Cinema->PasteKey(Fal, FalKey, Message));
    EXPECT_EQ(CinemaRead(Aside[0]), Damaged) << "a new paste never replaces the store kept aside";
    EXPECT_EQ(Env.Boot()->Keys[4], FalKey);

    // A link in place of the store is not followed.
    ASSERT_TRUE(FFileUtil::Delete(KeysDat()));
    ASSERT_EQ(::symlink(Aside[0].c_str(), KeysDat().c_str()), 0);
    EXPECT_TRUE(Env.Boot()->Keys[4].empty());
    struct stat Info;
    // lstat looks at the link itself, so its failure means that nothing at all is left under the
    // store's name.
    EXPECT_NE(::lstat(KeysDat().c_str(), &Info), 0) << "the link was moved aside";
}

TEST_F(CinemaKeys, TheKeyFileIsWrittenWholeAndNoChildSeesAKey)
{
    std::string Message;
    // Set before the boot, which is when the environment's keys are read.
    Env.SetEnv("RBL_FAL_KEY", FalKey);
    URBLCinemaSubsystem* Cinema = Env.Boot();
    ASSERT_TRUE(Cinema->PasteKey(Runway, RunwayKey, Message));
    EXPECT_EQ(FFileUtil::FileSize(RBLKeyStoreKeyPath()), 32);
    for (const std::string& File : CinemaListFilesDeep(Env.Config()))
        EXPECT_EQ(File.find(".tmp"), std::string::npos) << File << ": no temporary key file is left";

    FChildProcessParams Params;
    // This program prints the environment it was given, so its output is exactly what a child
    // process can see.
    Params.Program = "/usr/bin/env";
    int32_t Code = -1;
    std::string Output;
    ASSERT_TRUE(FChildProcess::Run(Params, 30.0, Code, &Output));
    EXPECT_EQ(Output.find(FalKey), std::string::npos) << "the environment's key is never handed to a child";
    EXPECT_EQ(Output.find("RBL_FAL_KEY"), std::string::npos);
    // Also shows that the output is not empty, without which the two searches above would prove
    // nothing.
    EXPECT_NE(Output.find("RBL_SAVED_DIR"), std::string::npos) << "the rest of the environment goes as it is";
}
