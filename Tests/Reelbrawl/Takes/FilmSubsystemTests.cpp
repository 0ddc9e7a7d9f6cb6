// The run film: its folder, manifest and pointer file, take saves on the worker pool, clip records.
#include "SceneFlow/RBLGameModule.h"
#include "Takes/RBLFilmSubsystem.h"
#include "Takes/RBLTakeFile.h"

#include "Support/GameTestWorld.h"

#include "Physics/PhysicsModule.h"

#include "World/GameInstance.h"

#include "Core/FileUtil.h"
#include "Core/Json.h"
#include "Core/Paths.h"

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Several fields follow from the take number, so a mixed-up clip shows: take 4 has seed 1004, 8
// kills, no challenge and 16.5 game seconds. Halves are exact in a float, which lets the tests
// compare the seconds for equality after a trip through JSON.
FRBLFilmClip MakeClip(int32_t Take)
{
    FRBLFilmClip Clip;
    Clip.Seed = 1000 + Take;
    Clip.Location = Take % 5;
    Clip.Theme = 2;
    Clip.Depth = 3;
    Clip.Heat = 5;
    Clip.Unlocks = 9;
    Clip.RunLevel = 1;
    Clip.Setup = Take;
    Clip.bChallenge = Take % 2 == 1;
    Clip.Map = "/Game/RBL/Maps/L_Generated";
    Clip.Title = "Setup " + std::to_string(Take);
    Clip.Table = {1, 2, 11};
    Clip.Take = Take;
    Clip.Kills = 2 * Take;
    Clip.Edits = 1;
    Clip.GameSeconds = 12.5f + static_cast<float>(Take);
    return Clip;
}

// Both length and content depend on the take: take 1 is 65 bytes of value 1, take 5 is 69 bytes of
// value 5. Swapped or cut files therefore never compare equal.
std::vector<uint8_t> TakeBytes(int32_t Take)
{
    return std::vector<uint8_t>(64 + static_cast<size_t>(Take), static_cast<uint8_t>(Take));
}

// A failed load is not reported here; the caller's comparison or parse has to catch it.
std::string ReadText(const std::string& Path)
{
    std::string Text;
    FFileUtil::LoadFileToString(Path, Text);
    return Text;
}

// The assertion fails the test but returns from this helper only, so the calling test runs on.
void WriteText(const std::string& Path, const std::string& Text)
{
    ASSERT_TRUE(FFileUtil::SaveStringToFile(Path, Text)) << Path;
}
} // namespace

// Film is the running game's own subsystem. AddTake puts a take on its pending list, the file is
// written on a worker, and CollectSaves turns the finished save into a clip, so tests collect
// before they count clips. Reopen gives a second subsystem that knows only what is on disk.
class FilmSubsystem : public FGameTestFixture
{
protected:
    FGameTestOptions MakeOptions() const override
    {
        FGameTestOptions Options;
        // Derived fixtures fill ExtraSwitches before they call this class's SetUp, because the
        // switches have to be there when the options are read.
        Options.CommandLine = "-RBLNoLogos " + ExtraSwitches;
        Options.ModuleStartups = {&FPhysicsModule::Startup, &FReelbrawlModule::Startup};
        return Options;
    }

    void SetUp() override
    {
        FGameTestFixture::SetUp();
        ASSERT_TRUE(Game().OpenMap("/Game/RBL/Maps/L_TestStage")) << Game().GetLastError();
        Film = URBLFilmSubsystem::Get(GetWorld());
        ASSERT_NE(Film, nullptr);
    }

    // Waits for the oldest save and collects it; false when nothing was pending.
    bool CollectOne()
    {
        // Checked first because front() on an empty list is undefined. True means that a save was
        // waited for, not that it succeeded.
        if (Film->PendingSaves.empty())
        {
            return false;
        }
        Film->PendingSaves.front()->Result.Wait();
        Film->CollectSaves();
        return true;
    }

    void CollectAll()
    {
        // A failed save stays at the head of the list, so without the bSaveFailed check CollectOne
        // would return true for it again and again and the loop would not end.
        while (!Film->bSaveFailed && CollectOne())
        {
        }
    }

    // A fresh subsystem over the same film root, as the next start of the game has it.
    URBLFilmSubsystem* Reopen() const
    {
        URBLFilmSubsystem* Fresh = NewObject<URBLFilmSubsystem>();
        // The root has to be set before OpenLatestFilm, which looks for latest.txt in it.
        Fresh->FilmRoot = Film->FilmRoot;
        Fresh->OpenLatestFilm();
        return Fresh;
    }

    std::string ExtraSwitches;
    URBLFilmSubsystem* Film = nullptr;
};

TEST_F(FilmSubsystem, FiveTakesGoOnFilmAndAFailedSaveIsRetried)
{
    EXPECT_EQ(Film->FilmRoot, FPaths::Combine(FPaths::ProjectSavedDir(), "Films"));
    EXPECT_TRUE(Film->RunName.empty()) << "no film at first start";
    // Take 1 makes 65 bytes, and the size check below shows that a refusal leaves the caller's
    // buffer whole.
    std::vector<uint8_t> Refused = TakeBytes(1);
    EXPECT_FALSE(Film->AddTake(MakeClip(1), Refused)) << "no film open";
    EXPECT_EQ(Refused.size(), 65u) << "a refused take keeps its bytes";

    ASSERT_TRUE(Film->NewRunFilm("Run-7"));
    EXPECT_EQ(Film->Status, "New run film. Every setup that wraps goes on it.");
    EXPECT_EQ(Film->RunName.size(), 24u) << Film->RunName; // 20260518_142233_1A2B3C4D
    EXPECT_EQ(ReadText(FPaths::Combine(Film->FilmRoot, "latest.txt")), Film->RunName);

    // The third take's file cannot be written (a folder stands in its place).
    const std::string Blocker = Film->GetClipTakePath(2);
    // Made before the takes are handed over, so the worker meets the folder whenever it gets to
    // the third file. Index 2 is the third take, since paths count from 0.
    ASSERT_TRUE(FFileUtil::MakeDirectory(Blocker));
    for (int32_t Take = 1; Take <= 4; ++Take)
    {
        // An accepted take empties the buffer, so each pass needs a new one.
        std::vector<uint8_t> Bytes = TakeBytes(Take);
        ASSERT_TRUE(Film->AddTake(MakeClip(Take), Bytes)) << Take;
        EXPECT_TRUE(Bytes.empty());
    }
    // This one buffer is offered three times. Both refusals leave its bytes alone, so the last
    // offer can still put the complete take on film.
    std::vector<uint8_t> Fifth = TakeBytes(5);
    EXPECT_FALSE(Film->AddTake(MakeClip(5), Fifth)) << "four saves pending";
    EXPECT_EQ(Film->GetClipCount(), 0) << "clips join once their file is written";

    // Takes 1 and 2 become clips, take 3 fails and stops the loop, and takes 3 and 4 stay pending:
    // two clips and two saves.
    CollectAll();
    EXPECT_EQ(Film->GetClipCount(), 2);
    EXPECT_TRUE(Film->bSaveFailed);
    EXPECT_EQ(Film->Status, "Take could not be saved. Free storage and retry; keep the game open to retain this take.");
    EXPECT_EQ(Film->GetPendingSaveCount(), 2) << "the failed save waits at the head";
    EXPECT_FALSE(Film->AddTake(MakeClip(5), Fifth)) << "no takes while a save failed";

    ASSERT_TRUE(FFileUtil::DeleteDirectory(Blocker));
    // Retrying clears bSaveFailed at once, before the outcome is known. CollectAll depends on
    // that, as it does nothing while the flag is set.
    Film->RetrySave();
    EXPECT_EQ(Film->Status, "Retrying take save...");
    EXPECT_FALSE(Film->bSaveFailed);
    CollectAll();
    // Take 4 waited behind take 3, so the retry keeps the hand-over order that the loop below
    // checks.
    EXPECT_EQ(Film->GetClipCount(), 4);
    ASSERT_TRUE(Film->AddTake(MakeClip(5), Fifth));
    CollectAll();
    ASSERT_EQ(Film->GetClipCount(), 5);
    EXPECT_EQ(Film->Status, "5 setups on film");

    // Files in hand-over order: clip n has take n, its bytes and its scene number.
    for (int32_t Index = 0; Index < 5; ++Index)
    {
        std::vector<uint8_t> Bytes;
        ASSERT_TRUE(Film->ReadClipTake(Index, Bytes));
        EXPECT_EQ(Bytes, TakeBytes(Index + 1));
        FRBLFilmClip Clip;
        ASSERT_TRUE(Film->GetClip(Index, Clip));
        EXPECT_EQ(Clip.Take, Index + 1);
        // The scene number in the raw record counts from 1, while clip indices count from 0.
        EXPECT_EQ(Film->Clips[static_cast<size_t>(Index)]["scene"], Index + 1);
    }

    // The manifest: schema 3, keys in their order, the engine's pretty layout.
    FJson Manifest;
    // The raw text is kept beside the parsed object because line ends and tabs are lost in
    // parsing.
    const std::string Text = ReadText(FPaths::Combine(Film->GetRunFolder(), "film.json"));
    ASSERT_TRUE(FJsonUtil::ParseObject(Text, Manifest));
    std::vector<std::string> Keys;
    // This can check the order only because FJson iterates in file order; a sorted object would
    // begin with automatedCombat.
    for (auto It = Manifest.begin(); It != Manifest.end(); ++It)
    {
        Keys.push_back(It.key());
    }
    EXPECT_EQ(Keys, (std::vector<std::string>{"schema", "kind", "run", "runKey", "closed", "clipCount", "movieReady",
                                              "automatedCombat", "clips"}));
    EXPECT_EQ(Manifest["clipCount"], 5);
    // The 15 characters run from the brace through the digit 3, so they fix the CRLF line end, the
    // tab and the space after the colon as well as the schema.
    EXPECT_EQ(Text.substr(0, 15), "{\r\n\t\"schema\": 3");
    std::vector<std::string> ClipKeys;
    for (auto It = Manifest["clips"][0].begin(); It != Manifest["clips"][0].end(); ++It)
    {
        ClipKeys.push_back(It.key());
    }
    EXPECT_EQ(ClipKeys,
              (std::vector<std::string>{"scene", "take",  "gameSeconds", "kills",   "edits",    "seed",    "location",
                                        "theme", "depth", "heat",        "unlocks", "runLevel", "setup",   "challenge",
                                        "map",   "title", "table",       "file",    "snapshot", "rendered"}));
    EXPECT_EQ(Manifest["clips"][4]["snapshot"], "Scene05.rbltake");
    EXPECT_EQ(Manifest["clips"][4]["file"], "Scene05.mp4");

    // A fresh subsystem reopens the film through the pointer file, closed to takes until reopened.
    URBLFilmSubsystem* Fresh = Reopen();
    EXPECT_EQ(Fresh->RunName, Film->RunName);
    EXPECT_EQ(Fresh->RunKey, "Run-7");
    EXPECT_EQ(Fresh->GetClipCount(), 5);
    EXPECT_EQ(Fresh->Status, "5 setups on film");
    EXPECT_FALSE(Fresh->bFilmOpen);
    FRBLFilmClip Read;
    // Index 3 is take 4, hence the comparison with MakeClip(4).
    ASSERT_TRUE(Fresh->GetClip(3, Read));
    const FRBLFilmClip Expected = MakeClip(4);
    EXPECT_EQ(Read.Seed, Expected.Seed);
    EXPECT_EQ(Read.Theme, Expected.Theme);
    EXPECT_EQ(Read.bChallenge, Expected.bChallenge);
    EXPECT_EQ(Read.Title, Expected.Title);
    EXPECT_EQ(Read.Table, Expected.Table);
    EXPECT_EQ(Read.GameSeconds, Expected.GameSeconds);
    EXPECT_FALSE(Fresh->ReopenRunFilm("Run-8"));
    EXPECT_TRUE(Fresh->ReopenRunFilm("RUN-7")) << "run keys compare without case";
    EXPECT_TRUE(Fresh->bFilmOpen);
    Fresh->CloseRun();
    // Yet another subsystem asks here, so the closed state must have come from the disk and not
    // from the memory of Fresh.
    EXPECT_FALSE(Reopen()->ReopenRunFilm("Run-7")) << "a closed film takes no more takes";
}

TEST_F(FilmSubsystem, RefusedPointersAndManifestsLoseNothing)
{
    ASSERT_TRUE(Film->NewRunFilm("Run-1"));
    std::vector<uint8_t> Bytes = TakeBytes(1);
    ASSERT_TRUE(Film->AddTake(MakeClip(1), Bytes));
    CollectAll();
    const std::string Pointer = FPaths::Combine(Film->FilmRoot, "latest.txt");
    const std::string ManifestPath = FPaths::Combine(Film->GetRunFolder(), "film.json");
    // The good text is the base for each broken variant, so a case differs from a valid manifest
    // in one place only, and it is put back at the end.
    const std::string Manifest = ReadText(ManifestPath);
    const std::string Name = Film->RunName;

    // A name with spaces before it and a line end after it opens that folder.
    WriteText(Pointer, "  " + Name + "\r\n");
    EXPECT_EQ(Reopen()->RunName, Name);
    // Traversal names are refused; the refused start has no film and the files are untouched.
    for (const std::string& Bad : std::vector<std::string>{"../" + Name, "Films/" + Name, "a\\b", "..", ""})
    {
        WriteText(Pointer, Bad);
        URBLFilmSubsystem* Fresh = Reopen();
        EXPECT_TRUE(Fresh->RunName.empty()) << Bad;
        EXPECT_EQ(Fresh->GetClipCount(), 0) << Bad;
    }
    // The last bad name left the pointer empty. Without this line the manifests below would be
    // refused because of the pointer and prove nothing.
    WriteText(Pointer, Name);
    struct FCase
    {
        const char* What;
        std::string From, To;
    };
    const FCase Cases[] = {
        {"schema 2", "\"schema\": 3", "\"schema\": 2"},
        {"201 clips", "\"clipCount\": 1", "\"clipCount\": 201"},
        {"a count the clips do not match", "\"clipCount\": 1", "\"clipCount\": 3"},
    };
    for (const FCase& Case : Cases)
    {
        std::string Changed = Manifest;
        const size_t At = Changed.find(Case.From);
        // Guards the replace below, which throws on npos, and catches a layout change that would
        // leave the case without its edit.
        ASSERT_NE(At, std::string::npos) << Case.What;
        Changed.replace(At, Case.From.size(), Case.To);
        WriteText(ManifestPath, Changed);
        URBLFilmSubsystem* Fresh = Reopen();
        EXPECT_TRUE(Fresh->RunName.empty()) << Case.What;
        // The running subsystem keeps its film, and the take file stays.
        EXPECT_EQ(Film->RunName, Name);
        EXPECT_EQ(Film->GetClipCount(), 1);
        // A missing file has size -1, so the bound also proves that the file is still there.
        EXPECT_GE(FFileUtil::FileSize(Film->GetClipTakePath(0)), 16);
    }
    WriteText(ManifestPath, Manifest);
    EXPECT_EQ(Reopen()->GetClipCount(), 1);
}

TEST_F(FilmSubsystem, ANewFilmKeepsTheTakesAnotherFilmStillNeeds)
{
    ASSERT_TRUE(Film->NewRunFilm("Run-A"));
    std::vector<uint8_t> Bytes = TakeBytes(1);
    ASSERT_TRUE(Film->AddTake(MakeClip(1), Bytes));
    // The save is still pending when the new film starts: it is finished, not dropped.
    const std::string FilmA = Film->GetRunFolder();
    // Both paths are taken before the next NewRunFilm, because afterwards the getters answer for
    // film B.
    const std::string TakeA = Film->GetClipTakePath(0);
    // Nothing was collected by hand, so NewRunFilm itself has to wait for the save and write it to
    // A's manifest before it changes films.
    ASSERT_TRUE(Film->NewRunFilm("Run-B"));
    EXPECT_GE(FFileUtil::FileSize(TakeA), 16) << "film A's unrendered take stays";
    FJson Manifest;
    ASSERT_TRUE(FJsonUtil::ParseObject(ReadText(FPaths::Combine(FilmA, "film.json")), Manifest));
    EXPECT_EQ(Manifest["clipCount"], 1) << "the pending take reached film A's manifest";

    // CONTINUE RUN of A finds A's film again.
    EXPECT_TRUE(Film->ReopenRunFilm("Run-A"));
    EXPECT_EQ(Film->GetRunFolder(), FilmA);
    EXPECT_EQ(Film->GetClipCount(), 1);

    // Once every clip of a film is rendered, a new film deletes its take files (only those).
    const std::string Movie = Film->GetClipMoviePath(0, false);
    ASSERT_TRUE(FFileUtil::SaveBytesToFile(Movie, std::vector<uint8_t>(2000, 7)));
    // The flag is set by hand because no renderer runs here. It has to be cleared again before
    // Run-C, since NewRunFilm refuses while it is set.
    Film->bRendering = true;
    ASSERT_TRUE(Film->MarkSceneRendered(0));
    // With one clip, scene 0, an answer of 1 equals the clip count and means that no scene is left
    // to render.
    EXPECT_EQ(Film->FirstUnrenderedScene(), 1);
    Film->bRendering = false;
    ASSERT_TRUE(Film->NewRunFilm("Run-C"));
    // Size -1 means that the take file is gone, while the movie and the manifest checked below
    // remain.
    EXPECT_EQ(FFileUtil::FileSize(TakeA), -1);
    EXPECT_GT(FFileUtil::FileSize(Movie), 1024);
    EXPECT_TRUE(FFileUtil::FileExists(FPaths::Combine(FilmA, "film.json")));

    // Refused while rendering.
    Film->bRendering = true;
    EXPECT_FALSE(Film->NewRunFilm("Run-D"));
}

TEST_F(FilmSubsystem, ANewFilmWaitsWhileATakeCannotBeSaved)
{
    ASSERT_TRUE(Film->NewRunFilm("Run-A"));
    const std::string Name = Film->RunName;
    const std::string Blocker = Film->GetClipTakePath(0);
    ASSERT_TRUE(FFileUtil::MakeDirectory(Blocker));
    std::vector<uint8_t> Bytes = TakeBytes(1);
    ASSERT_TRUE(Film->AddTake(MakeClip(1), Bytes));
    // NewRunFilm first tries to finish the pending save. The blocked file makes that fail, and the
    // switch is refused before the current film is touched.
    EXPECT_FALSE(Film->NewRunFilm("Run-B"));
    EXPECT_EQ(Film->RunName, Name) << "the film with the unsaved take stays";
    EXPECT_TRUE(Film->bSaveFailed);
    EXPECT_EQ(Film->GetPendingSaveCount(), 1) << "the take is kept in memory";
    ASSERT_TRUE(FFileUtil::DeleteDirectory(Blocker));
    // No RetrySave is called in between: NewRunFilm tries the failed save again by itself once the
    // path is free.
    ASSERT_TRUE(Film->NewRunFilm("Run-B"));
    EXPECT_NE(Film->RunName, Name);
    FJson Manifest;
    // Built from the remembered name, because GetRunFolder now points at film B.
    ASSERT_TRUE(FJsonUtil::ParseObject(ReadText(FPaths::Combine(Film->FilmRoot, Name, "film.json")), Manifest));
    EXPECT_EQ(Manifest["clipCount"], 1);
}

TEST_F(FilmSubsystem, TheWriterAcceptsAsManyClipsAsTheReader)
{
    ASSERT_TRUE(Film->NewRunFilm("Run-A"));
    // Filled directly with empty records to leave one free place without writing a file for each
    // clip.
    Film->Clips.assign(URBLFilmSubsystem::MaxClips - 1, FJson::object());
    std::vector<uint8_t> Bytes = TakeBytes(1);
    ASSERT_TRUE(Film->AddTake(MakeClip(1), Bytes));
    std::vector<uint8_t> More = TakeBytes(2);
    // Clips still holds one less than MaxClips here, so the refusal shows that pending saves count
    // towards the limit too.
    EXPECT_FALSE(Film->AddTake(MakeClip(2), More)) << "the 201st clip would not read back";
    CollectAll();
    EXPECT_EQ(Film->GetClipCount(), URBLFilmSubsystem::MaxClips);
    EXPECT_EQ(Reopen()->GetClipCount(), URBLFilmSubsystem::MaxClips);
}

TEST_F(FilmSubsystem, ClipMapsStayInTheGamesMapsFolder)
{
    ASSERT_TRUE(Film->NewRunFilm("Run-A"));
    struct FCase
    {
        const char* Map;
        const char* Read;
    };
    // The first case shows that the folder is compared without case and the map's spelling is
    // kept. The third begins with the right folder but is refused for its parent step. A refused
    // map reads as the generated one.
    const FCase Cases[] = {
        {"/game/rbl/maps/L_Other", "/game/rbl/maps/L_Other"},
        {"/Game/Other/L_Other", "/Game/RBL/Maps/L_Generated"},
        {"/Game/RBL/Maps/../Secret/L_X", "/Game/RBL/Maps/L_Generated"},
        {"", "/Game/RBL/Maps/L_Generated"},
    };
    for (const FCase& Case : Cases)
    {
        FJson Clip = FJson::object();
        Clip["map"] = Case.Map;
        // The fraction is cut off and not rounded: 12.9 reads as 12.
        Clip["seed"] = 12.9;
        // Text where a number belongs reads as 0 and does not make the whole clip fail.
        Clip["theme"] = "no such theme";
        // Set directly, past AddTake, so that the odd values reach GetClip as a damaged manifest
        // would bring them.
        Film->Clips = {Clip};
        FRBLFilmClip Read;
        ASSERT_TRUE(Film->GetClip(0, Read));
        EXPECT_EQ(Read.Map, Case.Read) << Case.Map;
        EXPECT_EQ(Read.Seed, 12);
        EXPECT_EQ(Read.Theme, 0);
        EXPECT_EQ(Read.Depth, 1) << "missing keys keep the defaults";
    }
    FRBLFilmClip Read;
    // Index 1 is one past the only clip.
    EXPECT_FALSE(Film->GetClip(1, Read));
    Film->Clips = {FJson::array()};
    EXPECT_FALSE(Film->GetClip(0, Read));
}

class FilmSubsystemFolder : public FilmSubsystem
{
protected:
    void SetUp() override
    {
        // Has to be set before the base SetUp, which brings up the game. The folder name steps out
        // of the Saved folder.
        ExtraSwitches = "-RBLTestFilm RBLFilmDir=../Elsewhere";
        FilmSubsystem::SetUp();
    }
};

TEST_F(FilmSubsystemFolder, TheFilmFolderIsOnePlainName)
{
    // A refused folder name leaves the root empty instead of falling back to the usual folder, and
    // every later save depends on that root.
    EXPECT_TRUE(Film->FilmRoot.empty());
    EXPECT_FALSE(Film->NewRunFilm("Run-A"));
    EXPECT_EQ(Film->Status, "Cannot save a film. Check free storage and retry.");
    // Shows that the refusal came before any folder was made at the place the name points to.
    EXPECT_FALSE(std::filesystem::exists(FPaths::Combine(FPaths::ProjectSavedDir(), "../Elsewhere")));
}

class FilmSubsystemTestFolder : public FilmSubsystem
{
protected:
    void SetUp() override
    {
        // The test switch without a folder name, which selects the default folder for test films.
        ExtraSwitches = "-RBLTestFilm";
        FilmSubsystem::SetUp();
    }
};

TEST_F(FilmSubsystemTestFolder, TestFilmsGoToTheirOwnFolder)
{
    // Test films stay apart from the Films folder, so their latest.txt cannot replace the pointer
    // to a player's film.
    EXPECT_EQ(Film->FilmRoot, FPaths::Combine(FPaths::ProjectSavedDir(), "FilmTests"));
}
