/*
 * Holds the runner's table of accepted game switches and hands it out as a pointer with a row
 * count. Each row pairs a name, written without the leading "-", with one line of help. A name
 * ending in "=" takes a value, as in RBLGenSeed=, while one without it, such as RBLNoLogos, is a
 * plain flag. main stores the table in its FProgramInfo before it calls RBLParseRunOptions, so the
 * rows must be in place by then. Nothing here reads or applies a switch; the table only describes
 * them.
 */
#include "AutoSwitches.h"

#include <iterator>

namespace
{
// One row for every switch or option the game reads from its command line, as the player types it
// after "-". A switch the game starts to read gets its row here, or the runner refuses it.
constexpr FGameSwitchInfo Switches[] = {
    {"RBLAutoPlay", "play unattended: story scenes, menus and practice levels, and the run bot on generated ones"},
    {"RBLAutoPlayNoQuit", "keep the game running when unattended play ends"},
    {"RBLNoLogos", "skip the studio logos"},
    {"RBLPerfTest", "performance run: no test screenshots, the menu script idles on each level first"},
    {"RBLPlainText", "leave 3D texts with their own materials"},
    {"RBLTestCast", "unattended play in the cutting room starts at the slowest film speed"},
    {"RBLTestScrubber", "unattended play runs the take scrubber's self-test in the cutting room"},
    {"RBLPerfPreviewOnly", "scene auto-play plays the cut film instead of exporting it, then ends"},
    {"RBLPerfReplayLoops=", "with RBLPerfPreviewOnly: how many times the cut film is played, 1..30"},
    {"RBLNoShots", "the run bot takes no screenshots"},
    {"RBLTestRunRules", "the run bot holds every button released (the run's rules are tested by hand)"},
    {"RBLRunBotEditFirst", "the run bot goes to the director's edit before the first take of each setup"},
    {"RBLRunBotHoldEdit=", "seconds the run bot's edit faces each entrance readout, with a screenshot"},
    {"RBLRunBotHoldFire=", "seconds into the action before the run bot fires a gun"},
    {"RBLRunBotImmortal", "the run bot's lead never loses a heart"},
    {"RBLRunBotShootCars", "the run bot shoots at the cars"},
    {"RBLRunBotShootDoors", "the run bot shoots closed doors with someone waiting behind"},
    {"RBLRunBotShootStairs", "the run bot shoots the stairs in front of a stairwell entrance"},
    {"RBLRunBotShootSkylight", "the run bot looks up at the glass skylight and shoots it on take 1"},
    {"RBLRunBotShootShutDoors", "the run bot shoots the nearest shut door open once a setup"},
    {"RBLRunBotChallenge", "the run bot takes DIRECTOR'S CHALLENGE where the next setup has one"},
    {"RBLRunBotPick=", "index of the draft item the run bot takes (default 0)"},
    {"RBLRunBotLocations=", "locations the run bot clears before it ends (default 1)"},
    {"RBLRunBotMovie", "at its end the run bot makes the run movie"},
    {"RBLRunBotPost", "the run bot visits post production once, after its first wrapped setup"},
    {"RBLPostDeskShot", "in that visit the desk is filmed from the cameras (two monitor pictures)"},
    {"RBLTestAutoCut", "in post production the run bot runs the camera and AUTO self-test"},
    {"RBLTestCinema", "in post production the run bot only looks ahead"},
    {"RBLNoAutoCut", "the cutting room does not run AUTO on a take whose edit is untouched"},
    {"RBLAutoCutExport", "the camera and AUTO self-test ends by exporting the film"},
    {"RBLAutoCutTag=", "the camera and AUTO self-test's pictures go to saved-data/AutoCut/<tag>"},
    {"RBLFilmSuits", "replays and movies show the cast in the marker suits worn on the set"},
    {"RBLTestScope", "a flat-screen scope opens when the eye is behind it, as a headset's does"},
    {"RBLClassicBodyHit", "a punched body doubles over with the plain double-over clip"},
    {"RBLClassicUnarmed", "unarmed fighters move and strike without their own clip set"},
    {"RBLKnockdownAnyHit", "a round anywhere can knock a gunman down, not only in the legs"},
    {"RBLKnockdownQuick", "a knocked-down gunman gets up with the last 0.8 s of his get-up"},
    {"RBLNoHumanShields", "gunmen never seize bystanders as human shields"},
    {"RBLBlockDoors", "doors are built of plain boxes whatever the door kit holds"},
    {"RBLPlainTables", "props tables are one plain wooden box, without the table mesh"},
    {"RBLGenSeed=", "run seed of the generated location L_Generated opens (1 or more; default 1)"},
    {"RBLGenTheme=", "its theme: a theme name or 0..6 (default Warehouse)"},
    {"RBLGenDepth=", "its difficulty, 1..5 (default 1)"},
    {"RBLGenHeat=", "its heat bits, 0..63"},
    {"RBLGenUnlocks=", "its studio unlock bits, 0..7"},
    {"RBLGenRun=", "its run number, 1..7 (the run level is one less)"},
    {"RBLGenLocation=", "its location in the run, 0..4 (default depth - 1)"},
    {"RBLGenShape=", "a set shape forced on every setup: Room, Atrium, Street, Towers or Rooftops"},
    {"RBLPlainSky", "generated sets take the plain sky dome, not the kit's skies"},
    {"RBLPlainStairs", "generated stairs stay separate steps, without the kit's flights"},
    {"RBLPlainBarriers", "generated tile pieces are one box each, without the kit's tiles"},
    {"RBLPlainCity", "generated open-air sets get neither kit buildings nor a skyline"},
    {"RBLNoScenes", "generated setups out of doors get no backdrop scene"},
    {"RBLScene=", "every generated setup out of doors takes the backdrop scene of this name"},
    {"RBLNoCrew", "generated sets get no film crew and no roadside dressing"},
    {"RBLNoDecor", "generated sets get no wall decor, furniture or ceiling fittings"},
    {"RBLProfile=", "studio profile name (saved-data/Studio/<name>.json)"},
    {"RBLRunDir=", "runs folder under saved data (default Runs)"},
    {"RBLRunItems=", "comma-separated run items an unsaved run starts with"},
    {"RBLCinemaMock", "AI cinema renders with the local stand-in service (no key, nothing sent)"},
    {"RBLCinemaNoEncoder", "AI cinema works without ffmpeg: returned clips are kept as separate videos"},
    {"RBLTestFilm", "AI cinema files go to saved-data/AICinemaTests"},
    {"RBLCinemaDir=", "AI cinema folder under saved data (default AICinema)"},
};
} // namespace

// Gives the caller two halves of one result: the return value points at the first row and OutCount
// says how many rows follow. The table has no closing empty row, so a loop over it must stop at
// OutCount. OutCount is overwritten whatever it held before. The order of the rows matters to a
// reader of the help: "its theme" and the other "its" rows lean on the RBLGenSeed= row above them,
// and "in that visit" leans on RBLRunBotPost.
const FGameSwitchInfo* RBLGetAutomationSwitches(size_t& OutCount)
{
    // The count comes from the array's type at compile time, so a row added or removed changes it
    // with no second number to keep in step. This works because Switches is a real array here;
    // std::size does not accept a bare pointer, so turning the table into one would stop the build
    // at this line.
    OutCount = std::size(Switches);
    // The array decays to a pointer to its first row. Switches has static storage, so the pointer
    // stays good for the whole program run, and the caller neither frees it nor copies the rows.
    // The unnamed namespace hides only the name from other source files, not the data.
    return Switches;
}
