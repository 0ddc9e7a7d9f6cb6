/*
 * Places the people of the current setup and gives them weapons, doors and timing. The adders
 * share one path: FindSpot picks a place, AddCast appends a rifleman and records his circle and
 * fire line, then a preset or SetEntry overwrites some of his fields, so the order of these calls
 * matters. What they record steers later placements. AddRunLevelCast builds on this, adding wave
 * members by run level and then upgrading plain goons. The mark, the stage bounds and any entrance
 * passed in must be set before an adder runs.
 */
#include "Locations/RBLPlanBuilder.h"

#include "Locations/RBLPlacement.h"
#include "Locations/RBLRunRules.h"
#include "Locations/RBLSeedHash.h"

#include "Core/MathUtil.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>

namespace
{
// Wave groups of the run level, by index.
enum EWaveGroup : std::int32_t
{
    // The values are the remainders WaveGroupOf returns, so their order is the order of unlocking:
    // run level 1 has only group 0, level 3 has groups 0 to 2.
    MachineGunners = 0,
    Sluggers = 1,
    Snipers = 2,
    ArmoredGuards = 3,
    Swordsmen = 4
};

// Text only: AddPerchGoon leaves even the "Rooftop Sniper" with the rifle from AddCast.
const char* PerchLabel(std::int32_t Kind)
{
    switch (Kind)
    {
    case 0:
        return "Balcony Gunman";
    case 1:
        return "Window Gunman";
    case 2:
        return "Gunman Opposite";
    default:
        return "Rooftop Sniper";
    }
}

const char* PerchHint(std::int32_t Kind)
{
    switch (Kind)
    {
    case 0:
        return "Up at the rail - shoot him and he goes over it";
    case 1:
        return "At a window across the road - cut him, or shoot him out of it";
    case 2:
        return "On the tower opposite - a long shot, and a long way down";
    default:
        return "A rifle on a far roof - cut him, or out-shoot him";
    }
}
} // namespace

// Call after AddCast, whose rifle values it replaces. The firstShot value is left as it was.
void FRBLPlanBuilder::ArmWithPistol(FRBLPlanActor& Actor)
{
    Actor.weapon = ERBLWeapon::Pistol;
    Actor.health = 1;
    Actor.burst = 13;
    Actor.aimError = 24;
    Actor.range = 1500;
}

FRBLPlanActor& FRBLPlanBuilder::AddCast(std::string_view Kind, std::string_view Label, std::string_view Hint,
                                        std::string_view Role, const FVector& At)
{
    const std::int32_t Index = AddActor(ERBLPlanActorType::Cast, Kind, Label, Hint, Role, At);
    FRBLPlanActor& Actor = CurrentSetup().actors[Index];
    const double Degrees = std::atan2(mark.Y - At.Y, mark.X - At.X) * (180.0 / FMath::PI);
    // Rounds to the nearest 5 degrees, also below zero: 47.6 becomes 50 and -92 becomes -90.
    Actor.yaw = FMath::FloorToInt(Degrees / 5.0 + 0.5) * 5;
    Actor.cuttable = true;
    Actor.movable = true;
    Actor.weapon = ERBLWeapon::Rifle;
    Actor.health = 2;
    Actor.burst = 15;
    Actor.aimError = 18;
    Actor.range = 2600;
    // Staggers the opening shots by place in the cast: 7, 10, 13 and so on. SetEntry replaces this
    // for those who come through a door.
    Actor.firstShot = 7 + 3 * castOrder;
    ++castOrder;
    // Setup 2, actor 5 hashes 2005, so numbers differ between actors as long as a setup holds
    // fewer than 1000.
    Actor.seed = static_cast<std::int32_t>(
        RBLSeedHash(static_cast<std::uint32_t>(plan->seed), static_cast<std::uint32_t>(setupIndex * 1000 + Index), 17));
    AddCircle(At, 62.0f);
    if (At.Z < 100.0)
    {
        // Only actors near floor level are recorded here; AddPerchGoon adds the line for its
        // raised man itself.
        fireLines.push_back(At);
    }
    else if (hasPlatform && At.X <= maxX)
    {
        // Someone on the platform falls 100 cm toward the middle of the set, away from the side
        // wall he stands by.
        Actor.fall = FVector(0.0, At.Y <= 0.0 ? 100.0 : -100.0, 0.0);
    }
    return Actor;
}

std::string FRBLPlanBuilder::AddGoon(std::string_view Role, bool bPistol)
{
    FVector Spot;
    // Keeps him at least 400 cm beyond the mark, 170 cm short of the far end and 120 cm off the
    // side walls. With a half width of 400, y runs from -280 to 280.
    if (!FindSpot(static_cast<float>(mark.X + 400.0), static_cast<float>(maxX - 170),
                  static_cast<float>(120 - halfWidth), static_cast<float>(halfWidth - 120), 70.0f, Spot, nullptr, 0.0f))
    {
        return std::string();
    }
    FRBLPlanActor& Actor = AddCast("Goon", "Goon", "Cut him, or drag him somewhere unlucky", Role, Spot);
    if (bPistol)
    {
        ArmWithPistol(Actor);
    }
    return Actor.name;
}

// The side of the entrance decides the search area: the platform, the strip behind the mark, or
// the floor near the door. A bad index or a failed search returns "" and adds nothing.
std::string FRBLPlanBuilder::AddRunner(std::int32_t Entrance, std::int32_t EnterAfter, std::int32_t Wave,
                                       std::string_view Role, bool bPistol)
{
    if (Entrance < 0 || Entrance >= static_cast<std::int32_t>(plan->entrances.size()))
    {
        return std::string();
    }
    const FRBLPlanEntrance Door = plan->entrances[Entrance];
    float LoX, HiX, LoY, HiY, Radius = 70.0f, Z = 0.0f;
    if (Door.side == ERBLSide::Above)
    {
        // Relies on EnsurePlatform having set the platform fields. Y is a single line along the
        // middle of the 200 cm deep platform: half width 400 on side -1 gives -300.
        LoX = static_cast<float>(platformMinX + 60);
        HiX = static_cast<float>(platformMaxX - 160);
        LoY = HiY = static_cast<float>((halfWidth - 100) * platformSide);
        Radius = 60.0f;
        Z = static_cast<float>(platformZ);
    }
    else if (Door.side == ERBLSide::Behind)
    {
        // Stays behind the mark, ending 280 cm short of it.
        LoX = static_cast<float>(minX + 150);
        HiX = static_cast<float>(mark.X - 280.0);
        LoY = static_cast<float>(110 - halfWidth);
        HiY = static_cast<float>(halfWidth - 110);
    }
    else
    {
        const FVector Target = RBLEntrancePoint(Door, 300.0);
        // The range around the door's point is cut by the mark and the far end. With the mark at x
        // 0, maxX 1200 and the point at 900, x runs from 330 to 1030.
        LoX = static_cast<float>(std::max(mark.X + 330.0, Target.X - 650.0));
        HiX = static_cast<float>(std::min(static_cast<double>(maxX - 170), Target.X + 500.0));
        LoY = static_cast<float>(Target.Y - 480.0);
        HiY = static_cast<float>(Target.Y + 480.0);
    }
    FVector Spot;
    if (!FindSpot(LoX, HiX, LoY, HiY, Radius, Spot, &Door, Z))
    {
        return std::string();
    }
    // The hint is left empty so that SetEntry fills in the one for late arrivals.
    FRBLPlanActor& Actor = AddCast("Runner", "Goon", "", Role, Spot);
    if (bPistol)
    {
        ArmWithPistol(Actor);
    }
    SetEntry(Actor, Entrance, EnterAfter, Wave);
    return Actor.name;
}

// Unlike AddRunner and AddCharger, an entrance outside the list is not a failure here: the fighter
// then starts on the set, 300 to 420 cm in front of the mark.
std::string FRBLPlanBuilder::AddFighter(std::int32_t Entrance, std::int32_t EnterAfter, std::int32_t Wave, bool bBlade,
                                        std::string_view Role)
{
    const bool bHasDoor = Entrance >= 0 && Entrance < static_cast<std::int32_t>(plan->entrances.size());
    FRBLPlanEntrance Door;
    if (bHasDoor)
    {
        Door = plan->entrances[Entrance];
    }
    FVector Spot;
    bool bFound = false;
    // This is builder state, not an argument, so it has to be cleared before the early return
    // below; left set, it would carry over to later placements.
    needSightToMark = true;
    if (!bHasDoor)
    {
        bFound = FindSpot(static_cast<float>(mark.X + 300.0), static_cast<float>(mark.X + 420.0), -130.0f, 130.0f,
                          66.0f, Spot, nullptr, 0.0f);
    }
    else
    {
        const double Lateral = Door.at.Y + 200.0 * RBLYawDirection(Door.yaw).Y;
        // Aims halfway between the centre line and the door's side, at most 120 cm out. A lateral
        // of 300 gives 120 and a y range of -10 to 250; 100 gives 50 and -80 to 180.
        const float C = static_cast<float>(std::max(-120.0, std::min(120.0, Lateral / 2.0)));
        bFound = FindSpot(static_cast<float>(mark.X + 260.0), static_cast<float>(mark.X + 560.0), C - 130.0f,
                          C + 130.0f, 66.0f, Spot, &Door, 0.0f);
    }
    needSightToMark = false;
    if (!bFound)
    {
        return std::string();
    }

    // Counts blade and bat carriers already in the setup, chargers included, so that armed
    // fighters alternate: with none or two present the next gets a katana, with one a bat. It has
    // to run before AddCast adds the new man.
    std::int32_t Armed = 0;
    for (const FRBLPlanActor& Other : CurrentSetup().actors)
    {
        if (Other.type == ERBLPlanActorType::Cast && Other.closeCombat &&
            (Other.weapon == ERBLWeapon::Katana || Other.weapon == ERBLWeapon::Bat))
        {
            ++Armed;
        }
    }
    const char* Label = "Fighter";
    const char* Hint = "He comes at you with his hands - hit him first, or cut him from the scene";
    ERBLWeapon Weapon = ERBLWeapon::None;
    if (bBlade && (Armed % 2) == 1)
    {
        Label = "Slugger";
        Hint = "He comes at you with a bat - stop it with your blade, or cut him from the scene";
        Weapon = ERBLWeapon::Bat;
    }
    else if (bBlade)
    {
        Label = "Swordsman";
        Hint = "He comes at you with a blade - cross it with yours, or cut him from the scene";
        Weapon = ERBLWeapon::Katana;
    }
    // The name kind is "Swordsman" for the bat carrier too; only the label tells them apart.
    // Health and range stay as AddCast set them.
    FRBLPlanActor& Actor = AddCast(bBlade ? "Swordsman" : "Fighter", Label, Hint, Role, Spot);
    Actor.closeCombat = true;
    Actor.weapon = Weapon;
    if (bHasDoor)
    {
        SetEntry(Actor, Entrance, EnterAfter, Wave);
    }
    const std::string Name = Actor.name;
    // Keeps the way from his spot to the mark clear of later props. SetEntry has already covered
    // the stretch from the door to the spot.
    lanes.push_back({Spot, PointTowards(Spot), 0.0f});
    return Name;
}

std::string FRBLPlanBuilder::AddCharger(std::int32_t Entrance, std::int32_t EnterAfter, std::int32_t Wave, bool bBlade)
{
    if (Entrance < 0 || Entrance >= static_cast<std::int32_t>(plan->entrances.size()))
    {
        return std::string();
    }
    const FRBLPlanEntrance Door = plan->entrances[Entrance];
    const double C = Door.at.Y + 200.0 * RBLYawDirection(Door.yaw).Y;
    FVector Spot;
    // The y range always covers 150 cm either side of the centre line and stretches toward the
    // door. C 400 gives -150 to 370, C -400 gives -370 to 150.
    if (!FindSpot(static_cast<float>(mark.X + 240.0), static_cast<float>(mark.X + 520.0),
                  static_cast<float>(0.55 * std::min(C, 0.0) - 150.0),
                  static_cast<float>(0.55 * std::max(C, 0.0) + 150.0), 66.0f, Spot, &Door, 0.0f))
    {
        return std::string();
    }
    FRBLPlanActor& Actor = AddCast("Charger", bBlade ? "Swordsman" : "Slugger",
                                   bBlade ? "He runs in with a blade - block his door, or cut him from the scene"
                                          : "He runs in with a bat - block his door, or cut him from the scene",
                                   "wave", Spot);
    Actor.closeCombat = true;
    Actor.weapon = bBlade ? ERBLWeapon::Katana : ERBLWeapon::Bat;
    // Must follow AddCast, as it replaces the staggered firstShot; the hint given above is kept
    // because SetEntry fills only an empty one.
    SetEntry(Actor, Entrance, EnterAfter, Wave);
    return Actor.name;
}

// Tries the perches in random order and takes the first free one with a clear line from the mark.
// Returns "" when none passes, with no perch marked as taken.
std::string FRBLPlanBuilder::AddPerchGoon(bool bFarRoof)
{
    std::vector<std::int32_t> Order;
    for (std::int32_t I = 0; I < static_cast<std::int32_t>(perches.size()); ++I)
    {
        Order.push_back(I);
    }
    RBLShuffle(setupStream, Order);

    const FVector Eye = mark + FVector(0.0, 0.0, 165.0);
    for (const std::int32_t Index : Order)
    {
        FRBLPerch& Perch = perches[Index];
        // Kind 3, the far roof, is used only when bFarRoof is set, and the other kinds only when
        // it is not.
        if (Perch.taken || (Perch.kind == 3) != bFarRoof)
        {
            continue;
        }
        // The sight line runs from 165 cm above the mark to 130 cm above the perch, snapped to the
        // grid because AddActor will snap his position too.
        const FVector Head = RBLSnapVector(Perch.position) + FVector(0.0, 0.0, 130.0);
        bool bClear = true;
        for (std::size_t I = static_cast<std::size_t>(std::max(firstPiece, 0)); I < plan->shell.size() && bClear; ++I)
        {
            const FRBLPlanPiece& Piece = plan->shell[I];
            // Pieces that do not collide, such as the platform's legs, do not block the view.
            if (Piece.collide && RBLSegmentHitsPieceBox(Eye, Head, Piece.at, Piece.size, Piece.yaw, -8.0f))
            {
                bClear = false;
            }
        }
        for (const FRBLBlockerCircle& Circle : blockers)
        {
            // Skips a perch that is already crowded: a cast circle of 62 cm on about the same
            // level rules out perches closer than 122 cm.
            if (bClear && std::abs(Circle.center.Z - Perch.position.Z) < 150.0 &&
                FVector::Dist2D(Circle.center, Perch.position) < Circle.radius + 60.0f)
            {
                bClear = false;
            }
        }
        if (!bClear)
        {
            continue;
        }
        Perch.taken = true;
        const FVector Position = Perch.position;
        const FVector Fall = Perch.fallOffset;
        FRBLPlanActor& Actor = AddCast("Goon", PerchLabel(Perch.kind), PerchHint(Perch.kind), "perch", Position);
        // Set after AddCast, which may have given him the platform's fall instead.
        Actor.fall = Fall;
        Actor.movable = false;
        // His reach must cover the shot to the mark with 30 percent to spare: at 2500 cm it
        // becomes 3250, at 1500 cm the rifle's 2600 stays.
        Actor.range = std::max(Actor.range, FMath::RoundToInt(1.3 * FVector::Dist(mark, Position)));
        fireLines.push_back(Position);
        return Actor.name;
    }
    return std::string();
}

// Call it before MakeArmored or MakeSniper: it sets firstShot to 5, and those two only raise the
// value they find.
void FRBLPlanBuilder::SetEntry(FRBLPlanActor& Actor, std::int32_t Entrance, std::int32_t EnterAfter, std::int32_t Wave)
{
    Actor.entrance = Entrance;
    if (HeatBits() & 8)
    {
        // RUSH JOB: waves arrive sooner.
        EnterAfter = std::max(5, FMath::RoundToInt(static_cast<float>(EnterAfter) * 0.7f));
    }
    Actor.firstShot = 5;
    Actor.enterAfter = EnterAfter;
    Actor.wave = Wave;
    if (Actor.hint.empty())
    {
        Actor.hint = "He runs in later - cut him and he never arrives";
    }
    // An entrance outside the list is still stored in the actor but adds no lane. The lane keeps
    // later props off his way from the door to his spot.
    if (Entrance >= 0 && Entrance < static_cast<std::int32_t>(plan->entrances.size()))
    {
        lanes.push_back({RBLEntrancePoint(plan->entrances[Entrance], 45.0), Actor.at, 0.0f});
    }
}

// Weapon and health stay as they are. The delay is only ever raised: 5 becomes 24, while 37 stays.
void FRBLPlanBuilder::MakeArmored(FRBLPlanActor& Actor) const
{
    Actor.armored = true;
    Actor.scale = 110;
    Actor.shots = 3;
    Actor.burst = 17;
    Actor.aimError = 32;
    Actor.range = 3200;
    Actor.firstShot = std::max(Actor.firstShot, 24);
    Actor.label = "Armored Gunner";
    Actor.hint = "Armored - 10 hits or 3 sniper rounds";
}

// Changing the weapon also takes him out of PromoteToWaveGroup's choice, which accepts only
// rifles.
void FRBLPlanBuilder::MakeSniper(FRBLPlanActor& Actor) const
{
    Actor.weapon = ERBLWeapon::Sniper;
    Actor.burst = 32;
    Actor.aimError = 14;
    Actor.range = 3600;
    Actor.firstShot = std::max(Actor.firstShot, 22);
    Actor.label = "Sniper";
    Actor.hint = "Yellow tracer - single heavy shots. Cut him, or out-range him.";
}

// Keeps weapon, range and firstShot. Three shots instead of one mark him as already upgraded for
// PromoteToWaveGroup.
void FRBLPlanBuilder::MakeMachineGunner(FRBLPlanActor& Actor) const
{
    Actor.shots = 3;
    Actor.burst = 14;
    Actor.aimError = 30;
    Actor.label = "Machine Gunner";
    Actor.hint = "Three rounds at a time - cut him, or get him first";
}

// Builds the platform on the first call; once hasPlatform is set, further calls just return true,
// so a recipe may ask for it freely. A refusal changes no state and draws nothing from
// setupStream.
bool FRBLPlanBuilder::EnsurePlatform()
{
    if (hasPlatform)
    {
        return true;
    }
    // Under a roof there must be 210 cm above the platform: a height of 300 needs walls of at
    // least 510. In the open air there is no such limit.
    if (tmpl.platformKit[0] == '\0' || (!openAir && wallHeight < tmpl.platformHeight + 210))
    {
        return false;
    }
    hasPlatform = true;
    platformSide = setupStream.RandHelper(2) == 1 ? 1 : -1;
    platformZ = tmpl.platformHeight;
    platformMinX = static_cast<std::int32_t>(RBLSnapToGrid(static_cast<float>(mark.X + 320.0), 10.0f));
    // At most 900 cm long and ending 140 cm before the far end. From a start of 320, maxX 1000
    // gives an end of 860 and maxX 1500 gives 1220.
    platformMaxX = std::min(maxX - 140, platformMinX + 900);
    const float Side = static_cast<float>(platformSide);
    const float Height = static_cast<float>(platformZ);
    // The slab is 20 cm thick with its top at platformZ, and its outer edge lies on the side wall
    // line.
    AddShellPiece("Platform", tmpl.platformKit,
                  FVector((platformMinX + platformMaxX) / 2.0f, Side * (halfWidth - 100), Height - 10.0f),
                  FVector(platformMaxX - platformMinX, 200.0, 20.0), true, false, 0);

    float Legs[2] = {static_cast<float>(platformMinX + 20), static_cast<float>(platformMaxX - 20)};
    const float LegY = Side * (halfWidth - 190);
    for (int Leg = 0; Leg < 2; ++Leg)
    {
        const float Step = Leg == 0 ? 60.0f : -60.0f; // toward the other end
        // Slides the leg in 60 cm steps, at most six, while it stands within 50 cm of the end of a
        // recorded fire line, so it does not block a shot at whoever stands there.
        for (int Move = 0; Move < 6; ++Move)
        {
            bool bNearFireLine = false;
            for (const FVector& End : fireLines)
            {
                if (FVector::Dist2D(End, FVector(Legs[Leg], LegY, 0.0)) < 50.0)
                {
                    bNearFireLine = true;
                    break;
                }
            }
            if (!bNearFireLine)
            {
                break;
            }
            Legs[Leg] += Step;
        }
        // Reaches from the floor to the underside of the slab: a height of 300 gives a leg of 280
        // centred at 140. It does not collide, so the circle below is what keeps placements off
        // it.
        AddShellPiece("Leg", tmpl.platformKit, FVector(Legs[Leg], LegY, (Height - 20.0f) / 2.0f),
                      FVector(10.0, 10.0, Height - 20.0f), false, false, 0);
        AddCircle(FVector(Legs[Leg], LegY, 0.0), 12.0f);
    }
    return true;
}

// Takes the answer by value because a barrel's target may be changed before it is stored. Each
// early return drops the whole answer, not just the step.
void FRBLPlanBuilder::AddAnswer(std::vector<FRBLPlanSolution>& List, FRBLPlanSolution Answer)
{
    if (Answer.steps.empty())
    {
        return;
    }
    for (FRBLPlanStep& Step : Answer.steps)
    {
        // Steps without an edit have no actor to check and pass as they are.
        if (Step.verb == ERBLEditVerb::None)
        {
            continue;
        }
        const FRBLPlanActor* Actor = RBLFindStepActor(CurrentSetup().actors, Step);
        if (!Actor)
        {
            return;
        }
        if (Step.verb != ERBLEditVerb::Move || Actor->type != ERBLPlanActorType::Barrel)
        {
            continue;
        }
        if (!IsSeenFromMark(Step.to))
        {
            // Move a barrel's target to the nearest place the mark can see.
            bool bMoved = false;
            // Searches rings around the wanted place, nearest first, in twelve directions each.
            // Step.to changes only on success, so every candidate is measured from the original
            // place.
            const float Radii[] = {70.0f, 120.0f, 180.0f, 240.0f};
            for (const float Radius : Radii)
            {
                for (int Angle = 0; Angle < 360 && !bMoved; Angle += 30)
                {
                    const FVector Dir = RBLYawDirection(Angle);
                    const FVector Candidate(RBLSnapToGrid(static_cast<float>(Step.to.X + Radius * Dir.X), 10.0f),
                                            RBLSnapToGrid(static_cast<float>(Step.to.Y + Radius * Dir.Y), 10.0f),
                                            RBLSnapToGrid(static_cast<float>(Step.to.Z), 10.0f));
                    // The new place must lie more than 110 cm inside the stage and more than 300
                    // cm from the mark.
                    if (Candidate.X > minX + 110 && Candidate.X < maxX - 110 &&
                        std::abs(Candidate.Y) < halfWidth - 110 && FVector::Dist2D(Candidate, mark) > 300.0 &&
                        IsSeenFromMark(Candidate))
                    {
                        Step.to = Candidate;
                        bMoved = true;
                    }
                }
                if (bMoved)
                {
                    break;
                }
            }
            if (!bMoved)
            {
                return;
            }
        }
        // Recorded for moved and unmoved targets alike, so that later placements can keep the shot
        // at the barrel open.
        fireLines.push_back(Step.to);
    }
    List.push_back(std::move(Answer));
}

// Counts every armored cast member, including those a gag recipe made, so they all use up the
// limit on armored guards.
std::int32_t FRBLPlanBuilder::CountArmored() const
{
    std::int32_t Count = 0;
    for (const FRBLPlanActor& Actor : CurrentSetup().actors)
    {
        if (Actor.type == ERBLPlanActorType::Cast && Actor.armored)
        {
            ++Count;
        }
    }
    return Count;
}

// Reuses a front, left or right entrance of this setup and creates one only when there is none.
// The list holds the entrances of all setups, hence the test on setup.
std::int32_t FRBLPlanBuilder::PickWaveEntrance()
{
    std::vector<std::int32_t> Candidates;
    for (const FRBLPlanEntrance& Entrance : plan->entrances)
    {
        if (Entrance.setup == setupIndex &&
            (Entrance.side == ERBLSide::Front || Entrance.side == ERBLSide::Left || Entrance.side == ERBLSide::Right))
        {
            Candidates.push_back(Entrance.index);
        }
    }
    if (Candidates.empty())
    {
        return AddEntrance(PickWaveSide(true), 0);
    }
    return RBLPick(setupStream, Candidates);
}

std::int32_t FRBLPlanBuilder::WaveGroupOf(std::int32_t Member) const
{
    const std::int32_t E = std::clamp(runLevel, 1, 5);
    // Steps down through the groups as members and setups go up. At level 3, setup 0 gives members
    // 0 to 3 the groups 2, 1, 0, 2, and setup 1 starts at 1. The added E is needed because C++
    // remainders of negative numbers are negative.
    return ((E - setupIndex - Member - 1) % E + E) % E;
}

// Works down a chain of fallbacks: charger, then runner, then a goon already on the floor. It
// returns "" only when even the goon finds no spot.
std::string FRBLPlanBuilder::AddWaveMember(std::int32_t Member, std::int32_t Entrance, std::int32_t EnterAfter,
                                           std::int32_t Wave, bool bBossCall)
{
    std::int32_t Group = WaveGroupOf(Member);
    if (Group == Sluggers || Group == Swordsmen)
    {
        if (!bBossCall)
        {
            std::int32_t Door = Entrance;
            // Chargers need a floor door in front or at the side, so no door, Behind and Above are
            // all exchanged for one.
            if (Door < 0 || Door >= static_cast<std::int32_t>(plan->entrances.size()) ||
                plan->entrances[Door].side == ERBLSide::Behind || plan->entrances[Door].side == ERBLSide::Above)
            {
                Door = PickWaveEntrance();
            }
            const std::string Name = AddCharger(Door, EnterAfter, Wave, Group == Swordsmen);
            if (!Name.empty())
            {
                return Name;
            }
        }
        // Reached when the charger found no spot or the boss calls: the member becomes a machine
        // gunner instead.
        Group = MachineGunners;
    }
    // Armored guards come only where the setup's weapon is unrestricted, a pistol or a sniper
    // rifle, and only while at most one armored man is present, so this adds none beyond the
    // second.
    if (Group == ArmoredGuards &&
        !((setupOnly == ERBLWeapon::None || setupOnly == ERBLWeapon::Pistol || setupOnly == ERBLWeapon::Sniper) &&
          CountArmored() <= 1))
    {
        Group = MachineGunners;
    }

    std::string Name;
    bool bTryRunner = true;
    if (Entrance < 0)
    {
        // Without a door, snipers and armored guards start on the floor, while a machine gunner
        // runs in half the time. The random draw is made for machine gunners only.
        if (Group != MachineGunners || setupStream.GetFraction() >= 0.5f)
        {
            bTryRunner = false;
        }
        else
        {
            Entrance = PickWaveEntrance();
        }
    }
    if (bTryRunner)
    {
        Name = AddRunner(Entrance, EnterAfter, Wave, "wave", false);
    }
    if (Name.empty())
    {
        Name = AddGoon("guard", false);
    }
    FRBLPlanActor* Actor = Name.empty() ? nullptr : FindActor(Name);
    if (!Actor)
    {
        return std::string();
    }
    // The preset comes last, after SetEntry inside AddRunner, so a sniper's firstShot ends at 22
    // and not at 5.
    if (Group == Snipers)
    {
        MakeSniper(*Actor);
    }
    else if (Group == ArmoredGuards)
    {
        MakeArmored(*Actor);
        Actor->label = "Armored Guard";
    }
    else
    {
        MakeMachineGunner(*Actor);
    }
    return Name;
}

// Upgrades the first plain goon in actor order and returns false when there is none.
bool FRBLPlanBuilder::PromoteToWaveGroup(std::int32_t Member)
{
    std::int32_t Group = WaveGroupOf(Member);
    // The man already has his place and door, so the charging groups become machine gunners here.
    if (Group == Sluggers || Group == Swordsmen)
    {
        Group = MachineGunners;
    }
    if (Group == ArmoredGuards &&
        !((setupOnly == ERBLWeapon::None || setupOnly == ERBLWeapon::Pistol || setupOnly == ERBLWeapon::Sniper) &&
          CountArmored() <= 1))
    {
        Group = MachineGunners;
    }
    for (FRBLPlanActor& Actor : CurrentSetup().actors)
    {
        // Accepts only unchanged rifle goons on guard or in a wave. Every preset changes weapon,
        // shots or armor, so an upgraded man fails this test and the next call finds another.
        if (Actor.type != ERBLPlanActorType::Cast || Actor.weapon != ERBLWeapon::Rifle || Actor.shots != 1 ||
            Actor.armored || Actor.closeCombat || Actor.boss || Actor.civilian || Actor.seated || Actor.near ||
            Actor.challenge || !FStringUtil::EqualsIgnoreCase(Actor.label, "Goon") ||
            !(FStringUtil::EqualsIgnoreCase(Actor.role, "guard") || FStringUtil::EqualsIgnoreCase(Actor.role, "wave")))
        {
            continue;
        }
        if (Group == Snipers)
        {
            MakeSniper(Actor);
        }
        else if (Group == ArmoredGuards)
        {
            MakeArmored(Actor);
            Actor.label = "Armored Guard";
        }
        else
        {
            MakeMachineGunner(Actor);
        }
        return true;
    }
    return false;
}

// Adds the extra members first and upgrades afterwards. Doors are collected only for the final
// setup; elsewhere members are added without one.
void FRBLPlanBuilder::AddRunLevelCast(bool bFinal)
{
    const std::int32_t Count = RBLRunLevelExtraCast(runLevel, bFinal);
    const ERBLGag Gag = CurrentSetup().gag;
    std::vector<std::int32_t> Doors;
    if (bFinal)
    {
        for (const FRBLPlanEntrance& Entrance : plan->entrances)
        {
            if (Entrance.setup != setupIndex)
            {
                continue;
            }
            // The boss's helpers use only front and side doors.
            if (Gag == ERBLGag::TheBoss && Entrance.side != ERBLSide::Front && Entrance.side != ERBLSide::Left &&
                Entrance.side != ERBLSide::Right)
            {
                continue;
            }
            Doors.push_back(Entrance.index);
        }
    }
    const std::int32_t DoorCount = static_cast<std::int32_t>(Doors.size());
    for (std::int32_t I = 0; I < Count; ++I)
    {
        if (DoorCount == 0)
        {
            // Entry times are spaced by 12: 30, 42, 54. They matter only to those who come through
            // a door.
            AddWaveMember(I, -1, 30 + 12 * I, 2, false);
        }
        else if (Gag == ERBLGag::TheBoss)
        {
            // Starts at the second door: with three doors the order is 1, 2, 0.
            const std::string Name = AddWaveMember(I, Doors[(I + 1) % DoorCount], 0, 2 + (I & 1), true);
            FRBLPlanActor* Actor = Name.empty() ? nullptr : FindActor(Name);
            // Someone who ended up as a goon on the floor has no entrance and keeps his own
            // timing. For the others these values must be set after AddWaveMember, which writes
            // enterAfter and firstShot itself; bossPhase alternates between 1 and 2.
            if (Actor && Actor->entrance >= 0)
            {
                Actor->enterAfter = -1;
                Actor->bossPhase = 1 + (I & 1);
                Actor->firstShot = Actor->armored ? 8 : 4;
            }
        }
        else
        {
            // Spreads members over the waves after the first. With three waves K goes 0, 1, 0,
            // giving times 36, 81, 36 and waves 1, 2, 1. The max avoids a division by zero when
            // there is a single wave.
            const std::int32_t K = I % std::max(1, CurrentSetup().waves - 1);
            AddWaveMember(I, Doors[(I + 1) % DoorCount], 36 + 45 * K, K + 1, false);
        }
    }
    const std::int32_t Promotions = RBLRunLevelPromotions(runLevel);
    for (std::int32_t J = 0; J < Promotions; ++J)
    {
        // Numbering goes on after the added members, so the groups keep rotating. One failure
        // means no plain goon is left, whatever the group, so the loop can stop.
        if (!PromoteToWaveGroup(Count + J))
        {
            break;
        }
    }
}
