/*
 * Makes the game known to the engine at start-up. Startup registers the asset tables on each call,
 * then does the rest once per process: enum names, classes, console variables and the resets that
 * tests use. The order is part of the contract, since class constructors look up assets, and world
 * subsystems tick in the order their classes were registered. Something new in the game usually
 * needs a line in one of these lists, because nothing here is discovered automatically.
 */
#include "SceneFlow/RBLGameModule.h"

#include "Runs/RBLRunBotMemory.h"

#include "SceneFlow/RBLConsoleVariables.h"
#include "SceneFlow/RBLContentPaths.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLSceneActor.h"
#include "SceneFlow/RBLSignContent.h"
#include "SceneFlow/RBLStandInContent.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Cast/RBLBlendAnimInstance.h"
#include "Cast/RBLCarStandIns.h"
#include "Cast/RBLCastClips.h"
#include "Cast/RBLCastStandIns.h"
#include "Cast/RBLDrone.h"
#include "Cast/RBLEnemy.h"
#include "Cast/RBLReactionMesh.h"
#include "Cast/RBLVehicle.h"
#include "Cinema/RBLCinemaSubsystem.h"
#include "Cinema/RBLKeyTyping.h"
#include "Locations/RBLBackdropKit.h"
#include "Locations/RBLBackdropScenes.h"
#include "Locations/RBLFilmCrew.h"
#include "Locations/RBLLocationStandIns.h"
#include "Locations/RBLSceneGeometry.h"
#include "Locations/RBLSetInfo.h"
#include "Locations/RBLThemeKits.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLPlayerStandIns.h"
#include "Player/RBLProjectile.h"
#include "Player/RBLShellPool.h"
#include "Player/RBLWeapon.h"
#include "Player/RBLWeaponPickup.h"
#include "Runs/RBLGameOptions.h"
#include "Runs/RBLRunSubsystem.h"
#include "Runs/RBLStudioSubsystem.h"
#include "Score/RBLMusicSubsystem.h"
#include "SetPieces/RBLBarrel.h"
#include "SetPieces/RBLDoor.h"
#include "SetPieces/RBLDoorKit.h"
#include "SetPieces/RBLEdgeGlass.h"
#include "SetPieces/RBLEntrance.h"
#include "SetPieces/RBLGlassBudget.h"
#include "SetPieces/RBLProp.h"
#include "SetPieces/RBLSetPieceContent.h"
#include "SetPieces/RBLSetPieceStandIns.h"
#include "SetPieces/RBLShutDoor.h"

#include "Render/LightActors.h"
#include "Render/SkyAtmosphere.h"
#include "SetPieces/RBLSliceDebris.h"
#include "SetPieces/RBLSurface.h"
#include "Takes/RBLCachedPose.h"
#include "Takes/RBLFilmSubsystem.h"
#include "Takes/RBLLeadDouble.h"
#include "Takes/RBLMovieCamera.h"
#include "Takes/RBLTakeCache.h"
#include "Takes/RBLTakeStandIns.h"

#include "World/ProcessStatics.h"
#include "World/Property.h"

namespace
{
// Pairs each enumerator with a text name. The lists are written by hand, so a new enumerator has
// no registered name until it gets a line here.
void RegisterEnums()
{
    // The names are plain strings, apart from the enumerators: renaming an enumerator in code
    // leaves its registered name as it was, and changing the string changes what a lookup by name
    // finds.
    RegisterEnum<ERBLWeapon>("ERBLWeapon", {
                                               {"None", ERBLWeapon::None},
                                               {"Pistol", ERBLWeapon::Pistol},
                                               {"Rifle", ERBLWeapon::Rifle},
                                               {"Katana", ERBLWeapon::Katana},
                                               {"Bat", ERBLWeapon::Bat},
                                               {"Knife", ERBLWeapon::Knife},
                                               {"Spear", ERBLWeapon::Spear},
                                               {"Star", ERBLWeapon::Star},
                                               {"Bottle", ERBLWeapon::Bottle},
                                               {"Bow", ERBLWeapon::Bow},
                                               {"Arrow", ERBLWeapon::Arrow},
                                               {"Uzi", ERBLWeapon::Uzi},
                                               {"Shotgun", ERBLWeapon::Shotgun},
                                               {"Sniper", ERBLWeapon::Sniper},
                                               {"ContactTaser", ERBLWeapon::ContactTaser},
                                               {"RangedTaser", ERBLWeapon::RangedTaser},
                                               {"Grenade", ERBLWeapon::Grenade},
                                               {"Satchel", ERBLWeapon::Satchel},
                                               {"TNT", ERBLWeapon::TNT},
                                               {"MP5", ERBLWeapon::MP5},
                                               {"MissileLauncher", ERBLWeapon::MissileLauncher},
                                               {"Detonator", ERBLWeapon::Detonator},
                                               {"RiotShield", ERBLWeapon::RiotShield},
                                               {"ScopedRifle", ERBLWeapon::ScopedRifle},
                                           });
    RegisterEnum<ERBLSurface>("ERBLSurface", {
                                                 {"Metal", ERBLSurface::Metal},
                                                 {"Wood", ERBLSurface::Wood},
                                                 {"Plastic", ERBLSurface::Plastic},
                                                 {"Concrete", ERBLSurface::Concrete},
                                                 {"Glass", ERBLSurface::Glass},
                                             });
    // The same nine phases that the game mode's TickPhase switches over. A new phase needs an
    // entry here, a case there and a case in RBLComposeHudLines.
    RegisterEnum<ERBLPhase>("ERBLPhase", {
                                             {"Logos", ERBLPhase::Logos},
                                             {"Slate", ERBLPhase::Slate},
                                             {"Action", ERBLPhase::Action},
                                             {"Failed", ERBLPhase::Failed},
                                             {"Edit", ERBLPhase::Edit},
                                             {"Wrapped", ERBLPhase::Wrapped},
                                             {"Cutting", ERBLPhase::Cutting},
                                             {"Menu", ERBLPhase::Menu},
                                             {"Practice", ERBLPhase::Practice},
                                         });
}

// StaticClass is called for its side effect of registering the type, and its result is dropped. A
// class left out may not be found when a map names it before other code has touched the type.
void RegisterClasses()
{
    // World subsystems are made in registration order and tick in that order: time, then music.
    StaticClass<URBLTimeSubsystem>();
    // Must stay below the time subsystem. Moved above it, music would be made first and would tick
    // before time in each frame.
    StaticClass<URBLMusicSubsystem>();
    StaticClass<URBLGlassBudget>();
    StaticClass<URBLEdgeGlass>();

    // Game-instance subsystems: the run subsystem names the studio as its dependency.
    StaticClass<URBLStudioSubsystem>();
    // Kept after the studio class, so the dependency is already registered when the run subsystem
    // names it.
    StaticClass<URBLRunSubsystem>();
    StaticClass<URBLFilmSubsystem>();
    StaticClass<URBLCinemaSubsystem>();

    // From here on come the classes that are not subsystems, so the rule about tick order above
    // does not apply to them.
    StaticClass<ARBLGameMode>();
    StaticClass<ARBLPlayerPawn>();
    StaticClass<ARBLSceneActor>();
    StaticClass<ARBLWeaponPickup>();
    StaticClass<ARBLProjectile>();
    StaticClass<ARBLShellPool>();
    StaticClass<ARBLEnemy>();
    StaticClass<URBLReactionMesh>();
    StaticClass<URBLBlendAnimInstance>();
    StaticClass<ARBLDrone>();
    StaticClass<ARBLVehicle>();
    StaticClass<ARBLBarrel>();
    StaticClass<ARBLDoor>();
    StaticClass<ARBLEntrance>();
    StaticClass<ARBLProp>();
    StaticClass<ARBLShutDoor>();
    StaticClass<ARBLSliceDebris>();
    StaticClass<ARBLTakeCache>();
    StaticClass<ARBLLeadDouble>();
    StaticClass<ARBLMovieCamera>();
    StaticClass<URBLCachedPose>();
    StaticClass<ARBLSetInfo>();

    // Engine actors the game's maps place: the key light, the sky light and the sky.
    StaticClass<ADirectionalLight>();
    StaticClass<ASkyLight>();
    StaticClass<ASkyAtmosphere>();
}
} // namespace

// Call it before the first world is made, since both maps and subsystem creation rely on these
// classes. Calling it again is allowed: the asset tables are registered anew and the block below
// is passed over.
void FReelbrawlModule::Startup()
{
    // Assets first: class constructors look theirs up once per process.
    RBLRegisterContentPaths();
    // These calls stand outside the block that runs once, so a later Startup puts the entries back
    // if the asset tables were emptied in between. Each of them therefore has to cope with being
    // called more than once.
    RBLRegisterSceneFlowStandIns();
    RBLRegisterSignContent();
    RBLRegisterPlayerStandIns();
    RBLRegisterSetPieceStandIns();
    RBLRegisterSetPieceContent();
    RBLRegisterCastClips();
    RBLRegisterCastStandIns();
    RBLRegisterCarStandIns();
    RBLRegisterTakeStandIns();
    RBLRegisterLocationStandIns();
    // A static local is initialised the first time control reaches it, and C++ makes that safe
    // across threads. The lambda therefore runs once per process, and a second Startup cannot
    // register a class, console variable or reset twice.
    static const bool bRegistered = []
    {
        // Enum names go in before the classes, so a class that refers to one of these enums by
        // name can already find it.
        RegisterEnums();
        RegisterClasses();
        RBLRegisterConsoleVariables();
        // Hands over the function's address under a name; nothing is reset at this point. These
        // functions clear state that lives as long as the process and would otherwise carry over
        // from one test to the next.
        FProcessStatics::RegisterTestReset("RBLLogosShown", &ARBLGameMode::ResetLogosShown);
        FProcessStatics::RegisterTestReset("RBLRunBotMemory", &RBLResetRunBotMemory);
        FProcessStatics::RegisterTestReset("RBLLastWhoosh", &ARBLProjectile::ResetLastWhoosh);
        FProcessStatics::RegisterTestReset("RBLDoorKit", &RBLForgetDoorKit);
        FProcessStatics::RegisterTestReset("RBLThemeKits", &RBLForgetThemeKits);
        FProcessStatics::RegisterTestReset("RBLBackdropScenes", &RBLForgetBackdropScenes);
        FProcessStatics::RegisterTestReset("RBLBackdropKit", &RBLForgetBackdropKit);
        FProcessStatics::RegisterTestReset("RBLSetupVisibility", &RBLResetSetupVisibility);
        FProcessStatics::RegisterTestReset("RBLCrewVisibility", &RBLResetCrewVisibility);
        FProcessStatics::RegisterTestReset("RBLGameOptions", &RBLResetGameOptions);
        // New state that outlives a world, such as a cache or a remembered flag, needs an entry of
        // its own in this list. Without one a test could pass or fail depending on which test ran
        // before it.
        FProcessStatics::RegisterTestReset("RBLKeyPages", &RBLForgetKeyPages);
        // The value carries no meaning. It only gives the static something to be initialised with,
        // and the cast below keeps the variable from being reported as unused.
        return true;
    }();
    (void)bRegistered;
}
