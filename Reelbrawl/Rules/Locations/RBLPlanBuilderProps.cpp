/*
 * Adds the single props and special cast members that the gag builders and BuildSetup ask for. The
 * methods create an actor through a helper and then overwrite the fields that make it special, so
 * those writes must follow the helper call. Barrels and heavy cover need free room and give back
 * an empty name when there is none, while bench items and the starter thug stand at fixed offsets
 * from the mark. Callers get names, not references, because the actor list may grow.
 */
#include "Locations/RBLPlanBuilder.h"

#include "Locations/RBLPlacement.h"
#include "Player/RBLWeaponNames.h"

#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>

// Tries a strip along one side of the set first, the side chosen at random, then almost the whole
// width. The barrel starts out cut, so an answer has to add it, yet its circle is recorded at once
// and keeps later finds off its spot.
std::string FRBLPlanBuilder::AddBarrel()
{
    const float Side = setupStream.RandHelper(2) == 0 ? -1.0f : 1.0f;
    FVector Spot;
    // The first range is taken as written; on the negative side it is inverted and collapses to its middle.
    if (!FindSpot(static_cast<float>(mark.X + 250.0), static_cast<float>(mark.X + 800.0), (halfWidth - 260) * Side,
                  (halfWidth - 130) * Side, 45.0f, Spot, nullptr, 0.0f) &&
        !FindSpot(static_cast<float>(mark.X + 200.0), static_cast<float>(maxX - 200),
                  static_cast<float>(130 - halfWidth), static_cast<float>(halfWidth - 130), 45.0f, Spot, nullptr, 0.0f))
    {
        return std::string();
    }
    const std::int32_t Index = AddActor(ERBLPlanActorType::Barrel, "Barrel", "Exploding Barrel",
                                        "Add it, drag it next to trouble, shoot it", "answer", Spot);
    FRBLPlanActor& Barrel = CurrentSetup().actors[Index];
    Barrel.slot = "Barrel";
    Barrel.size = RBLKitPieceSize("Barrel");
    Barrel.cuttable = true;
    Barrel.movable = true;
    Barrel.startsCut = true;
    AddCircle(Spot, 45.0f);
    return Barrel.name;
}

std::string FRBLPlanBuilder::AddBenchPickup(ERBLWeapon Weapon, std::string_view Hint, std::string_view Role,
                                            bool bStartsCut)
{
    // The counter advances with each call and BuildSetup resets it, so the crates stand in a row
    // at 10, 66 and 122 behind the mark. Nothing searches for free room here.
    const std::int32_t Slot = benchCount++;
    const double X = mark.X - (56.0 * Slot + 10.0);
    const double Y = mark.Y - 100.0;
    const FVector Crate = RBLKitPieceSize("Bench_Crate");
    AddShellPiece("Bench", "Bench_Crate", FVector(X, Y, Crate.Z / 2.0), Crate, true, false, 0);
    // The crate piece is centred at half its height, so a pickup at Crate.Z rests on its top.
    const std::int32_t Index =
        AddActor(ERBLPlanActorType::Pickup, "Bench", RBLWeaponDisplayName(Weapon), Hint, Role, FVector(X, Y, Crate.Z));
    FRBLPlanActor& Pickup = CurrentSetup().actors[Index];
    Pickup.slot = "Pickup";
    Pickup.size = RBLKitPieceSize("Pickup");
    Pickup.cuttable = bStartsCut;
    Pickup.startsCut = bStartsCut;
    Pickup.weapon = Weapon;
    return Pickup.name;
}

// Prefers a place beside the given door, and otherwise searches near the mark and then most of the
// set. The cover is the template's second kit, so its size, and whether it counts as tall, can
// change with the location and shape.
std::string FRBLPlanBuilder::AddHeavyCover(const FRBLPlanEntrance* Entrance, std::string_view Hint,
                                           std::string_view Role)
{
    const std::string Kit = tmpl.coverKitB;
    const std::string Label = tmpl.coverLabelB;
    const FVector Size = RBLKitPieceSize(Kit);
    const float Radius = static_cast<float>(std::sqrt(Size.X * Size.X + Size.Y * Size.Y) / 2.0 + 8.0);
    const bool bSkip = FStringUtil::EqualsIgnoreCase(Kit, "Cover_Skip");
    const bool bTall = Size.Z >= 125.0;

    FVector Spot;
    std::int32_t Yaw = 0;
    bool bFound = false;
    if (Entrance && Entrance->side != ERBLSide::Above)
    {
        // Beside the door, on either side of it.
        const std::int32_t CandidateYaw =
            (Entrance->side == ERBLSide::Front || Entrance->side == ERBLSide::Behind) ? 90 : 0;
        const FVector U = RBLYawDirection(Entrance->yaw);
        const FVector V(-U.Y, U.X, 0.0);
        // Far enough sideways to leave the doorway open: a door 120 wide and a cover 200 long give
        // 60 + 100 + 70 = 230, or 305 for the skip. V is U turned a quarter, so it runs across the
        // way through the door.
        const double Along = Entrance->width / 2.0 + Size.X / 2.0 + (bSkip ? 145.0 : 70.0);
        const double Forward = Size.Y / 2.0 + 40.0;
        for (const double T : {1.0, -1.0})
        {
            const FVector C = RBLSnapVector(Entrance->at + U * Forward + V * (T * Along));
            // The same edge, circle, box and lane limits as IsFreeSpot with bSmall false, so a
            // change there needs its match here. Tall covers must also stay off the fire lines.
            bool bPass = C.X >= minX + 60 && C.X <= maxX - 60 && std::abs(C.Y) <= halfWidth - 60;
            for (const FRBLBlockerCircle& Circle : blockers)
            {
                if (bPass && std::abs(Circle.center.Z - C.Z) < 150.0 &&
                    FVector::Dist2D(C, Circle.center) < Radius + Circle.radius)
                {
                    bPass = false;
                }
            }
            if (bPass && C.Z < 100.0)
            {
                for (const FRBLFloorBox& Box : solidBoxes)
                {
                    bPass = bPass && RBLFloorBoxDistance(C, Box) >= Radius;
                }
                for (const FRBLLane& Lane : lanes)
                {
                    bPass = bPass && RBLDistanceToSegment(C, Lane.a, Lane.b) >= Radius + 48.0f + Lane.width;
                }
            }
            if (bPass && bTall)
            {
                bPass = KeepsFireLinesClear(RBLFootprintBox(C, Size, CandidateYaw));
            }
            if (bPass)
            {
                Spot = C;
                Yaw = CandidateYaw;
                bFound = true;
                break;
            }
        }
    }
    if (!bFound)
    {
        const float Side = setupStream.RandHelper(2) == 0 ? -1.0f : 1.0f;
        // The search takes no box as an argument, so the footprint is left in these members. The
        // flag is cleared right after, or later searches for other things would inherit it.
        footprintKeepsFireLines = bTall;
        footprintSize = Size;
        footprintYaw = 0;
        bFound = FindSpot(static_cast<float>(mark.X - 120.0), static_cast<float>(mark.X + 500.0),
                          (halfWidth - 190) * Side, (halfWidth - 150) * Side, Radius, Spot, nullptr, 0.0f) ||
                 FindSpot(static_cast<float>(mark.X - 200.0), static_cast<float>(maxX - 200),
                          static_cast<float>(150 - halfWidth), static_cast<float>(halfWidth - 150), Radius, Spot,
                          nullptr, 0.0f);
        footprintKeepsFireLines = false;
        Yaw = 0;
        if (!bFound)
        {
            return std::string();
        }
    }
    return AddCoverPiece("Skip", Kit, Label, Hint, Role, Spot, Yaw, false, true, 0, 6);
}

void FRBLPlanBuilder::AddCar(std::string_view Model, std::string_view Label, std::string_view Hint, const FVector& At,
                             std::int32_t Yaw, std::int32_t Speed, std::int32_t Distance, std::int32_t EnterAfter,
                             const FVector& Circuit)
{
    const std::int32_t Index = AddActor(ERBLPlanActorType::Car, "Car", Label, Hint, "threat", At);
    FRBLPlanActor& Car = CurrentSetup().actors[Index];
    Car.slot = Model;
    Car.size = RBLKitPieceSize(Model);
    Car.yaw = Yaw;
    Car.speed = Speed;
    Car.distance = Distance;
    Car.enterAfter = EnterAfter;
    // For a car auxA holds the circuit, while IsBoxFree reads it as an offset for a boss.
    Car.auxA = Circuit;
}

void FRBLPlanBuilder::AddStarterThug()
{
    // He stands beside the cover that BuildSetup puts just ahead of the mark: with a cover 200
    // wide he is 110 to the side and 60 forward. Setting near makes IsBoxFree keep his line to the
    // mark open.
    const double CoverWidth = RBLKitPieceSize(tmpl.coverKitA).X;
    FRBLPlanActor& Thug = AddCast("Thug", "Thug", "Right beside you - hit him and take his pistol", "starter",
                                  FVector(mark.X + 60.0, mark.Y - (CoverWidth / 2.0 + 10.0), mark.Z));
    Thug.weapon = ERBLWeapon::Pistol;
    Thug.health = 1;
    Thug.near = true;
    Thug.firstShot = 15;
    Thug.burst = 11;
    Thug.aimError = 30;
    Thug.range = 600;
}

void FRBLPlanBuilder::AddBossCallRunner(std::int32_t Entrance, std::int32_t Phase, bool bPistol, bool bArmored,
                                        std::vector<std::string>& Names)
{
    const std::string Name = AddRunner(Entrance, 0, Phase + 1, "wave", bPistol);
    FRBLPlanActor* Runner = Name.empty() ? nullptr : FindActor(Name);
    if (!Runner)
    {
        return;
    }
    // He is tied to the boss's phase instead of the clock, so the 0 given to AddRunner is
    // replaced.
    Runner->enterAfter = -1;
    Runner->bossPhase = Phase;
    Runner->firstShot = 4;
    Runner->hint =
        Phase == 1 ? "Runs in when the boss is hurt - cut him now" : "Runs in when the boss is nearly finished";
    if (bArmored)
    {
        MakeArmored(*Runner);
        Runner->firstShot = 8;
    }
    Names.push_back(Name);
}

// Returns an empty name when AddPerchGoon places nobody. MakeSniper runs before the fields below
// are set, so these values win. Order spaces the first shots 25 apart: 35, 60, 85.
std::string FRBLPlanBuilder::AddRooftopSniper(std::int32_t Order)
{
    const std::string Name = AddPerchGoon(true);
    FRBLPlanActor* Sniper = Name.empty() ? nullptr : FindActor(Name);
    if (!Sniper)
    {
        return std::string();
    }
    MakeSniper(*Sniper);
    Sniper->label = "Rooftop Sniper";
    Sniper->hint = "A rifle on a far roof - cut him, or out-shoot him";
    Sniper->burst = 60;
    Sniper->aimError = 3;
    Sniper->range = std::max(12000, Sniper->range);
    Sniper->firstShot = 25 * Order + 35;
    Sniper->role = "threat";
    return Name;
}

// An index out of range gives a step with entrance -1 at the origin instead of reading past the
// list. A valid one uses the point 75 from the door and turns the piece 90 for front and rear
// doors, as AddHeavyCover does.
FRBLPlanStep FRBLPlanBuilder::MakeBlockStep(const std::string& Actor, std::int32_t EntranceIndex) const
{
    if (EntranceIndex < 0 || EntranceIndex >= static_cast<std::int32_t>(plan->entrances.size()))
    {
        return FRBLPlanStep(ERBLEditVerb::Block, Actor, FVector(0.0, 0.0, 0.0), 0, -1);
    }
    const FRBLPlanEntrance& Entrance = plan->entrances[EntranceIndex];
    const std::int32_t Yaw = (Entrance.side == ERBLSide::Front || Entrance.side == ERBLSide::Behind) ? 90 : 0;
    return FRBLPlanStep(ERBLEditVerb::Block, Actor, RBLEntrancePoint(Entrance, 75.0), Yaw, EntranceIndex);
}
