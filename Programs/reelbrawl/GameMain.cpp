/*
 * Runs the game from its command line to its exit code, for the player's program as well as the
 * automation runner, which FProgramInfo tells apart. RBLRunGame parses the arguments, opens the
 * log, starts the modules, sets the command line the game reads, picks the start map, runs the
 * engine loop and takes everything down again. That order matters: the early filter rewrites the
 * command line during module start, and maps registered by the game are known only afterwards. Bad
 * arguments or an unknown map end with 2, a missing window or a loop that cannot start with 1, and
 * a hook may replace the code after the loop.
 */
#include "GameMain.h"

#include "GameStateLog.h"

#include "World/ActorIterator.h"
#include "World/App.h"
#include "World/Engine.h"
#include "World/EngineHooks.h"
#include "World/EngineLoop.h"
#include "World/EngineVersion.h"
#include "World/MapFile.h"
#include "World/World.h"
#include "World/WorldModule.h"

#include "Core/CommandLine.h"
#include "Core/FileUtil.h"
#include "Core/Log.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"
#include "Core/UserSettings.h"

#include "Locations/RBLPlanVocabulary.h"

#if __has_include("RBLEarlyModule.h")
#include "RBLEarlyModule.h"
#include "RBLFilterCommandLine.h"
#include "World/ModuleManager.h"
// This macro and the RBL_HAS_ ones below are set when the module's header can be found. They gate
// its start, stop and use further down, so a program built without a module still compiles.
#define RBL_HAS_EARLY 1
#endif
#if __has_include("Physics/PhysicsModule.h")
#include "Physics/PhysicsModule.h"
#define RBL_HAS_PHYSICS 1
#endif
#if __has_include("XR/XRModule.h")
#include "XR/XRModule.h"
#define RBL_HAS_XR 1
#endif
#if __has_include("Input/InputModule.h")
#include "Input/InputApplication.h"
#include "Input/InputModule.h"
#define RBL_HAS_INPUT 1
#endif
#if __has_include("Audio/AudioModule.h")
#include "Audio/AudioModule.h"
#define RBL_HAS_AUDIO 1
#endif
#if __has_include("Render/RenderModule.h")
#include "Render/RenderModule.h"
#define RBL_HAS_RENDER 1
#endif
#if __has_include("SceneFlow/RBLGameModule.h")
#include "SceneFlow/RBLGameModule.h"
#define RBL_HAS_GAME 1
#endif

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <string_view>

namespace
{
constexpr const char* MainMenuMap = "/Game/RBL/Maps/L_MainMenu";
constexpr const char* TestStageMap = "/Game/RBL/Maps/L_TestStage";
constexpr const char* GeneratedMap = "/Game/RBL/Maps/L_Generated";
constexpr int MaxLogBackups = 5;
// Mouse look: one pixel of mouse motion is this many units of the game's mouse delta, times the
// player's sensitivity setting (the pawn turns 1.2 degrees per unit at its default).
constexpr float MouseUnitsPerPixel = 0.1f;
constexpr const char* InputSettingsSection = "Reelbrawl.Input";
constexpr const char* WindowSettingsSection = "Reelbrawl.Window";

// One row describes an option for both the parser and the help text. A non-null Value also tells
// the parser to take the next argument with it.
struct FOptionRow
{
    const char* Name;
    const char* Value; // null: a flag
    const char* Help;
    // The player's program leaves such a row out of its help and refuses the option as unknown.
    bool bAutomationOnly;
};

// A new row also needs a branch in RBLParseRunOptions; with the row alone the option is accepted
// and has no effect. Continued help lines are indented by 21, the width the help printer gives the
// left part: 2 spaces, 18 for the name and 1 more.
constexpr FOptionRow OptionRows[] = {
    {"--help", nullptr, "print this help and exit", false},
    {"--version", nullptr, "print the version and exit", false},
    {"--headless", nullptr, "run without a window or sound card, in fixed steps of 1/90 s", false},
    {"--frames", "N", "stop after N frames", false},
    {"--map", "NAME",
     "open this map (a name such as L_Scene02_Warehouse or the start of one, L_Scene02,\n"
     "                     or a /Game/... path; options may follow, as in L_Dojo?MartialTraining=1)",
     false},
    {"--report", nullptr, "print what the run did when it ends (frames, levels, actors)", false},
    {"--render-scale", "S",
     "draw the window's picture at this share of its size, 0.25 to 1, stretched to fill\n"
     "                     the window: faster on a slow machine (default: RenderScale in the\n"
     "                     settings file's [Reelbrawl.Window] section, else 1)",
     false},
    {"--take-cycle", nullptr,
     "play one scripted cycle of takes on the test stage, the only map it plays\n"
     "                     (fixed steps, also in a window; flat play, without the headset),\n"
     "                     printing what the player reads;\n"
     "                     exit 1 if it stops early",
     true},
    {"--seed", "N",
     "open a generated location (L_Generated) of this run seed, 1 or more, and play one\n"
     "                     scripted take on its first setup; exit 1 if the take does not wrap",
     true},
    {"--theme", "NAME",
     "the generated location's theme: Warehouse, Office, Highway, Hospital, Mall,\n"
     "                     Military, House or 0..6 (default Warehouse; with --seed)",
     true},
    {"--depth", "D", "the generated location's difficulty, 1..5 (default 1; with --seed)", true},
    {"--run", "SEED",
     "play a production run of this seed (1 or more) from its first location, as SEEDED\n"
     "                     RUN starts it, with the run bot at the controls, then make the run movie\n"
     "                     (16:9 and 9:16); prints a line per location, take and clip and where\n"
     "                     the movies are; exit 1 if the bot stops or no movie is made",
     true},
    {"--locations", "N", "with --run: the locations the bot clears before the movie, 1..5 (default 2)", true},
    {"--no-movie", nullptr, "with --run: end at the bot's last draft pick, without the run movie", true},
    {"--export-take", nullptr,
     "the take cycle, then the cutting room: AUTO shoots and cuts the wrapped take and\n"
     "                     EXPORT VIDEO makes the movie (saved data, Movies); exit 1 if it fails",
     true},
    {"--scrubber-test", nullptr,
     "the take cycle (a table cut by a blade in the second take), then the scrubber\n"
     "                     self-test in the cutting room; exit 1 with the failed step",
     true},
    {"--damage-take-copy", nullptr,
     "with --scrubber-test: damage the take file the test writes before it reads it back\n"
     "                     (the test must then fail)",
     true},
    {"--auto-cut-test", nullptr,
     "the take cycle, then the camera and AUTO self-test in the cutting room (shot pictures\n"
     "                     in saved data, AutoCut); exit 1 with its sentence",
     true},
};

// Matches the whole argument with its exact case, so "--map=L_Dojo" is not found: a value has to
// be the next argument.
const FOptionRow* FindOption(std::string_view Arg, bool bAutomation)
{
    for (const FOptionRow& Row : OptionRows)
    {
        if (Arg == Row.Name && (bAutomation || !Row.bAutomationOnly))
        {
            return &Row;
        }
    }
    return nullptr;
}

// The part of a "-Switch" or "-Option=Value" argument that names it, with its "=".
std::string SwitchName(std::string_view Arg)
{
    // "-Name=5" gives "Name=" and "-Name" gives "Name". The "=" is kept because the switch table
    // spells switches with a value that way. Arg must not be empty, as substr(1) would throw.
    std::string_view Body = Arg.substr(1);
    const size_t Equals = Body.find('=');
    return std::string(Equals == std::string_view::npos ? Body : Body.substr(0, Equals + 1));
}

bool IsWindowSwitch(std::string_view Arg)
{
#ifdef RBL_HAS_EARLY
    // Asks the early filter itself: what it keeps of this one argument is a window switch. There
    // is thus no second list here to keep in step with it.
    return !RBLFilterCommandLineText(std::string(Arg)).empty();
#else
    (void)Arg;
    return false;
#endif
}

// The game's own switches a player gives the game: the early filter drops them with every other
// game switch, so the program hands them on past it.
constexpr const char* PlayerGameSwitches[] = {"RBLEnableSceneSelect"};

// The whole name has to match, in any case and after "-" or "/". With "=1" added it is no longer
// the same switch.
bool IsPlayerGameSwitch(std::string_view Arg)
{
    if (Arg.size() < 2 || (Arg[0] != '-' && Arg[0] != '/'))
    {
        return false;
    }
    for (const char* Name : PlayerGameSwitches)
    {
        if (FStringUtil::EqualsIgnoreCase(std::string(Arg.substr(1)), Name))
        {
            return true;
        }
    }
    return false;
}

// Needs an argument of at least two characters, which the parser has checked before it asks. A
// switch listed with "=" is not known without it, nor the other way round.
bool IsKnownGameSwitch(std::string_view Arg, const FProgramInfo& Program)
{
    const std::string Name = SwitchName(Arg);
    for (size_t I = 0; I < Program.NumGameSwitches; ++I)
    {
        if (FStringUtil::EqualsIgnoreCase(Name, Program.GameSwitches[I].Name))
        {
            return true;
        }
    }
    return false;
}

// What --report prints, gathered at three moments: Skipped after the first level loads, Levels as
// each world opens, and the actor counts from the world that is current when the loop ends.
struct FRunRecord
{
    std::vector<std::string> Levels;
    std::map<std::string, int> ActorsByClass;
    int Actors = 0;
    std::vector<std::string> Skipped;
};

void FlushSettings()
{
    // A file that cannot be written is only a warning; the run goes on with the value in memory.
    if (!FUserSettings::Flush())
    {
        FLog::Write(ELogLevel::Warning, "Settings",
                    "the settings file " + FUserSettings::GetFilePath() + " cannot be written");
    }
}

// A number from the settings file; the file is written with Default when it has none, so there
// is a setting to edit.
float NumberSetting(const char* Section, const char* Key, float Default)
{
    FConfigFile& Settings = FUserSettings::Get();
    float Value = Default;
    // A missing key is written back at once, so the setting is there to edit even if the run ends
    // early.
    if (!Settings.GetFloat(Section, Key, Value))
    {
        Settings.SetFloat(Section, Key, Default);
        FlushSettings();
        Value = Default;
    }
    return Value;
}

// The window's render scale from the settings file (0.25 to 1).
float RenderScaleSetting()
{
    return NumberSetting(WindowSettingsSection, "RenderScale", 1.f);
}

// The order is fixed by what the modules need from each other: the filter has to run before the
// others start, and the sound device is chosen by whether the renderer got its window.
void StartModules(const FGameRunOptions& Options)
{
#ifdef RBL_HAS_EARLY
    // Registering comes before loading, and both before RunStartupFilter, since loading this
    // module is what installs the filter.
    RBLRegisterEarlyModule();
    FModuleManager::Get().LoadModulesForPhase(ELoadingPhase::PostConfigInit);
#endif
    // The early module installs and runs the filter; a program without it has none to run.
    FCommandLine::RunStartupFilter();

    FWorldModule::Startup();
#ifdef RBL_HAS_PHYSICS
    FPhysicsModule::Startup();
#endif
#ifdef RBL_HAS_XR
    // The scripted take cycle points and presses as at a flat screen: it never starts the headset.
    if (!Options.bHeadless && !Options.bTakeCycle)
    {
        FXRModule::Startup();
    }
#endif
#ifdef RBL_HAS_INPUT
    FInputModule::Startup(!Options.bHeadless);
#endif
#ifdef RBL_HAS_RENDER
    FRenderStartupParams Render;
    Render.Mode = Options.bHeadless ? ERenderMode::Headless : ERenderMode::Window;
    if (!Options.bHeadless)
    {
        // 0 means that --render-scale was not given. The settings file is read only then, and
        // never in a headless run.
        Render.RenderScale = Options.RenderScale > 0.f ? Options.RenderScale : RenderScaleSetting();
    }
    FRenderModule::Startup(Render);
#endif
#ifdef RBL_HAS_AUDIO
    // The sound card is only opened for a window that opened.
    const bool bNoWindow = !Options.bHeadless && !FRenderModule::IsWindowed();
    // The silent device is used in a headless run and also when the window failed to open, where
    // RBLRunGame is about to stop with an error.
    FAudioModule::Startup(Options.bHeadless || bNoWindow ? EAudioDeviceKind::Null : EAudioDeviceKind::Auto);
#endif
#ifdef RBL_HAS_GAME
    FReelbrawlModule::Startup();
#endif
#ifdef RBL_HAS_EARLY
    // The modules of the default phase come last, when the engine modules and the game module are
    // up.
    FModuleManager::Get().LoadModulesForPhase(ELoadingPhase::Default);
#endif
}

// Stops the engine modules in the reverse of their start order: sound, renderer, input, headset,
// physics. The early returns of RBLRunGame use it too, so it has to work for a run whose loop
// never started.
void StopModules(const FGameRunOptions& Options)
{
    (void)Options;
#ifdef RBL_HAS_EARLY
    FModuleManager::Get().ShutdownModules();
#endif
#ifdef RBL_HAS_AUDIO
    FAudioModule::Shutdown();
#endif
#ifdef RBL_HAS_RENDER
    FRenderModule::Shutdown();
#endif
#ifdef RBL_HAS_INPUT
    FInputModule::Shutdown();
#endif
#ifdef RBL_HAS_XR
    // The scripted take cycle points and presses as at a flat screen: it never starts the headset.
    if (!Options.bHeadless && !Options.bTakeCycle)
    {
        FXRModule::Shutdown();
    }
#endif
#ifdef RBL_HAS_PHYSICS
    FPhysicsModule::Shutdown();
#endif
}

std::string JoinArguments(const std::vector<std::string>& Args)
{
    std::vector<const char*> Argv;
    // BuildFromArgs takes a list shaped like main's, whose first entry is the program, so an empty
    // entry fills that place.
    Argv.push_back("");
    for (const std::string& A : Args)
    {
        // These pointers lead into the strings of Args, which stay alive until the call below
        // returns.
        Argv.push_back(A.c_str());
    }
    return FCommandLine::BuildFromArgs(static_cast<int>(Argv.size()), Argv.data());
}

void RecordWorld(const UWorld& World, FRunRecord& Record)
{
    // Starts from nothing, so the record holds the actors of this one world and no sums over
    // several.
    Record.ActorsByClass.clear();
    Record.Actors = 0;
    for (TActorIterator<AActor> It(&World); It; ++It)
    {
        ++Record.Actors;
        // An actor without a class is counted under "?", so the class counts still add up to
        // Actors.
        ++Record.ActorsByClass[It->GetClass() ? It->GetClass()->GetName() : std::string("?")];
    }
}

void PrintReport(const char* ProgramName, const FEngineLoop& Loop, const FRunRecord& Record)
{
    const UEngine* Engine = Loop.GetEngine();
    const UWorld* World = Engine ? Engine->GetCurrentWorld() : nullptr;
    std::printf("%s %s\n", ProgramName, FEngineVersion::Current().ToString().c_str());
    std::printf("game command line: %s\n", FCommandLine::Get().c_str());
    // Without a current world the time is printed as 0.
    std::printf("frames: %lld (%.3f s of world time)\n", static_cast<long long>(Loop.GetFramesRun()),
                World ? World->GetTimeSeconds() : 0.0);
    std::printf("level changes: %zu\n", Record.Levels.size());
    for (const std::string& Level : Record.Levels)
    {
        std::printf("  opened %s\n", Level.c_str());
    }
    std::printf("actors: %d\n", Record.Actors);
    for (const auto& [Class, Count] : Record.ActorsByClass)
    {
        std::printf("  %s: %d\n", Class.c_str(), Count);
    }
    std::printf("skipped while loading: %zu\n", Record.Skipped.size());
    for (const std::string& S : Record.Skipped)
    {
        std::printf("  %s\n", S.c_str());
    }
    if (Engine && !Engine->GetLastTravelError().empty())
    {
        std::printf("last level error: %s\n", Engine->GetLastTravelError().c_str());
    }
    std::fflush(stdout);
}

// Warnings and errors also go to standard error, one line each; everything goes to the log file.
void InstallLogSink(const char* ProgramName, FLogFile* File)
{
    // The name is copied into the sink, but File is held as a plain pointer. Whoever installs the
    // sink has to clear it before the log file goes away.
    const std::string Name = ProgramName;
    FLog::SetSink(
        [Name, File](ELogLevel Level, std::string_view Category, std::string_view Message)
        {
            if (File)
            {
                File->WriteLine(std::string(FLog::GetLevelName(Level)) + " " + std::string(Category) + ": " +
                                std::string(Message));
            }
            if (Level != ELogLevel::Info)
            {
                // The message is a view and may not end in a null character, so its length is
                // passed along with it.
                std::fprintf(stderr, "%s: %.*s\n", Name.c_str(), static_cast<int>(Message.size()), Message.data());
            }
        });
}

std::string SoundState(const FGameRunOptions& Options)
{
    (void)Options;
#ifdef RBL_HAS_AUDIO
    if (const FAudioDevice* Device = FAudioDevice::GetMain())
    {
        // The silent device can also be in use in a window, so only a headless run gives that as
        // the reason.
        if (Device->GetKind() == EAudioDeviceKind::Null)
        {
            return Options.bHeadless ? "silent (headless)" : "silent";
        }
        return Device->GetDescription();
    }
#endif
    return "none";
}

std::string HeadsetState(const FGameRunOptions& Options)
{
    (void)Options;
#ifdef RBL_HAS_XR
    // A system that is running is named first. Without one the answer tells a headless run from a
    // flat screen.
    if (const IXRTrackingSystem* System = FXRModule::Get())
    {
        return System->GetSystemName();
    }
    if (Options.bHeadless)
    {
        return "none (headless)";
    }
#endif
    return "none (flat screen)";
}

// The player's mouse sensitivity from the settings file (a multiplier, 0.05 to 20).
float MouseSensitivitySetting()
{
    // Only the value in use is limited: 50 in the file counts as 20, and the file keeps its 50.
    return std::clamp(NumberSetting(InputSettingsSection, "MouseSensitivity", 1.f), 0.05f, 20.f);
}
} // namespace

// Reads the arguments into a local set and moves it to OutOptions only after every check has
// passed. On an error it returns false with the sentence in OutError and leaves OutOptions as it
// was.
bool RBLParseRunOptions(int Argc, const char* const* Argv, const FProgramInfo& Program, FGameRunOptions& OutOptions,
                        std::string& OutError)
{
    FGameRunOptions Options;
    for (int I = 1; I < Argc; ++I)
    {
        // A null entry is read as an empty word and is then refused as an unexpected argument.
        const std::string_view Arg = Argv[I] ? Argv[I] : "";
        if (Arg.size() > 2 && Arg.substr(0, 2) == "--")
        {
            const FOptionRow* Row = FindOption(Arg, Program.bAutomation);
            if (!Row)
            {
                OutError = "unknown option '" + std::string(Arg) + "' (see --help)";
                return false;
            }
            std::string_view Value;
            if (Row->Value)
            {
                // The next argument is the value even if it starts with a dash, so "--frames -5"
                // is refused with a message about the number.
                if (I + 1 >= Argc || !Argv[I + 1])
                {
                    OutError = std::string(Arg) + " needs a value (" + Row->Value + ")";
                    return false;
                }
                Value = Argv[++I];
            }
            if (Arg == "--help")
            {
                Options.bHelp = true;
            }
            else if (Arg == "--version")
            {
                Options.bVersion = true;
            }
            else if (Arg == "--headless")
            {
                Options.bHeadless = true;
            }
            else if (Arg == "--report")
            {
                Options.bReport = true;
            }
            else if (Arg == "--take-cycle")
            {
                Options.bTakeCycle = true;
            }
            else if (Arg == "--export-take" || Arg == "--scrubber-test" || Arg == "--auto-cut-test")
            {
                // Giving the same test twice is allowed; two different ones are not, since only
                // one can follow the wrap.
                if (!Options.CuttingRoom.empty() && Options.CuttingRoom != Arg)
                {
                    OutError = Options.CuttingRoom + " and " + std::string(Arg) + " cannot run together";
                    return false;
                }
                Options.CuttingRoom = std::string(Arg);
                // Each of these tests begins with the take cycle, so the checks after the loop
                // that turn on bTakeCycle cover them too.
                Options.bTakeCycle = true;
            }
            else if (Arg == "--no-movie")
            {
                Options.bRunNoMovie = true;
            }
            else if (Arg == "--damage-take-copy")
            {
                Options.bDamageTakeCopy = true;
            }
            else if (Arg == "--map")
            {
                Options.Map = std::string(Value);
            }
            else if (Arg == "--seed" || Arg == "--depth" || Arg == "--run" || Arg == "--locations")
            {
                int32_t Number = 0;
                const auto [Ptr, Ec] = std::from_chars(Value.data(), Value.data() + Value.size(), Number);
                const bool bSeed = Arg == "--seed" || Arg == "--run";
                // The number has to use up the whole text: "12x" stops early and "+3" does not
                // parse. A value too large for 32 bits is an error as well. Zero is refused
                // because 0 stands for "not given" in the options.
                if (Ec != std::errc() || Ptr != Value.data() + Value.size() || Number < 1 || (!bSeed && Number > 5))
                {
                    OutError = std::string(Arg) +
                               (bSeed ? " needs a whole number of 1 or more" : " needs 1, 2, 3, 4 or 5") + ", not '" +
                               std::string(Value) + "'";
                    return false;
                }
                (Arg == "--seed"    ? Options.GenSeed
                 : Arg == "--depth" ? Options.GenDepth
                 : Arg == "--run"   ? Options.RunSeed
                                    : Options.RunLocations) = Number;
            }
            else if (Arg == "--render-scale")
            {
                float Scale = 0.f;
                const auto [Ptr, Ec] = std::from_chars(Value.data(), Value.data() + Value.size(), Scale);
                // Written as "not inside the range" so that "nan", which from_chars accepts, is
                // refused too; it fails both comparisons.
                if (Ec != std::errc() || Ptr != Value.data() + Value.size() || !(Scale >= 0.25f && Scale <= 1.f))
                {
                    OutError = "--render-scale needs a number from 0.25 to 1, not '" + std::string(Value) + "'";
                    return false;
                }
                Options.RenderScale = Scale;
            }
            else if (Arg == "--theme")
            {
                uint8_t Theme = 0;
                if (!RBLParseTheme(Value, Theme))
                {
                    OutError = "--theme needs a theme (Warehouse, Office, Highway, Hospital, Mall, Military, House or "
                               "0..6), not '" +
                               std::string(Value) + "'";
                    return false;
                }
                // Stores the theme's own name, so a number and a name for the same theme end up as
                // the same switch value.
                Options.GenTheme = RBLThemeName(Theme);
            }
            else if (Arg == "--frames")
            {
                int64_t Frames = 0;
                const auto [Ptr, Ec] = std::from_chars(Value.data(), Value.data() + Value.size(), Frames);
                if (Ec != std::errc() || Ptr != Value.data() + Value.size() || Frames < 0)
                {
                    OutError = "--frames needs a whole number of frames, not '" + std::string(Value) + "'";
                    return false;
                }
                Options.Frames = Frames;
            }
            continue;
        }
        // The game keeps its window switches and drops every other switch in its early filter, so
        // it says which it drops; the runner passes what it is given on, so it refuses what the game
        // would not read. A word that is no switch is a mistake for both.
        if (Arg.size() < 2 || (Arg[0] != '-' && Arg[0] != '/'))
        {
            OutError = "unexpected argument '" + std::string(Arg) + "' (see --help)";
            return false;
        }
        // A switch the program does not know stops the runner. The player's program only warns, so
        // a shortcut with an old switch still starts the game.
        if (!IsWindowSwitch(Arg) && !IsPlayerGameSwitch(Arg) &&
            !(Program.bAutomation && IsKnownGameSwitch(Arg, Program)))
        {
            if (Program.bAutomation)
            {
                OutError = "unknown switch '" + std::string(Arg) + "' (see --help for the switches the game reads)";
                return false;
            }
            // Kept for later, as the log is not open yet. RBLRunGame writes these once its sink is
            // in place.
            Options.Warnings.push_back("unknown switch " + std::string(Arg) + " ignored");
        }
        // For the player's program an ignored switch lands here too, but RBLRunGame passes on only
        // those that IsPlayerGameSwitch accepts.
        Options.GameArguments.emplace_back(Arg);
    }
    // The rules between options are checked after the loop, so the order in which they were typed
    // does not matter. Zero and empty stand for "not given" here.
    if ((!Options.GenTheme.empty() || Options.GenDepth > 0) && Options.GenSeed == 0)
    {
        OutError = "--theme and --depth describe the location of --seed; give --seed N too";
        return false;
    }
    if (Options.GenSeed > 0 && Options.bTakeCycle)
    {
        OutError = "--take-cycle plays the test stage and --seed a generated location: give one of them";
        return false;
    }
    if ((Options.RunLocations > 0 || Options.bRunNoMovie) && Options.RunSeed == 0)
    {
        OutError = std::string(Options.bRunNoMovie ? "--no-movie" : "--locations") + " goes with --run SEED";
        return false;
    }
    // The run chooses its own first level and seed, so anything else that sets the map or the play
    // would contradict it.
    if (Options.RunSeed > 0 && (Options.GenSeed > 0 || Options.bTakeCycle || !Options.Map.empty()))
    {
        OutError = "--run plays a production run from its own first location: give it without --seed, --map or "
                   "the take cycle";
        return false;
    }
    if (Options.bDamageTakeCopy && Options.CuttingRoom != "--scrubber-test")
    {
        OutError = "--damage-take-copy goes with --scrubber-test";
        return false;
    }
    OutOptions = std::move(Options);
    return true;
}

std::string RBLProgramHelp(const FProgramInfo& Program)
{
    std::string Text =
        FStringUtil::Printf("Usage: %s [options] [-switches]\n\n%s\n\nOptions:\n", Program.Name, Program.Summary);
    for (const FOptionRow& Row : OptionRows)
    {
        if (Row.bAutomationOnly && !Program.bAutomation)
        {
            continue;
        }
        const std::string Left = Row.Value ? std::string(Row.Name) + " " + Row.Value : std::string(Row.Name);
        Text += FStringUtil::Printf("  %-18s %s\n", Left.c_str(), Row.Help);
    }
    Text += "\nWindow switches (the game keeps only these): -windowed, -fullscreen, -ResX=W, -ResY=H, -WinX=X,\n"
            "  -WinY=Y, -vsync, -novsync, -nosound, -nohmd, -vr (and -nosplash, -dx11, -d3d11, -dx12, -d3d12,\n"
            "  -vulkan, which change nothing here)\n"
            "\nGame switch: -RBLEnableSceneSelect (DEBUG SCENES on the main menu: every story scene)\n";
    if (Program.bAutomation && Program.NumGameSwitches > 0)
    {
        Text += "\nGame switches (passed to the game's command line):\n";
        for (size_t I = 0; I < Program.NumGameSwitches; ++I)
        {
            const FGameSwitchInfo& Switch = Program.GameSwitches[I];
            // A name ending in "=" is shown with a V for its value: "Name=" becomes "-Name=V".
            const std::string Name =
                std::string("-") + Switch.Name + (FStringUtil::EndsWith(Switch.Name, "=") ? "V" : "");
            Text += FStringUtil::Printf("  %-22s %s\n", Name.c_str(), Switch.Help);
        }
    }
    Text += FStringUtil::Printf("\nFolders (override with RBL_SAVED_DIR, RBL_CONFIG_DIR, RBL_CONTENT_DIR):\n"
                                "  saved data  %s (logs in Logs/)\n"
                                "  settings    %s\n"
                                "  content     %s\n",
                                FPaths::ProjectSavedDir().c_str(), FUserSettings::GetFilePath().c_str(),
                                FPaths::ProjectContentDir().c_str());
    return Text;
}

// Lists the map files in the content folder only, sorted by name. Maps the game registers in code
// are not among them.
std::vector<std::string> RBLListMaps()
{
    std::vector<std::string> Maps;
    for (const std::string& File : FFileUtil::ListFiles(FPaths::Combine(FPaths::ProjectContentDir(), "Maps"), "json"))
    {
        Maps.push_back(FPaths::GetBaseFilename(File));
    }
    std::sort(Maps.begin(), Maps.end());
    return Maps;
}

// Turns a short name into a full one. An exact match in any case wins, then a single map that
// starts with the name; a name that fits nothing comes back unchanged for the caller to check. An
// empty result means that several maps fit, and OutError lists them.
std::string RBLResolveMapName(const std::string& Given, const std::vector<std::string>& Maps, std::string& OutError)
{
    std::vector<std::string> Found;
    for (const std::string& Map : Maps)
    {
        if (FStringUtil::EqualsIgnoreCase(Map, Given))
        {
            return Map;
        }
        for (const char* Prefix : {"", "L_"})
        {
            // The underscore makes the match end at a whole part: "Scene02" and "L_Scene02" both
            // find L_Scene02_Warehouse, while "L_Scene0" does not.
            const std::string Head = Prefix + Given + "_";
            if (Map.size() > Head.size() && FStringUtil::StartsWith(Map, Head, true))
            {
                Found.push_back(Map);
                // One map must not be added for both prefixes, or it would look like two
                // candidates.
                break;
            }
        }
    }
    if (Found.size() > 1)
    {
        OutError = "'" + Given + "' could be " + FStringUtil::Join(Found, " or ") + "; give the whole name";
        return std::string();
    }
    return Found.empty() ? Given : Found.front();
}

// The caller's Argv and Hooks are used up to the end of the run. Help, version and bad arguments
// return before a log file or module exists, so those paths have nothing to clean up.
int RBLRunGame(int Argc, const char* const* Argv, const FProgramInfo& Program, const FGameRunHooks& Hooks)
{
    const char* ProgramName = Program.Name;
    FGameRunOptions Options;
    std::string Error;
    if (!RBLParseRunOptions(Argc, Argv, Program, Options, Error))
    {
        std::fprintf(stderr, "%s: %s\n", ProgramName, Error.c_str());
        return 2;
    }
    if (Options.bHelp)
    {
        std::fputs(RBLProgramHelp(Program).c_str(), stdout);
        return 0;
    }
    if (Options.bVersion)
    {
        std::printf("%s %s\n", ProgramName, FEngineVersion::Current().ToString().c_str());
        return 0;
    }
    // Only fills in a map that was not given; one given with the take cycle is kept.
    if (Options.bTakeCycle && Options.Map.empty())
    {
        Options.Map = TestStageMap;
    }
    if (Options.GenSeed > 0)
    {
        // A generated location: the level's entry reads the generator's switches.
        Options.Map = Options.Map.empty() ? std::string(GeneratedMap) : Options.Map;
        Options.GameArguments.push_back(FStringUtil::Printf("-RBLGenSeed=%d", Options.GenSeed));
        Options.GameArguments.push_back("-RBLGenTheme=" +
                                        (Options.GenTheme.empty() ? std::string("Warehouse") : Options.GenTheme));
        // A depth that was not given is 0 and becomes 1, the default the help names.
        Options.GameArguments.push_back(FStringUtil::Printf("-RBLGenDepth=%d", std::max(Options.GenDepth, 1)));
    }
    if (Options.RunSeed > 0)
    {
        // The run bot plays the run (unattended play on its generated locations) and ends it,
        // with the run movie unless asked not to; the run starts from the main menu's level.
        // The runner decides when the run is over, so the bot never quits the game itself.
        for (const char* Switch : {"-RBLAutoPlay", "-RBLAutoPlayNoQuit", "-RBLNoLogos"})
        {
            Options.GameArguments.emplace_back(Switch);
        }
        // The bot makes the movie only with this switch, so --no-movie works by leaving it out.
        if (!Options.bRunNoMovie)
        {
            Options.GameArguments.emplace_back("-RBLRunBotMovie");
        }
        Options.GameArguments.push_back(
            FStringUtil::Printf("-RBLRunBotLocations=%d", Options.RunLocations > 0 ? Options.RunLocations : 2));
    }
    if (Program.bAutomation)
    {
        // The runner reports whether or not --report was given.
        Options.bReport = true;
        FApp::SetUnattended(true);
    }

    // Has to outlive the sink installed below, which holds a plain pointer to it.
    auto LogFile = std::make_unique<FLogFile>();
    if (!LogFile->Open(FPaths::Combine(FPaths::ProjectSavedDir(), "Logs"), ProgramName, MaxLogBackups, Error))
    {
        std::fprintf(stderr, "%s: %s; running without a log file\n", ProgramName, Error.c_str());
        // Without a file the sink still sends warnings and errors to standard error, so the run
        // can go on.
        LogFile.reset();
    }
    // From here on each way out clears the sink before it returns. A new early return has to do
    // the same, and stop the modules if they are up.
    InstallLogSink(ProgramName, LogFile.get());
    if (LogFile)
    {
        // Writes the arguments as they were typed, before the early filter drops any of them.
        LogFile->WriteLine(std::string("command line:") + FCommandLine::BuildFromArgs(Argc, Argv));
    }
    for (const std::string& Warning : Options.Warnings)
    {
        FLog::Write(ELogLevel::Warning, "Program", Warning);
    }

    // Must come before StartModules, because the filter that runs there works on this text.
    FCommandLine::SetFromArgs(Argc, Argv);
    StartModules(Options);
    // Done after the modules have started, so what is set here is no longer filtered. It also
    // means that a module reading the command line while it starts sees the filtered one.
    if (Program.bAutomation)
    {
        // The automation runner's own arguments reach the game past the early filter.
        FCommandLine::Set(JoinArguments(Options.GameArguments));
    }
    else
    {
        // For example, "-windowed -RBLEnableSceneSelect" leaves the filter as "-windowed", and the
        // second switch is added back here.
        std::string Kept = FCommandLine::Get();
        for (const std::string& Arg : Options.GameArguments)
        {
            if (IsPlayerGameSwitch(Arg))
            {
                Kept += " " + Arg;
            }
        }
        FCommandLine::Set(Kept);
    }

#ifdef RBL_HAS_RENDER
    if (!Options.bHeadless && !FRenderModule::IsWindowed())
    {
        FLog::Write(ELogLevel::Error, "Render",
                    "no window could be opened (" + FRenderModule::GetLastError() + "); run with --headless");
        // The modules stop while the sink is still in place, so whatever they log on the way down
        // is written.
        StopModules(Options);
        FLog::SetSink({});
        return 1;
    }
#endif
    // Maps the game registers in code count too, so the start map is looked for once it is up.
    // "--map L_Dojo?MartialTraining=1": the options after the first "?" open the map with it.
    const size_t OptionsAt = Options.Map.find('?');
    const std::string MapOptions = OptionsAt == std::string::npos ? std::string() : Options.Map.substr(OptionsAt);
    // With no "?" OptionsAt is npos, and the whole text is the map name.
    std::string GivenMap = Options.Map.substr(0, OptionsAt);
    // A name starting with "/" is a full path and is not matched against the files.
    if (!GivenMap.empty() && GivenMap[0] != '/')
    {
        GivenMap = RBLResolveMapName(GivenMap, RBLListMaps(), Error);
        if (GivenMap.empty())
        {
            FLog::Write(ELogLevel::Error, "Program", Error);
            StopModules(Options);
            FLog::SetSink({});
            return 2;
        }
    }
    // Without --map the main menu opens, or the test stage if the content has no main menu.
    const std::string StartMap = !GivenMap.empty()                     ? GivenMap
                                 : FMapFile::DoesMapExist(MainMenuMap) ? std::string(MainMenuMap)
                                                                       : std::string(TestStageMap);
    // Also catches a short name that fitted nothing, which RBLResolveMapName returned as it was
    // given.
    if (!FMapFile::DoesMapExist(StartMap))
    {
        std::string Known;
        for (const std::string& Map : RBLListMaps())
        {
            Known += (Known.empty() ? "" : ", ") + Map;
        }
        FLog::Write(ELogLevel::Error, "Program",
                    "there is no map '" + StartMap + "'; the maps are: " + (Known.empty() ? "(none)" : Known));
        StopModules(Options);
        FLog::SetSink({});
        return 2;
    }
#ifdef RBL_HAS_INPUT
    if (!Options.bHeadless && FInputApplication::IsInitialized())
    {
        // Both factors go into one scale: a sensitivity of 2 gives 0.1 x 2 = 0.2 units for each
        // pixel.
        FInputApplication::Get().SetMouseUnitsPerPixel(MouseUnitsPerPixel * MouseSensitivitySetting());
        // The scripted cycle gives its own aim, so it leaves the mouse free.
        FInputApplication::Get().SetMouseCaptureWanted(!Options.bTakeCycle);
    }
#endif

    const std::string StartupLine = FStringUtil::Printf(
        "%s %s; content %s; saved data %s; settings %s; log %s; sound: %s; headset: %s", ProgramName,
        FEngineVersion::Current().ToString().c_str(), FPaths::ProjectContentDir().c_str(),
        FPaths::ProjectSavedDir().c_str(), FUserSettings::GetFilePath().c_str(),
        LogFile ? LogFile->GetPath().c_str() : "(none)", SoundState(Options).c_str(), HeadsetState(Options).c_str());
    std::printf("%s\n", StartupLine.c_str());
    std::fflush(stdout);
    FLog::Write(ELogLevel::Info, "Program", StartupLine);

    FRunRecord Record;
    // Added before Loop.Init so that the start level is recorded too. It refers to Record, which
    // therefore has to live until the callback is removed below.
    const FDelegateHandle WorldHook = FEngineHooks::AddWorldInitializedCallback(
        [&Record](UWorld& World) { Record.Levels.push_back(World.GetPackagePath()); });

    FEngineLoopParams Params;
    Params.bHeadless = Options.bHeadless;
    // A scripted take cycle steps in fixed game time in a window too, so it plays the same there.
    Params.bFixedStep = Options.bHeadless || Options.bTakeCycle;
    Params.MaxFrames = Options.Frames;
    Params.StartMap = StartMap;
    Params.StartOptions = MapOptions;
    // Called with the modules up but no level loaded. A callback the runner adds here is in place
    // for the very first frame.
    if (Hooks.BeforeLoop)
    {
        Hooks.BeforeLoop(Hooks.User);
    }
    FGameStateLog StateLog;
    FEngineLoop Loop;
    int ExitCode = 0;
    // On a failure the run skips the loop and the report, yet still goes through the shutdown and
    // the exit code hook below.
    if (!Loop.Init(Params, Error))
    {
        FLog::Write(ELogLevel::Error, "Program", Error);
        ExitCode = 1;
    }
    else
    {
        if (const UWorld* World = Loop.GetEngine()->GetCurrentWorld())
        {
            // Taken before the loop runs, so it describes the start level and not the ones opened
            // later.
            Record.Skipped = World->GetLoadReport().Skipped;
            for (const std::string& Skipped : Record.Skipped)
            {
                FLog::Write(ELogLevel::Info, "Map", "skipped while loading: " + Skipped);
            }
        }
        Loop.Run();
        // The world is asked for again because the loop may have changed levels. The counts and
        // the final state have to be taken before Loop.Exit.
        if (const UWorld* World = Loop.GetEngine()->GetCurrentWorld())
        {
            RecordWorld(*World, Record);
            StateLog.WriteFinalState(World);
        }
        if (Options.bReport)
        {
            PrintReport(ProgramName, Loop, Record);
        }
        FLog::Write(ELogLevel::Info, "Program",
                    FStringUtil::Printf("stopped after %lld frames", static_cast<long long>(Loop.GetFramesRun())));
    }
    Loop.Exit();
    // Comes after Loop.Exit, so no callback is left that could reach Record once this function
    // returns.
    FEngineHooks::RemoveCallback(WorldHook);
    StopModules(Options);
    if (Hooks.ExitCode)
    {
        // Gets the code so far and may replace it, so a script that stopped early can turn the 0
        // of a clean loop into a failure.
        ExitCode = Hooks.ExitCode(Hooks.User, ExitCode);
    }
    // The log file is closed when this function returns, and a message logged after that must not
    // reach it through the sink.
    FLog::SetSink({});
    return ExitCode;
}
