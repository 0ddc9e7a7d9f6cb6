/*
 * Gives a cinema test throwaway folders and settings, a subsystem it can start and stop, and
 * helpers that make scenes, movies and files. The constructor points the environment at the new
 * folders and clears the service keys; Boot then builds a subsystem on them. SavedEnv ties SetEnv
 * to the destructor, which ends the subsystem, clears settings and command line, and plays the
 * saved values back before deleting the folder.
 */
#include "CinemaTestEnv.h"

#include "Core/ChildProcess.h"
#include "Core/CommandLine.h"
#include "Core/FileUtil.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"
#include "Core/UserSettings.h"
#include "World/Object.h"

#include <cstdlib>

FCinemaTestEnv::FCinemaTestEnv()
{
    char Pattern[] = "/tmp/rbl-cinema-test-XXXXXX";
    const char* Made = mkdtemp(Pattern);
    TempDir = Made ? Made : "";
    FFileUtil::MakeDirectory(Saved());
    FFileUtil::MakeDirectory(Config());
    FFileUtil::MakeDirectory(Content());
    SetEnv("RBL_SAVED_DIR", Saved());
    SetEnv("RBL_CONFIG_DIR", Config());
    SetEnv("RBL_CONTENT_DIR", Content());
    for (const char* Name : {"RBL_RUNWAY_KEY", "RBL_KLING_KEY", "RBL_HIGGSFIELD_KEY", "RBL_FAL_KEY"})
    {
        // SetEnv is called for its record of the old value; the variable is then removed, so the
        // code under test finds it unset rather than empty.
        SetEnv(Name, "");
        unsetenv(Name);
    }
    FUserSettings::Reset();
}

FCinemaTestEnv::~FCinemaTestEnv()
{
    Shutdown();
    FUserSettings::Reset();
    FCommandLine::Set("");
    // Backwards, so that a name set twice ends at its oldest value: for a variable unset, then 1,
    // then 2, the log holds unset and 1, and the replay sets 1, then unsets it.
    for (auto It = SavedEnv.rbegin(); It != SavedEnv.rend(); ++It)
    {
        if (It->second.first)
            setenv(It->first.c_str(), It->second.second.c_str(), 1);
        else
            unsetenv(It->first.c_str());
    }
    if (!TempDir.empty())
    {
        FFileUtil::DeleteDirectory(TempDir, true);
    }
}

void FCinemaTestEnv::SetEnv(const char* Name, const std::string& Value)
{
    const char* Old = std::getenv(Name);
    SavedEnv.push_back({Name, {Old != nullptr, Old ? std::string(Old) : std::string()}});
    setenv(Name, Value.c_str(), 1);
}

URBLCinemaSubsystem* FCinemaTestEnv::Boot(const std::string& CommandLine)
{
    Shutdown();
    FCommandLine::Set(CommandLine);
    FUserSettings::Reset();
    Subsystem = NewObject<URBLCinemaSubsystem>();
    FSubsystemCollectionBase Collection;
    Subsystem->Initialize(Collection);
    return Subsystem;
}

void FCinemaTestEnv::Shutdown()
{
    if (Subsystem)
    {
        // Deinitialize comes first, while the object is still live; clearing the pointer at the
        // end makes a second call do nothing.
        Subsystem->Deinitialize();
        Subsystem->MarkAsGarbage();
        CollectGarbage();
        Subsystem = nullptr;
    }
}

FRBLCinemaScene CinemaTestScene(int32_t Frames, int32_t Fps)
{
    FRBLCinemaScene Scene;
    Scene.title = "THE WAREHOUSE";
    Scene.setting = "a warehouse";
    Scene.hero = "a stunt lead in a black jacket";
    Scene.cast = "stunt performers in grey suits";
    Scene.fps = Fps;
    Scene.width = 160;
    Scene.height = 90;
    Scene.frames = Frames;
    // Shots are half-open ranges that meet end to end, the last cut at Frames: 75 frames at 30 fps
    // give 0-30, 30-60 and 60-75. Fps must be above zero, as it is the step.
    for (int32_t First = 0; First < Frames; First += Fps)
    {
        FRBLCinemaShot Shot;
        Shot.first = First;
        Shot.end = std::min(Frames, First + Fps);
        Shot.camera = "MASTER";
        Shot.attackers = 1;
        Shot.heroSize = 0.3f;
        Scene.shots.push_back(Shot);
    }
    return Scene;
}

bool CinemaMakeSceneMovie(const std::string& Movie, double Seconds, const FRBLCinemaScene& Scene)
{
    FFileUtil::MakeDirectory(FPaths::GetPath(Movie));
    FChildProcessParams Params;
    Params.Program = "ffmpeg";
    const std::string Duration = FStringUtil::Printf("%.3f", Seconds);
    Params.Args = {"-y",        "-nostdin", "-loglevel", "error",
                   "-f",        "lavfi",    "-i",        "testsrc=size=160x90:rate=30:duration=" + Duration,
                   "-f",        "lavfi",    "-i",        "sine=frequency=440:sample_rate=48000:duration=" + Duration,
                   "-c:v",      "libx264",  "-preset",   "ultrafast",
                   "-pix_fmt",  "yuv420p",  "-c:a",      "aac",
                   "-shortest", Movie};
    Params.bCaptureOutput = false;
    int32_t Code = -1;
    // The sheet is written only once ffmpeg has run and exited with 0, and a failed save makes the
    // result false too.
    return FChildProcess::Run(Params, 60.0, Code) && Code == 0 && RBLSaveCinemaScene(Movie, Scene);
}

void CinemaWriteBytes(const std::string& Path, size_t Bytes)
{
    FFileUtil::MakeDirectory(FPaths::GetPath(Path));
    FFileUtil::SaveStringToFile(Path, std::string(Bytes, 'v'));
}

std::string CinemaRead(const std::string& Path)
{
    std::string Text;
    FFileUtil::LoadFileToString(Path, Text);
    return Text;
}

std::vector<std::string> CinemaListFilesDeep(const std::string& Folder)
{
    std::vector<std::string> Out;
    for (const std::string& Name : FFileUtil::ListFiles(Folder))
    {
        Out.push_back(FPaths::Combine(Folder, Name));
    }
    for (const std::string& Name : FFileUtil::ListDirectories(Folder))
    {
        const std::vector<std::string> Inner = CinemaListFilesDeep(FPaths::Combine(Folder, Name));
        Out.insert(Out.end(), Inner.begin(), Inner.end());
    }
    return Out;
}
