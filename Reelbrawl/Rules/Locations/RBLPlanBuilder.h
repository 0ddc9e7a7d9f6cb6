#pragma once

#include "Locations/RBLFloorBox.h"
#include "Locations/RBLGenParams.h"
#include "Locations/RBLLocationPlan.h"
#include "Locations/RBLPlanVocabulary.h"

#include "Core/RandomStream.h"
#include "Core/Vector.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The per-attempt state of the location generator. One value lives for one generation attempt:
// the parameters, the plan being filled, a working copy of the theme template, the seeded
// streams, and for the setup being laid out its stage, mark and occupancy lists. Placements
// never look at a world: each is tested against these lists and appends to them. Every routine
// acts on the plan's current setup (setupIndex). Plan space: cm, x along the set, y across, z up;
// positions and sizes stored by the builder lie on a 10 cm grid (glass panes: whole cm).

// A circle that other placements keep away from; it counts only within 150 cm of their height.
struct FRBLBlockerCircle
{
    FVector center = FVector(0.0, 0.0, 0.0);
    float radius = 0.0f;
};

// A walking or driving lane: placements keep their own clearance plus width off the segment a-b.
struct FRBLLane
{
    FVector a = FVector(0.0, 0.0, 0.0);
    FVector b = FVector(0.0, 0.0, 0.0);
    float width = 0.0f;
};

// A place from which a cast member can shoot down.
struct FRBLPerch
{
    FVector position = FVector(0.0, 0.0, 0.0);
    FVector fallOffset = FVector(0.0, 0.0, 0.0); // copied into the fall of the actor placed there
    std::int32_t kind = 0;                       // 0 atrium balcony, 1 street window, 2 opposite tower, 3 far roof
    bool taken = false;
};

// Frame of a wall being cut: depth runs from the room face (Base) away from the room (world
// coordinate Base - Dir * depth); the lateral axis runs along the wall. With bAlongY the depth
// axis is x and the lateral axis y; otherwise depth is y and lateral x.
struct FRBLWallFrame
{
    float base = 0.0f;
    float dir = 1.0f;
    bool alongY = false;
};

// World centre and size of a box given in a wall frame (depth, lateral and height ranges).
void RBLWallLocalBox(const FRBLWallFrame& Frame, float D0, float D1, float L0, float L1, float Z0, float Z1,
                     FVector& OutCenter, FVector& OutSize);

struct FRBLPlanBuilder
{
    const FRBLGenParams* params = nullptr;
    const FRBLThemeTemplate* templateRow = nullptr;
    FRBLThemeTemplate tmpl;
    FRBLLocationPlan* plan = nullptr;
    std::int32_t depth = 1;
    std::int32_t attempt = 0;
    std::int32_t runLevel = 0;
    ERBLWeapon locationOnly = ERBLWeapon::None;
    ERBLWeapon setupOnly = ERBLWeapon::None;
    const FRBLLocationModifier* modifier = nullptr;
    ERBLSetShape shape = ERBLSetShape::Room;
    bool openAir = false;
    bool rooftopsUsed = false;
    bool carLane = false;
    std::vector<FRBLPerch> perches;
    float balconyStartX = 0.0f;
    std::vector<float> skylightXs;
    std::vector<float> skylightYs;
    float skylightZ = 0.0f;
    float oppositeTowerX = 0.0f;
    float contentMaxX = 0.0f;
    std::int32_t firstPiece = 0;
    float startX = 0.0f;
    FRandomStream cityStream;
    bool variantRoll = false;
    FRandomStream setupStream;
    std::int32_t minX = 0;
    std::int32_t maxX = 0;
    std::int32_t halfWidth = 0;
    std::int32_t wallHeight = 0;
    FVector mark = FVector(0.0, 0.0, 0.0);
    bool hasPlatform = false;
    std::int32_t platformSide = 1;
    std::int32_t platformZ = 0;
    std::int32_t platformMinX = 0;
    std::int32_t platformMaxX = 0;
    std::int32_t setupIndex = 0;
    std::int32_t castOrder = 0;
    std::int32_t benchCount = 0;
    std::vector<FRBLBlockerCircle> blockers;
    std::vector<FRBLFloorBox> solidBoxes;
    std::vector<FRBLFloorBox> coverBoxes;
    std::vector<FRBLFloorBox> tallBoxes;
    std::vector<FVector> fireLines;
    std::vector<FVector> occluders;
    bool keepFireLines = false;
    bool footprintKeepsFireLines = false;
    bool needSightToMark = false;
    FVector footprintSize = FVector(0.0, 0.0, 0.0);
    std::int32_t footprintYaw = 0;
    std::int32_t frontSlot = -1;
    std::vector<FRBLLane> lanes;
    std::map<std::string, std::int32_t> nameCounters;   // kind lower-cased
    std::map<std::int32_t, std::int32_t> entranceCache; // side * 4 + variant -> entrance index
    std::vector<FRBLFloorBox> glassFootprints;
    std::set<std::pair<std::int32_t, std::int32_t>> mullionKeys;
    std::int32_t entranceLetter = 0;

    // ---- location build, setup layout and gag recipes ----

    // Fills the attempt's plan: seed, light, modifier, gag order and every setup in turn.
    void Build();
    // Appends and fills setup Index, starting at StartX (cm).
    void BuildSetup(std::int32_t Index, ERBLGag Gag, bool bFinal, std::int32_t StartX);
    // Room size, mark, floor, walls, roof or ground apron, the mark's circles and the cover place.
    void BuildStage(bool bFinal);
    ERBLSetShape ChooseShape(std::int32_t Index, bool bFinal, bool bFight);
    // Runs the recipe of a gag; each recipe appends its answers to Answers.
    void BuildGag(std::uint8_t Gag, std::vector<FRBLPlanSolution>& Answers, bool bAsSecond);
    void BuildHeavy(std::vector<FRBLPlanSolution>& Answers, bool bAsSecond);
    void BuildCrossfire(std::vector<FRBLPlanSolution>& Answers);
    void BuildBarricade(std::vector<FRBLPlanSolution>& Answers);
    void BuildPowderTrail(std::vector<FRBLPlanSolution>& Answers);
    void BuildEmptyHands(std::vector<FRBLPlanSolution>& Answers);
    void BuildBehindYou(std::vector<FRBLPlanSolution>& Answers, bool bAsSecond);
    void BuildHighGround(std::vector<FRBLPlanSolution>& Answers, bool bAsSecond);
    void BuildBystanders(std::vector<FRBLPlanSolution>& Answers);
    void BuildDriveBy(std::vector<FRBLPlanSolution>& Answers);
    void BuildGlass(std::vector<FRBLPlanSolution>& Answers);
    void BuildChargers(std::vector<FRBLPlanSolution>& Answers);
    void BuildSniperDuel(std::vector<FRBLPlanSolution>& Answers);
    void BuildBoss(std::vector<FRBLPlanSolution>& Answers);
    void BuildFinalStand(std::vector<FRBLPlanSolution>& Answers);
    void BuildFight(std::vector<FRBLPlanSolution>& Answers, bool bBlades);

    // ---- state and primitives ----

    // A builder for one attempt: the template row of the theme copied, depth and run level clamped.
    static FRBLPlanBuilder Init(const FRBLGenParams& Params, FRBLLocationPlan& Plan, std::int32_t Attempt);

    FRBLPlanSetup& CurrentSetup() { return plan->setups[setupIndex]; }
    const FRBLPlanSetup& CurrentSetup() const { return plan->setups[setupIndex]; }
    // The parameters' heat bits that the generator keeps (the low six).
    std::int32_t HeatBits() const { return params->heat & 63; }
    // The actor of the current setup with that name (without regard to case), or null.
    FRBLPlanActor* FindActor(std::string_view Name);

    // "Gen_L%d_S%d_%s_%02d" with a per-kind counter that runs through the whole attempt.
    std::string MakeName(std::string_view Kind);
    // Appends a default actor with a new name, at snapped to 10 cm; returns its index in the setup.
    std::int32_t AddActor(ERBLPlanActorType Type, std::string_view Kind, std::string_view Label, std::string_view Hint,
                          std::string_view Role, const FVector& At);
    // The spot test of FindSpot for candidate P with the search's clearance and entrance.
    bool IsGoodSpot(const FVector& P, float Radius, const FRBLPlanEntrance* From) const;
    // Whether a side door may stand at X on the side wall at WallY.
    bool IsGoodSideDoorSpot(float X, float WallY) const;
    // Appends a shell piece, at and size rounded to 10 cm.
    void AddShellPiece(std::string_view Kind, std::string_view Slot, const FVector& At, const FVector& Size,
                       bool bCollide, bool bLane, std::int32_t Yaw);
    // Appends a colliding wall piece given in a wall frame, unrounded; nothing when a range is under 1 cm.
    void AddWallBox(std::string_view Kind, std::string_view Slot, const FRBLWallFrame& Frame, float D0, float D1,
                    float L0, float L1, float Z0, float Z1, bool bLane);
    // A cover prop with its footprint, tall box and blocker circle; returns its name.
    std::string AddCoverPiece(std::string_view Kind, std::string_view Kit, std::string_view Label,
                              std::string_view Hint, std::string_view Role, const FVector& At, std::int32_t Yaw,
                              bool bCuttable, bool bMovable, std::int32_t Surface, std::int32_t BreakHealth);
    // A breakable glass prop at whole-cm position and size; a low pane adds its footprint to glassFootprints.
    void AddGlassPane(std::string_view Slot, std::string_view Label, const FVector& At, const FVector& Size,
                      std::int32_t Yaw);
    // A rail bar 100 cm above Z with posts; nothing when shorter than 40 cm.
    void AddRail(const FVector& From, const FVector& To, float Z);
    // A mullion at whole-cm (X, Y), once per glass pass.
    void AddMullion(float X, float Y);
    // A glass panel standing at At (yaw 0 or 90) with a mullion at each end and a steel rail along
    // its top.
    void AddFramedPane(std::string_view Label, const FVector& At, std::int32_t Yaw);

    // ---- placement tests and spot search ----

    bool IsFreeSpot(const FVector& P, float Radius, bool bSmall) const;
    bool IsBoxFree(const FRBLFloorBox& Box, bool bKeepClearOfGlass) const;
    bool HasClearPath(const FVector& P, const FVector& From) const;
    bool KeepsFireLinesClear(const FRBLFloorBox& Box) const;
    bool IsSeenFromMark(const FVector& P) const;
    // P kept Margin inside the stage and at least 170 cm from the mark.
    FVector ClampInSet(const FVector& P, float Margin) const;
    // The mark moved 100 cm toward P in plan, snapped to 10 cm.
    FVector PointTowards(const FVector& P) const;
    void AddCircle(const FVector& Center, float Radius);
    // Up to 30 random candidates, then the grid; false (OutSpot unchanged) when nothing passes.
    bool FindSpot(float InMinX, float InMaxX, float InMinY, float InMaxY, float Radius, FVector& OutSpot,
                  const FRBLPlanEntrance* From, float Z);

    // ---- cast, presets and answers ----

    // A rifleman facing the mark; the reference lives until the setup's next actor is added.
    FRBLPlanActor& AddCast(std::string_view Kind, std::string_view Label, std::string_view Hint, std::string_view Role,
                           const FVector& At);
    // Gives a cast actor a pistol gunman's weapon, health, burst, aim error and range.
    static void ArmWithPistol(FRBLPlanActor& Actor);
    // Each adder returns the new actor's name, or "" when no spot was found (nothing added).
    std::string AddGoon(std::string_view Role, bool bPistol);
    std::string AddRunner(std::int32_t Entrance, std::int32_t EnterAfter, std::int32_t Wave, std::string_view Role,
                          bool bPistol);
    std::string AddFighter(std::int32_t Entrance, std::int32_t EnterAfter, std::int32_t Wave, bool bBlade,
                           std::string_view Role);
    std::string AddCharger(std::int32_t Entrance, std::int32_t EnterAfter, std::int32_t Wave, bool bBlade);
    std::string AddPerchGoon(bool bFarRoof);
    void SetEntry(FRBLPlanActor& Actor, std::int32_t Entrance, std::int32_t EnterAfter, std::int32_t Wave);
    void MakeArmored(FRBLPlanActor& Actor) const;
    void MakeSniper(FRBLPlanActor& Actor) const;
    void MakeMachineGunner(FRBLPlanActor& Actor) const;
    // False when the setup cannot have a platform (no Above entrance or platform cast then).
    bool EnsurePlatform();
    // Appends the answer unless it names a missing actor, has a barrel move that cannot be seen
    // from the mark and cannot be moved where it can, or has no steps.
    void AddAnswer(std::vector<FRBLPlanSolution>& List, FRBLPlanSolution Answer);
    std::int32_t CountArmored() const;
    std::int32_t PickWaveEntrance();
    std::int32_t WaveGroupOf(std::int32_t Member) const;
    std::string AddWaveMember(std::int32_t Member, std::int32_t Entrance, std::int32_t EnterAfter, std::int32_t Wave,
                              bool bBossCall);
    bool PromoteToWaveGroup(std::int32_t Member);
    void AddRunLevelCast(bool bFinal);

    // ---- builder cast, props and entrances ----

    std::string AddBarrel();
    std::string AddBenchPickup(ERBLWeapon Weapon, std::string_view Hint, std::string_view Role, bool bStartsCut);
    // Entrance may be null; the pointer must stay valid during the call.
    std::string AddHeavyCover(const FRBLPlanEntrance* Entrance, std::string_view Hint, std::string_view Role);
    void AddCar(std::string_view Model, std::string_view Label, std::string_view Hint, const FVector& At,
                std::int32_t Yaw, std::int32_t Speed, std::int32_t Distance, std::int32_t EnterAfter,
                const FVector& Circuit);
    void AddStarterThug();
    void AddBossCallRunner(std::int32_t Entrance, std::int32_t Phase, bool bPistol, bool bArmored,
                           std::vector<std::string>& Names);
    std::string AddRooftopSniper(std::int32_t Order);
    FRBLPlanStep MakeBlockStep(const std::string& Actor, std::int32_t EntranceIndex) const;
    // The setup's entrance on a side (variant 0 or 1), created on first request; never fails.
    std::int32_t AddEntrance(ERBLSide Side, std::uint8_t Variant);

    // ---- doorways, entrance sizes and glass panes ----

    float FrontDoorSpan(std::int32_t Width) const;
    ERBLSide PickWaveSide(bool bAllowFront);
    std::string GetFloorKit() const;
    // Cuts the opening of an entrance into the wall behind it and builds the passage, recess or
    // stairwell box; false (shell unchanged) when it refuses.
    bool CutEntrance(const FRBLPlanEntrance& Entrance, const std::string& FloorSlot, std::int32_t Recess);
    void CutSetupEntrances();
    bool EntranceFits(const FRBLPlanEntrance& Entrance) const;
    void AddSkylightPanes();
    void AddWindowPanes();
    void AddTowerGlass();

    // ---- setup dressing, challenge cast, glass and doors ----

    void AddBlocks();
    void AddDecoys(std::int32_t Count);
    void AddModifierDressing();
    void AddDressing();
    void AddChallenge();
    void AddGlassAndDoors(std::int32_t SetupIndex);
    void AddGlassBalustrade(const FVector& From, const FVector& To);
    bool AddGlassPanels(const FRandomStream& Glass, std::int32_t Count);
    bool AddGlassScreen(const FRandomStream& Glass, std::int32_t Count);
    void AddShutDoors(const FRandomStream& Glass, std::int32_t Count);

    // ---- shape shells ----

    void BuildShapeShell();
    void BuildAtriumRoof(std::int32_t WallHeight);
    void AddCityRow(bool bAlongY, float Across, float From, float To, float BaseZ, float LowestTop, float HighestTop,
                    float Depth);
};
