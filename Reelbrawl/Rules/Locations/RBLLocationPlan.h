#pragma once

#include "Locations/RBLFloorBox.h"
#include "Locations/RBLPlanEnums.h"
#include "Player/RBLWeapon.h"

#include "Core/Color.h"
#include "Core/Vector.h"

#include <cstdint>
#include <string>
#include <vector>

// The plan of one generated location: light, shell, entrances and setups with their cast, props
// and planted answers. Plain values throughout: copies are deep. Centimetres of the game world
// (x along the set, y across it, z up), yaws in whole degrees. The field names are the plan's
// JSON keys. Names compare without regard to case wherever a plan is searched by name.

// One static piece of the shell.
struct FRBLPlanPiece
{
    std::string name;                    // actor name, unique in the plan
    std::string slot;                    // kit piece it is built from
    FVector at = FVector(0.0, 0.0, 0.0); // centre of the box
    FVector size = FVector(100.0);       // full size before the yaw
    std::int32_t yaw = 0;
    bool collide = true; // blocks movement, shots and sight
    bool lane = true;    // stands in the walking lanes (lane tests need collide and lane)
};

// One way into a setup.
struct FRBLPlanEntrance
{
    std::int32_t index = 0; // position in the plan's entrances
    std::int32_t setup = 0;
    ERBLSide side = ERBLSide::Front;
    std::string kind;                    // door kit ("Door_Double", "Lift", "Vent", ...)
    std::string label;                   // shown on the door
    FVector at = FVector(0.0, 0.0, 0.0); // centre of the doorway at its floor
    std::int32_t yaw = 0;                // points from the doorway into the set
    std::int32_t width = 170;
    std::int32_t height = 230;
    std::vector<FVector> path;   // approach path of the men who come through it
    std::int32_t recess = 0;     // depth of the recess behind the wall, 0 for none
    std::int32_t headYaw = 0;    // yaw of the frame at the head of the approach
    std::int32_t headRecess = 0; // recess of that frame, 0 when there is none
};

// One actor of a setup. Every field exists in every actor; which are read depends on the type.
struct FRBLPlanActor
{
    ERBLPlanActorType type = ERBLPlanActorType::Prop;
    std::string name;                    // unique in the plan, begins "Gen_L%d_S%d_"
    std::string label;                   // short label
    std::string hint;                    // line shown to the director
    std::string role;                    // "threat", "guard", "answer", ...
    FVector at = FVector(0.0, 0.0, 0.0); // base of the actor on its floor
    std::int32_t yaw = 0;
    bool cuttable = false;
    bool movable = false;
    bool startsCut = false;
    bool challenge = false;                // only in the director's challenge
    FVector fall = FVector(0.0, 0.0, 0.0); // stunt fall of a cast member, zero for none
    ERBLWeapon weapon = ERBLWeapon::None;  // weapon of a cast member, kind of a pickup
    // Cast.
    bool armored = false;
    bool closeCombat = false;
    bool boss = false;
    bool civilian = false;
    bool near = false; // faces the player when cold; a near non-boss starts beside the mark
    bool seated = false;
    FVector auxA = FVector(0.0, 0.0, 0.0); // boss: first extra spot (offset from at); car: its circuit
    FVector auxB = FVector(0.0, 0.0, 0.0); // boss: second extra spot
    std::int32_t health = 2;
    std::int32_t scale = 100;    // percent
    std::int32_t firstShot = 10; // tenths of a second
    std::int32_t burst = 15;     // tenths of a second
    std::int32_t shots = 1;
    std::int32_t aimError = 18; // tenths of a degree
    std::int32_t range = 2600;
    std::int32_t entrance = -1;   // entrance he comes in by, -1 on set from the start
    std::int32_t enterAfter = -1; // tenths of a second after ACTION, -1 on a cue
    std::int32_t wave = 0;
    std::int32_t bossPhase = 0;
    std::int32_t seed = 0;
    // Other kinds.
    std::string slot;              // kit piece
    FVector size = FVector(100.0); // full size before the yaw, at at the bottom of the box
    std::int32_t surface = 0;      // props: ERBLSurface value
    std::int32_t breakHealth = 3;
    bool breakable = true;
    std::int32_t speed = 0;    // cars: cm/s
    std::int32_t distance = 0; // cars: cm
};

// One edit of an answer.
struct FRBLPlanStep
{
    ERBLEditVerb verb = ERBLEditVerb::None;
    std::string actor;                   // name of the setup actor it acts on
    FVector to = FVector(0.0, 0.0, 0.0); // destination of a move or block, on the 10 cm grid
    std::int32_t toYaw = 0;
    std::int32_t entrance = -1; // entrance closed by a block

    FRBLPlanStep() = default;
    // Stores the destination on the 10 cm grid (round half up per axis, single precision).
    FRBLPlanStep(ERBLEditVerb InVerb, const std::string& InActor, const FVector& InTo, std::int32_t InToYaw,
                 std::int32_t InEntrance);
};

// One planted answer.
struct FRBLPlanSolution
{
    std::string note;
    std::int32_t cost = 0; // edits it spends, as RBLAnswerCost counts them
    std::vector<FRBLPlanStep> steps;
};

// One scene of the location, played as takes.
struct FRBLPlanSetup
{
    std::int32_t index = 0;
    ERBLGag gag = ERBLGag::Heavy;
    ERBLGag second = ERBLGag::None; // Heavy, BehindYou or HighGround laid over the first; None for none
    bool finalStand = false;        // the last setup of the location, and only it
    std::string title;
    std::string hint;
    FVector mark = FVector(0.0, 0.0, 0.0); // where the player starts the take
    std::int32_t markYaw = 0;
    FVector boundsMin = FVector(0.0, 0.0, 0.0); // play area
    FVector boundsMax = FVector(0.0, 0.0, 0.0);
    std::int32_t film = 60; // seconds
    std::int32_t minEdits = 0;
    std::int32_t waves = 0;
    bool noTable = false;
    ERBLWeapon only = ERBLWeapon::None; // the one weapon kind allowed, None for no rule
    std::int32_t challengeMinEdits = 0;
    std::string challengeNote;
    std::string variant;
    ERBLSetShape shape = ERBLSetShape::Room;
    FVector extentMin = FVector(0.0, 0.0, 0.0); // space that cast and cars of a non-room shape may use
    FVector extentMax = FVector(0.0, 0.0, 0.0);
    std::vector<FRBLPlanActor> actors;
    std::vector<FRBLPlanSolution> solutions;
};

struct FRBLLocationPlan
{
    std::int32_t seed = 0; // plan seed
    std::int32_t runSeed = 0;
    std::int32_t location = 0;
    ERBLTheme theme = ERBLTheme::Warehouse;
    std::int32_t depth = 1;
    std::int32_t heat = 0;
    std::int32_t unlocks = 0;
    std::int32_t runLevel = 0;
    std::string modifier; // title of the location modifier in force, empty for none
    FLinearColor sun = FLinearColor(1.0f, 1.0f, 1.0f, 1.0f);
    FLinearColor sky = FLinearColor(1.0f, 1.0f, 1.0f, 1.0f);
    std::int32_t sunIntensity = 120;
    std::int32_t skyIntensity = 80;
    std::int32_t sunYaw = 20;
    std::int32_t sunPitch = -62;
    std::int32_t projectilePool = 48;
    std::vector<FRBLPlanPiece> shell;
    std::vector<FRBLPlanEntrance> entrances;
    std::vector<FRBLPlanSetup> setups;
};

// The first actor whose name equals the step's actor without regard to case; null when none.
const FRBLPlanActor* RBLFindStepActor(const std::vector<FRBLPlanActor>& Actors, const FRBLPlanStep& Step);
FRBLPlanActor* RBLFindStepActor(std::vector<FRBLPlanActor>& Actors, const FRBLPlanStep& Step);

// The point Distance cm inside the set in front of the doorway, along its yaw.
FVector RBLEntrancePoint(const FRBLPlanEntrance& Entrance, double Distance);

// The floor 55 cm into the set on both sides of the doorway's centre line, as wide as the
// doorway less 10 cm each side, grown by Margin.
FRBLFloorBox RBLEntranceDoorwayBox(const FRBLPlanEntrance& Entrance, float Margin);

// Cast members that are not civilians; challenge actors only when bWithChallenge.
std::int32_t RBLSetupCastCount(const FRBLPlanSetup& Setup, bool bWithChallenge);
// Non-civilian cast over all setups, challenge actors included.
std::int32_t RBLPlanCastCount(const FRBLLocationPlan& Plan);

// Edits an answer spends: a cut or restore costs one; moving or blocking with an actor of the
// setup that is not a barrel costs one the first time that actor is moved in the answer.
std::int32_t RBLAnswerCost(const FRBLPlanSetup& Setup, const FRBLPlanSolution& Answer);

// Unit direction of a whole-degree yaw in the floor plane; exact at multiples of 90.
FVector RBLYawDirection(std::int32_t YawDegrees);

// Round half up to a multiple of Grid in single precision: Grid * floor(V / Grid + 0.5).
float RBLSnapToGrid(float V, float Grid);
// V taken to single precision and snapped to the 10 cm grid.
inline float RBLRound10(double V)
{
    return RBLSnapToGrid(static_cast<float>(V), 10.0f);
}
// Each component of V snapped to Grid (10 cm for plan positions and sizes).
FVector RBLSnapVector(const FVector& V, float Grid = 10.0f);
