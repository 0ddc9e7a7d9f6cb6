/*
 * Keeps a run's film as a list of JSON clip objects in memory and as a manifest in the run's
 * folder. A take enters through AddTake, is written by a pool worker, and becomes a clip when
 * CollectSaves finds that write done. Takes join strictly in order, so an unfinished or failed one
 * holds back those behind it, and bSaveFailed stops the queue until RetrySave starts the front
 * record again. CollectSaves, MarkSceneRendered and NewRunFilm undo their change to the clips when
 * the manifest cannot be written. After a restart, Initialize finds the film again through the
 * pointer file.
 */
#include "Takes/RBLFilmSubsystem.h"

#include "Takes/RBLTakeFile.h"

#include "Cinema/RBLSaveStringAtomic.h"
#include "Locations/RBLPlanVocabulary.h"

#include "World/GameInstance.h"
#include "World/World.h"

#include "Core/CommandLine.h"
#include "Core/DateTime.h"
#include "Core/FileUtil.h"
#include "Core/Guid.h"
#include "Core/Json.h"
#include "Core/JsonWriter.h"
#include "Core/Parse.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"
#include "Core/WorkerPool.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace
{
// ReadFilm accepts this number only, so raising it makes every film saved before unreadable to the
// game.
constexpr int32_t Schema = 3;
// The two limits are compared differently: a movie must be larger than 1024 bytes, while a take of
// exactly 16 bytes counts as present.
constexpr int64_t MovieFileMinBytes = 1024;
constexpr int64_t TakeFileMinBytes = 16;
constexpr const char* ManifestName = "film.json";
constexpr const char* PointerName = "latest.txt";
constexpr const char* WideMovie = "Reelbrawl_16x9.mp4";
constexpr const char* VerticalMovie = "Reelbrawl_9x16.mp4";
constexpr const char* MapsPrefix = "/Game/RBL/Maps/";
constexpr const char* GeneratedMap = "/Game/RBL/Maps/L_Generated";

constexpr const char* SavedFailedText =
    "Take could not be saved. Free storage and retry; keep the game open to retain this take.";
constexpr const char* NoFilmText = "Cannot save a film. Check free storage and retry.";

// Files count from 1 while indexes count from 0: index 4 with "_Vertical" and "mp4" gives
// "Scene05_Vertical.mp4". Two digits are only the minimum, so index 99 gives "Scene100".
std::string SceneFile(int32_t Index, const char* Suffix, const char* Extension)
{
    char Name[64];
    std::snprintf(Name, sizeof(Name), "Scene%02d%s.%s", Index + 1, Suffix, Extension);
    return Name;
}

std::string SetupsOnFilm(size_t Count)
{
    char Text[64];
    std::snprintf(Text, sizeof(Text), "%d setups on film", static_cast<int>(Count));
    return Text;
}

// A JSON number truncated toward zero into int32 range; false for anything else.
bool TruncatedInt(const FJson& Object, const char* Key, int32_t& Out)
{
    // Out is written only on success, which lets GetClip keep the record's default for a missing
    // or bad field.
    const FJson* Value = FJsonUtil::FindField(Object, Key);
    if (!Value || !Value->is_number())
    {
        return false;
    }
    const double Number = std::trunc(Value->get<double>());
    // The range is tested before the cast, since converting a double outside int32 is undefined.
    // 3.9 becomes 3 and -3.9 becomes -3, while 3e9 is refused.
    if (!std::isfinite(Number) || Number < std::numeric_limits<int32_t>::min() ||
        Number > std::numeric_limits<int32_t>::max())
    {
        return false;
    }
    Out = static_cast<int32_t>(Number);
    return true;
}

std::string NewRunFolderName()
{
    // The date runs from year down to second, so names sorted as text follow the clock, which
    // ReopenRunFilm relies on. The eight GUID digits tell apart films begun in the same second.
    return FDateTime::Now().ToString("%Y%m%d_%H%M%S_") + FGuid::NewGuid().ToString(EGuidFormats::Digits).substr(0, 8);
}

// A film manifest as read from its run folder.
struct FFilmRead
{
    std::string RunKey;
    bool bClosed = false;
    bool bMovieReady = false;
    std::vector<FJson> Clips;
};

// Reads a run folder's film.json; false for a missing or refused manifest.
bool ReadFilm(const std::string& Folder, FFilmRead& Out)
{
    std::string Text;
    FJson Manifest;
    // Out stays untouched until every refusing test has passed.
    if (!FFileUtil::LoadFileToString(FPaths::Combine(Folder, ManifestName), Text) ||
        !FJsonUtil::ParseObject(Text, Manifest))
    {
        return false;
    }
    const FJson* SchemaValue = FJsonUtil::FindField(Manifest, "schema");
    const FJson* CountValue = FJsonUtil::FindField(Manifest, "clipCount");
    const FJson* ClipsValue = FJsonUtil::GetArrayField(Manifest, "clips");
    if (!SchemaValue || !SchemaValue->is_number() || SchemaValue->get<double>() != Schema || !CountValue ||
        !CountValue->is_number() || !ClipsValue)
    {
        return false;
    }
    const double Count = CountValue->get<double>();
    // Written as a negated range so that NaN is refused too. The count must also match the array:
    // a clipCount of 5 with four entries refuses the whole manifest.
    if (!(Count >= 0.0 && Count <= URBLFilmSubsystem::MaxClips) || static_cast<double>(ClipsValue->size()) != Count)
    {
        return false;
    }
    Out.Clips.assign(ClipsValue->begin(), ClipsValue->end());
    // The remaining fields are optional; without them the film has an empty key, is open and has
    // no movie.
    FJsonUtil::TryGetStringField(Manifest, "runKey", Out.RunKey);
    if (const FJson* Closed = FJsonUtil::FindField(Manifest, "closed"); Closed && Closed->is_boolean())
    {
        Out.bClosed = Closed->get<bool>();
    }
    if (const FJson* Ready = FJsonUtil::FindField(Manifest, "movieReady"); Ready && Ready->is_boolean())
    {
        Out.bMovieReady = Ready->get<bool>();
    }
    // The stored flag counts only while both movies are still on disk, so a film whose movie was
    // deleted reopens as not ready.
    Out.bMovieReady = Out.bMovieReady && RBLHasMovieFile(FPaths::Combine(Folder, WideMovie)) &&
                      RBLHasMovieFile(FPaths::Combine(Folder, VerticalMovie));
    return true;
}

// Every clip's take file (or, for a clip without one, its movie) is in Folder.
bool AreClipsPresent(const std::string& Folder, const std::vector<FJson>& Clips)
{
    // A film without clips passes, which lets a run that has no finished setup yet be reopened.
    for (size_t Index = 0; Index < Clips.size(); ++Index)
    {
        const int32_t Clip = static_cast<int32_t>(Index);
        if (FJsonUtil::HasField(Clips[Index], "snapshot"))
        {
            if (FFileUtil::FileSize(FPaths::Combine(Folder, SceneFile(Clip, "", "rbltake"))) < TakeFileMinBytes)
            {
                return false;
            }
        }
        else if (!RBLHasMovieFile(FPaths::Combine(Folder, SceneFile(Clip, "", "mp4"))))
        {
            return false;
        }
    }
    return true;
}

// Turns a saved take into its manifest entry; GetClip reads the same keys back, so a key renamed
// here must be renamed there.
FJson ClipObject(const FRBLFilmClip& Clip, int32_t Index)
{
    FJson Object = FJson::object();
    Object["scene"] = Index + 1;
    Object["take"] = Clip.Take;
    Object["gameSeconds"] = Clip.GameSeconds;
    Object["kills"] = Clip.Kills;
    Object["edits"] = Clip.Edits;
    Object["seed"] = Clip.Seed;
    Object["location"] = Clip.Location;
    // The theme is stored by name, and GetClip parses that name back into the number.
    Object["theme"] = RBLThemeName(static_cast<int32_t>(Clip.Theme));
    Object["depth"] = Clip.Depth;
    Object["heat"] = Clip.Heat;
    Object["unlocks"] = Clip.Unlocks;
    Object["runLevel"] = Clip.RunLevel;
    Object["setup"] = Clip.Setup;
    Object["challenge"] = Clip.bChallenge;
    Object["map"] = Clip.Map;
    Object["title"] = Clip.Title;
    FJson Table = FJson::array();
    for (const int32_t Kind : Clip.Table)
    {
        Table.push_back(Kind);
    }
    Object["table"] = std::move(Table);
    // Names the movie the clip will have; at this point only the take file has been written.
    Object["file"] = SceneFile(Index, "", "mp4");
    Object["snapshot"] = SceneFile(Index, "", "rbltake");
    // FirstUnrenderedScene stops at this clip until MarkSceneRendered turns the flag.
    Object["rendered"] = false;
    return Object;
}
} // namespace

bool RBLHasMovieFile(const std::string& Path)
{
    return FFileUtil::FileSize(Path) > MovieFileMinBytes;
}

URBLFilmSubsystem::URBLFilmSubsystem() = default;

URBLFilmSubsystem::~URBLFilmSubsystem() = default;

std::int32_t URBLFilmSubsystem::GetClipCount() const
{
    return static_cast<std::int32_t>(Clips.size());
}

URBLFilmSubsystem* URBLFilmSubsystem::Get(const UObject* WorldContext)
{
    const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
    return World ? UGameInstance::GetSubsystem<URBLFilmSubsystem>(World->GetGameInstance()) : nullptr;
}

void URBLFilmSubsystem::Initialize(FSubsystemCollectionBase& Collection)
{
    Super::Initialize(Collection);
    std::string Folder = FParse::Param(FCommandLine::Get(), "RBLTestFilm") ? "FilmTests" : "Films";
    // Read after the test switch, so a folder given by "RBLFilmDir=" replaces either default.
    FParse::Value(FCommandLine::Get(), "RBLFilmDir=", Folder, true);
    // The folder is one plain name inside the saved-data folder; anything else leaves no film root.
    FilmRoot.clear();
    FPaths::CombineSafe(FPaths::ProjectSavedDir(), Folder, FilmRoot);
    // Needs FilmRoot set. The result is ignored because having no earlier film is a normal start.
    OpenLatestFilm();
}

void URBLFilmSubsystem::Deinitialize()
{
    // Waiting first makes every result ready, so each CollectSaves call below either removes the
    // front record or sets bSaveFailed, and the loop must end.
    for (const std::shared_ptr<FRBLTakeSave>& Save : PendingSaves)
    {
        Save->Result.Wait();
    }
    while (!PendingSaves.empty() && !bSaveFailed)
    {
        CollectSaves();
    }
    if (AssemblyProcess.IsValid())
    {
        if (AssemblyProcess.IsRunning())
        {
            // The child must not outlive the game. Its partial files stay under their partial
            // names, since only PollAssembly renames them.
            AssemblyProcess.Kill();
        }
        AssemblyProcess = FChildProcess();
    }
    Super::Deinitialize();
}

bool URBLFilmSubsystem::OpenFilm(const std::string& Name)
{
    // The manifest is read into a local first, so a refused one leaves the current film as it is.
    FFilmRead Film;
    if (FilmRoot.empty() || !FPaths::IsSafeComponent(Name) || !ReadFilm(FPaths::Combine(FilmRoot, Name), Film))
    {
        return false;
    }
    // bFilmOpen is left alone: after a start the film can be looked at, but AddTake refuses until
    // ReopenRunFilm opens it.
    RunName = Name;
    RunKey = std::move(Film.RunKey);
    bClosed = Film.bClosed;
    bMovieReady = Film.bMovieReady;
    Clips = std::move(Film.Clips);
    Status = SetupsOnFilm(Clips.size());
    return true;
}

bool URBLFilmSubsystem::OpenLatestFilm()
{
    if (FilmRoot.empty())
    {
        return false;
    }
    std::string Name;
    if (!FFileUtil::LoadFileToString(FPaths::Combine(FilmRoot, PointerName), Name))
    {
        return false;
    }
    Name = FStringUtil::Trim(Name);
    // The pointer must hold a bare folder name; a separator or ".." could lead out of the film
    // root.
    if (Name.empty() || Name.find("..") != std::string::npos || Name.find('/') != std::string::npos ||
        Name.find('\\') != std::string::npos)
    {
        return false;
    }
    return OpenFilm(Name);
}

bool URBLFilmSubsystem::NeedsTakes() const
{
    // A film with its movie finished needs no takes, and neither does one without clips, where 0 <
    // 0 is false.
    return !bMovieReady && FirstUnrenderedScene() < GetClipCount();
}

bool URBLFilmSubsystem::NewRunFilm(const std::string& InRunKey)
{
    if (bAssembling || bRendering)
    {
        return false;
    }
    // Every pending save is finished first; a save that failed is written once more, and while it
    // still fails the new film waits (the take stays in memory).
    for (const std::shared_ptr<FRBLTakeSave>& Save : PendingSaves)
    {
        Save->Result.Wait();
    }
    while (!PendingSaves.empty() && !bSaveFailed)
    {
        CollectSaves();
    }
    if (bSaveFailed)
    {
        // Restarts only the front record. Those behind it kept their results, so waiting on them
        // returns at once and the loop can collect them all.
        RetrySave();
        for (const std::shared_ptr<FRBLTakeSave>& Save : PendingSaves)
        {
            Save->Result.Wait();
        }
        while (!PendingSaves.empty() && !bSaveFailed)
        {
            CollectSaves();
        }
        if (bSaveFailed)
        {
            Status = SavedFailedText;
            return false;
        }
    }

    // Copies are taken because WriteManifest saves whatever the fields hold: they must describe
    // the new film before the write, and be put back if it fails.
    const std::string OldName = RunName, OldKey = RunKey;
    const std::vector<FJson> OldClips = Clips;
    const bool bOldReady = bMovieReady, bOldClosed = bClosed;
    // The old film keeps its take files while a clip of it still waits to be rendered.
    const bool bDeleteOldTakes = !OldName.empty() && !NeedsTakes();

    RunName = NewRunFolderName();
    RunKey = InRunKey;
    Progress = 0.f;
    bClosed = false;
    RenderClip = -1;
    bSaveFailed = false;
    bRendering = false;
    Clips.clear();
    bMovieReady = false;
    bFilmOpen = !FilmRoot.empty() && WriteManifest();

    // The previous film is current again but not open for takes, as bFilmOpen stays false.
    if (!bFilmOpen)
    {
        RunName = OldName;
        RunKey = OldKey;
        Clips = OldClips;
        bMovieReady = bOldReady;
        bClosed = bOldClosed;
        Status = NoFilmText;
        return false;
    }
    // Runs only after the new film is on disk, so a failed start costs no take. Just the .rbltake
    // files go; the old folder keeps its movies and manifest.
    if (bDeleteOldTakes && OldName != RunName)
    {
        const std::string OldFolder = FPaths::Combine(FilmRoot, OldName);
        for (const std::string& File : FFileUtil::ListFiles(OldFolder, ".rbltake"))
        {
            FFileUtil::Delete(FPaths::Combine(OldFolder, File));
        }
    }
    Status = "New run film. Every setup that wraps goes on it.";
    return true;
}

bool URBLFilmSubsystem::ReopenRunFilm(const std::string& InRunKey)
{
    // Keys are compared without regard to case.
    if (RunName.empty() || !FStringUtil::EqualsIgnoreCase(RunKey, InRunKey))
    {
        // The current film is another run's: the newest film of this run in the film root, if any.
        if (FilmRoot.empty() || InRunKey.empty() || bAssembling || bRendering || !PendingSaves.empty())
        {
            return false;
        }
        const std::vector<std::string> Folders = FFileUtil::ListDirectories(FilmRoot);
        // Walking from the back finds the newest film first only if ListDirectories returns
        // ascending names, because a name begins with its date.
        for (auto It = Folders.rbegin(); It != Folders.rend(); ++It)
        {
            const std::string Folder = FPaths::Combine(FilmRoot, *It);
            FFilmRead Film;
            // The current film is skipped since its key has already failed to match. A closed
            // film, or one lacking a clip's file, is passed over and the search goes on to older
            // ones.
            if (*It == RunName || !FPaths::IsSafeComponent(*It) || !ReadFilm(Folder, Film) ||
                !FStringUtil::EqualsIgnoreCase(Film.RunKey, InRunKey) || Film.bClosed ||
                !AreClipsPresent(Folder, Film.Clips))
            {
                continue;
            }
            RunName = *It;
            RunKey = std::move(Film.RunKey);
            Clips = std::move(Film.Clips);
            bClosed = false;
            bMovieReady = Film.bMovieReady;
            // The write also points latest.txt at this folder, so the next start opens this film.
            bFilmOpen = WriteManifest();
            Status = SetupsOnFilm(Clips.size());
            return bFilmOpen;
        }
        return false;
    }
    if (bClosed || !AllClipsPresent())
    {
        return false;
    }
    bFilmOpen = true;
    return true;
}

void URBLFilmSubsystem::CloseRun()
{
    if (RunName.empty() || bClosed)
    {
        return;
    }
    // Takes still pending join the film after this, because CollectSaves does not look at bClosed;
    // BeginRendering refuses until they have.
    bClosed = true;
    WriteManifest();
}

void URBLFilmSubsystem::StartSave(FRBLTakeSave& Save)
{
    // The worker sees only its own record's path and bytes.
    const std::string* Path = &Save.Path;
    const std::vector<std::uint8_t>* Bytes = &Save.Bytes;
    // The worker holds plain pointers into the record. The record lives on the heap behind a
    // shared_ptr, so it keeps its address when PendingSaves grows or shrinks, but it must not be
    // dropped or changed before Result is ready.
    Save.Result = FWorkerPool::Get().Launch([Path, Bytes]() { return RBLWriteTakeFile(*Path, *Bytes); });
}

bool URBLFilmSubsystem::AddTake(const FRBLFilmClip& Clip, std::vector<std::uint8_t>& TakeBytes)
{
    // Pending takes count as well: with three clips and two saves waiting the new index is 5, file
    // "Scene06.rbltake". This holds because saves join in queue order, so those two become 3 and
    // 4.
    const int32_t Index = GetClipCount() + GetPendingSaveCount();
    if (!bFilmOpen || bClosed || bRendering || bSaveFailed || GetPendingSaveCount() >= MaxPendingSaves ||
        TakeBytes.empty() || Index >= MaxClips)
    {
        return false;
    }
    auto Save = std::make_shared<FRBLTakeSave>();
    Save->Bytes = std::move(TakeBytes);
    // A moved-from vector has no promised content; clearing it hands the caller an empty one.
    TakeBytes.clear();
    Save->Path = GetClipTakePath(Index);
    Save->Clip = Clip;
    Save->Scene = Index;
    StartSave(*Save);
    PendingSaves.push_back(std::move(Save));
    return true;
}

void URBLFilmSubsystem::CollectSaves()
{
    // Only the front is tested: a later save that finished sooner waits its turn, or the clips
    // would not match their file numbers.
    if (PendingSaves.empty() || bSaveFailed || !PendingSaves.front()->Result.IsReady())
    {
        return;
    }
    FRBLTakeSave& Oldest = *PendingSaves.front();
    if (Oldest.Result.Get())
    {
        // The clip goes in before the write because the manifest is built from Clips, and comes
        // out again on failure. The record stays in the queue with its bytes, so the take can be
        // written once more.
        Clips.push_back(ClipObject(Oldest.Clip, Oldest.Scene));
        if (!WriteManifest())
        {
            Clips.pop_back();
            bSaveFailed = true;
        }
    }
    else
    {
        bSaveFailed = true;
    }
    if (bSaveFailed)
    {
        Status = SavedFailedText;
        return;
    }
    // The bytes are let go only here, once both the take file and the manifest are written.
    PendingSaves.erase(PendingSaves.begin());
    Status = SetupsOnFilm(Clips.size());
}

void URBLFilmSubsystem::RetrySave()
{
    if (!bSaveFailed || PendingSaves.empty())
    {
        return;
    }
    // Launching replaces the old result, so CollectSaves sees the new attempt once the flag is
    // cleared.
    StartSave(*PendingSaves.front());
    bSaveFailed = false;
    Status = "Retrying take save...";
}

bool URBLFilmSubsystem::WriteManifest()
{
    if (FilmRoot.empty() || RunName.empty())
    {
        return false;
    }
    FJson Manifest = FJson::object();
    Manifest["schema"] = Schema;
    Manifest["kind"] = "run";
    Manifest["run"] = RunName;
    Manifest["runKey"] = RunKey;
    Manifest["closed"] = bClosed;
    Manifest["clipCount"] = Clips.size();
    Manifest["movieReady"] = bMovieReady;
    Manifest["automatedCombat"] = FParse::Param(FCommandLine::Get(), "RBLAutoPlay");
    FJson ClipArray = FJson::array();
    for (const FJson& Clip : Clips)
    {
        ClipArray.push_back(Clip);
    }
    Manifest["clips"] = std::move(ClipArray);
    // The order matters: latest.txt is written only after film.json succeeded, so it does not come
    // to name a folder whose manifest failed to save.
    return RBLSaveStringAtomic(FPaths::Combine(GetRunFolder(), ManifestName), FJsonWriter::WritePretty(Manifest)) &&
           RBLSaveStringAtomic(FPaths::Combine(FilmRoot, PointerName), RunName);
}

bool URBLFilmSubsystem::GetClip(std::int32_t Index, FRBLFilmClip& Out) const
{
    if (Index < 0 || Index >= GetClipCount() || !Clips[static_cast<size_t>(Index)].is_object())
    {
        return false;
    }
    const FJson& Clip = Clips[static_cast<size_t>(Index)];
    // Starting from a fresh record means missing fields get the defaults of FRBLFilmClip, such as
    // seed 1 and take 1, and nothing of the caller's old values remains.
    Out = FRBLFilmClip();
    TruncatedInt(Clip, "seed", Out.Seed);
    TruncatedInt(Clip, "location", Out.Location);
    TruncatedInt(Clip, "depth", Out.Depth);
    TruncatedInt(Clip, "heat", Out.Heat);
    TruncatedInt(Clip, "unlocks", Out.Unlocks);
    TruncatedInt(Clip, "runLevel", Out.RunLevel);
    TruncatedInt(Clip, "setup", Out.Setup);
    TruncatedInt(Clip, "take", Out.Take);
    TruncatedInt(Clip, "kills", Out.Kills);
    TruncatedInt(Clip, "edits", Out.Edits);
    if (const FJson* Seconds = FJsonUtil::FindField(Clip, "gameSeconds"); Seconds && Seconds->is_number())
    {
        Out.GameSeconds = static_cast<float>(Seconds->get<double>());
    }
    FJsonUtil::TryGetBoolField(Clip, "challenge", Out.bChallenge);
    FJsonUtil::TryGetStringField(Clip, "map", Out.Map);
    FJsonUtil::TryGetStringField(Clip, "title", Out.Title);
    std::string Theme;
    if (FJsonUtil::TryGetStringField(Clip, "theme", Theme) && !RBLParseTheme(Theme, Out.Theme))
    {
        // An unknown theme name falls back to the first theme and does not refuse the clip.
        Out.Theme = 0;
    }
    if (const FJson* Table = FJsonUtil::GetArrayField(Clip, "table"))
    {
        for (const FJson& Entry : *Table)
        {
            if (Entry.is_number())
            {
                const double Kind = std::trunc(Entry.get<double>());
                if (std::isfinite(Kind) && Kind >= std::numeric_limits<int32_t>::min() &&
                    Kind <= std::numeric_limits<int32_t>::max())
                {
                    // Entries that are no number or out of range are left out, so the table can be
                    // shorter than the one in the file.
                    Out.Table.push_back(static_cast<int32_t>(Kind));
                }
            }
        }
    }
    // The level path comes from a file on disk, so only paths under the maps folder are kept. An
    // empty path, another folder or one with ".." gives the generated map.
    if (!FStringUtil::StartsWith(Out.Map, MapsPrefix, true) || Out.Map.find("..") != std::string::npos)
    {
        Out.Map = GeneratedMap;
    }
    return true;
}

bool URBLFilmSubsystem::ReadClipTake(std::int32_t Index, std::vector<std::uint8_t>& OutBytes) const
{
    OutBytes.clear();
    if (Index < 0 || Index >= GetClipCount())
    {
        return false;
    }
    return RBLReadTakeFile(GetClipTakePath(Index), OutBytes);
}

bool URBLFilmSubsystem::AllClipsPresent() const
{
    return AreClipsPresent(GetRunFolder(), Clips);
}

std::int32_t URBLFilmSubsystem::FirstUnrenderedScene() const
{
    for (int32_t Index = 0; Index < GetClipCount(); ++Index)
    {
        const FJson& Clip = Clips[static_cast<size_t>(Index)];
        // Without a rendered flag, a clip that names no take file counts as rendered, as there is
        // nothing to render it from; a stored flag overrides this.
        bool bRendered = !FJsonUtil::HasField(Clip, "snapshot");
        if (const FJson* Flag = FJsonUtil::FindField(Clip, "rendered"); Flag && Flag->is_boolean())
        {
            bRendered = Flag->get<bool>();
        }
        // The flag alone is not enough: if a clip's movie was deleted, that clip is returned again
        // and gets rendered anew.
        if (!bRendered || !RBLHasMovieFile(GetClipMoviePath(Index, false)))
        {
            return Index;
        }
    }
    return GetClipCount();
}

bool URBLFilmSubsystem::MarkSceneRendered(std::int32_t Index)
{
    // Clips are marked strictly in order, and only once the wide movie is on disk; the vertical
    // one is not looked at.
    if (!bFilmOpen || !bRendering || Index < 0 || Index >= GetClipCount() || Index != FirstUnrenderedScene() ||
        !RBLHasMovieFile(GetClipMoviePath(Index, false)))
    {
        return false;
    }
    FJson& Clip = Clips[static_cast<size_t>(Index)];
    Clip["rendered"] = true;
    if (!WriteManifest())
    {
        // Memory must agree with the file, so the scene stays unrendered when the mark could not
        // be saved.
        Clip["rendered"] = false;
        return false;
    }
    UpdateProgress(Index, 1.f, "Scene rendered");
    return true;
}

std::string URBLFilmSubsystem::GetRunFolder() const
{
    return FPaths::Combine(FilmRoot, RunName);
}

std::string URBLFilmSubsystem::GetClipMoviePath(std::int32_t Index, bool bVertical) const
{
    return FPaths::Combine(GetRunFolder(), SceneFile(Index, bVertical ? "_Vertical" : "", "mp4"));
}

std::string URBLFilmSubsystem::GetClipTakePath(std::int32_t Index) const
{
    // ClipObject and AreClipsPresent build the same name through SceneFile, so a clip's take is
    // found by its index alone.
    return FPaths::Combine(GetRunFolder(), SceneFile(Index, "", "rbltake"));
}
