// The run bot's take: it picks its target, watches for the moments worth a screenshot (a glint, the
// upper level, a shield, the cars, the doors), shoots what its switches ask for (cars, doors, stairs,
// the skylight, a shut door), keeps its fire off bystanders and otherwise fights with what it finds.
#include "SceneFlow/RBLGameMode.h"

#include "Runs/RBLAutoPlayShots.h"
#include "Runs/RBLRunBotMemory.h"
#include "Runs/RBLRunBotRules.h"

#include "SceneFlow/RBLSceneActor.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Cast/RBLEnemy.h"
#include "Cast/RBLVehicle.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponPickup.h"
#include "Player/RBLWeaponTables.h"
#include "SetPieces/RBLBarrel.h"
#include "SetPieces/RBLDoor.h"
#include "SetPieces/RBLEntrance.h"
#include "SetPieces/RBLProp.h"
#include "SetPieces/RBLShutDoor.h"

#include "World/PhysicsTypes.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/CommandLine.h"
#include "Core/MathUtil.h"
#include "Core/Parse.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace
{
// Ignores height and stays squared: compare it with a squared radius, or take the root as the car
// code does.
double HorizontalSquared(const FVector& A, const FVector& B)
{
    const double X = A.X - B.X;
    const double Y = A.Y - B.Y;
    return X * X + Y * Y;
}

// Accepts null, so the result of a weak pointer's Get can be passed straight in.
bool IsFighter(const ARBLEnemy* Enemy)
{
    return Enemy && Enemy->IsActiveHostile() && !Enemy->bWaitingToEnter;
}

// A point in front of an actor at a height: its root back along its forward.
FVector InFrontOf(const AActor& Actor, double Height)
{
    return Actor.GetActorLocation() - Actor.GetActorForwardVector() * 10.0 + FVector(0.0, 0.0, Height);
}
} // namespace

// Collects what could be aimed at this tick, each as an optional point. With a firearm in hand,
// RBLRunBotGunAim picks among them and the line-of-fire and hold-fire checks may still change the
// result; otherwise RunBotHandToHand decides. Returns false only when the take has run too long
// and the bot was ended.
bool ARBLGameMode::RunBotAction(ARBLPlayerPawn& Pawn, const FVector& Head, const std::string& Prefix, FRBLBotInput& In)
{
    FRBLRunBotMemory& Bot = RBLGetRunBotMemory();
    if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
    {
        Time->PulseMotion(0.05f, 0.45f);
    }
    // True for the first 0.14 of each 0.42 seconds: at 0.9 the remainder is 0.06 and it is on, at
    // 1.0 it is 0.16 and it is off. The gaps release the button, so the next pulse is a new press.
    const bool bPulse = std::fmod(ActionTime, 0.42f) < 0.14f;
    // Location 1, setup 2, take 3 gives 10203. One-time moments store this key and compare against
    // it, so a new take re-arms them without a reset. Setup and take numbers must stay below 100
    // for keys to remain distinct.
    const int32_t TakeKey = Plan.location * 10000 + CurrentSetup * 100 + TakeNumber;
    // Null when CurrentSetup is out of range; the upper-level picture is then skipped.
    const FRBLPlanSetup* Setup = CurrentSetup >= 0 && CurrentSetup < static_cast<int32_t>(Plan.setups.size())
                                     ? &Plan.setups[static_cast<size_t>(CurrentSetup)]
                                     : nullptr;
    const FVector Forward = StartMark.GetRotation().GetForwardVector();
    const auto Shot = [&](const std::string& Suffix) { RBLTakeRunBotScreenshot(Prefix + Suffix); };
    const auto TakeShot = [&](const char* Word) { Shot(FStringUtil::Printf("_2_%s%d", Word, TakeNumber)); };

    if (BotStage == 0 && ActionTime > 2.2f)
    {
        TakeShot("Take");
        BotStage = 1;
    }
    // The search for a glint begins once the take's own picture is done, and stage 2 ends it for
    // the rest of the take.
    if (BotStage == 1)
    {
        for (const TWeakObjectPtr<ARBLEnemy>& Weak : Enemies)
        {
            const ARBLEnemy* Enemy = Weak.Get();
            if (Enemy && Enemy->ScopeGlint && Enemy->ScopeGlint->IsVisible() && !Enemy->ScopeGlint->IsHiddenInGame() &&
                RBLRunBotGlintShows(Enemy->ScopeGlint->GetComponentScale().X,
                                    (Enemy->GetActorLocation() - Head).Size()))
            {
                TakeShot("Glint");
                BotStage = 2;
                break;
            }
        }
    }
    if (Setup && Bot.UpperShotKey != TakeKey)
    {
        for (const TWeakObjectPtr<ARBLEnemy>& Weak : Enemies)
        {
            const ARBLEnemy* Enemy = Weak.Get();
            // A null word means no picture: either this is no fighter, or RBLRunBotUpperLevelWord
            // finds nothing to name at that position. The key is stored only on a hit, so the
            // search goes on through the take.
            const char* Word = IsFighter(Enemy)
                                   ? RBLRunBotUpperLevelWord(Setup->shape, Setup->boundsMax, Enemy->GetActorLocation())
                                   : nullptr;
            if (Word)
            {
                Bot.UpperShotKey = TakeKey;
                TakeShot(Word);
                break;
            }
        }
    }

    // A limit on a stuck take: with FilmSeconds at 30 the bot gives up after 4 * 30 + 60 = 180
    // seconds of action.
    if (ActionTime > 4.f * FilmSeconds + 60.f)
    {
        EndRunBot(false); // the take never ended
        return false;
    }

    // The target: a boss first unless someone is close, armour last; waiting men are not there yet.
    ARBLEnemy* Target = nullptr;
    float BestScore = 0.f;
    bool bHardTargets = false;
    for (const TWeakObjectPtr<ARBLEnemy>& Weak : Enemies)
    {
        ARBLEnemy* Enemy = Weak.Get();
        if (!IsFighter(Enemy))
        {
            continue;
        }
        const double Distance = (Enemy->GetActorLocation() - Head).SizeSquared();
        // Set if a single fighter is a boss, armoured or more than 4000 units away. It is used
        // later, when RunBotHandToHand scores the guns in reach.
        bHardTargets = bHardTargets || Enemy->bBoss || Enemy->bArmored || Distance > 4000.0 * 4000.0;
        const float Score = RBLRunBotTargetScore(Enemy->bBoss, Enemy->bArmored, Distance);
        // The lowest score wins and a tie keeps the earlier enemy. Testing Target first lets the
        // first fighter in whatever his score.
        if (!Target || Score < BestScore)
        {
            Target = Enemy;
            BestScore = Score;
        }
    }
    // The zero vector stands for no target, so test Target before using this point.
    const FVector TargetPoint = Target ? Target->GetHeadTarget() : FVector::ZeroVector;

    if (Bot.ShieldShotKey != TakeKey)
    {
        for (const TWeakObjectPtr<ARBLEnemy>& Weak : Enemies)
        {
            const ARBLEnemy* Taker = Weak.Get();
            const ARBLEnemy* Hostage = Taker ? Taker->ShieldHostage.Get() : nullptr;
            // Both sides must agree: the taker names the hostage and the hostage names the same
            // taker. A link left over on one side takes no picture.
            if (Taker && Taker->ShieldState == 3 && Hostage && Hostage->bHeldHostage &&
                Hostage->HostageTaker.Get() == Taker)
            {
                Bot.ShieldShotKey = TakeKey;
                TakeShot("Shield");
                break;
            }
        }
    }

    if (RBLRunBotReadOnce(Bot.bImmortal, "RBLRunBotImmortal"))
    {
        // MaxHealth is brought into 1 to 6 and the hearts are refilled to it on each tick, so
        // damage does not add up between ticks.
        Pawn.MaxHealth = FMath::Clamp(Pawn.MaxHealth, 1, 6);
        Pawn.HeartsLeft = Pawn.MaxHealth;
    }
    // Hand 1 takes precedence; hand 0 counts only when hand 1 is empty.
    const ERBLWeapon Held =
        Pawn.Hands[1].WeaponKind != ERBLWeapon::None ? Pawn.Hands[1].WeaponKind : Pawn.Hands[0].WeaponKind;
    const bool bFirearm = RBLIsFirearm(Held);

    // Cars: their moments, and with the switch the nearest one worth a round.
    if (TakeKey != Bot.CarKey)
    {
        Bot.CarKey = TakeKey;
        Bot.CarBits = 0;
        // Starting at -10 lets the first car event through at once: at action time 0 the gap is
        // already 10 seconds, well over the 0.35 asked for below.
        Bot.CarShotTime = -10.f;
    }
    const bool bShootCars = RBLRunBotReadOnce(Bot.bShootCars, "RBLRunBotShootCars");
    std::optional<FVector> CarPoint;
    // Doubles as the range limit: a car at 1700 units or more is not shot at, and each nearer one
    // lowers the bar.
    double CarNearest = 1700.0;
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : SceneActors)
    {
        const ARBLVehicle* Car = Cast<ARBLVehicle>(Weak.Get());
        if (!Car || !Car->bKitBuilt || !Car->bInPlay || Car->bCut)
        {
            continue;
        }
        const FVector At = Car->GetActorLocation();
        FRBLBotCarView View;
        View.bStopped = Car->bStopped;
        View.bWrecked = Car->bWrecked;
        View.bDisturbed = Car->IsDisturbed();
        View.BrokenPanels = Car->CountBrokenPanels();
        View.ShatteredPanes = Car->CountShatteredPanes();
        View.Passes = Car->LapsDone;
        View.OffsetY = At.Y - Head.Y;
        const int32_t Event = RBLRunBotCarEvent(View, Bot.CarBits);
        // The event's bit is stored only when its picture is taken. One that falls within 0.35
        // seconds of the last car picture is not marked as done, so it can still be reported on a
        // later tick.
        if (Event != 0 && ActionTime - Bot.CarShotTime > 0.35f)
        {
            TakeShot(RBLRunBotCarEventWord(Event));
            Bot.CarBits |= Event;
            Bot.CarShotTime = ActionTime;
        }
        // Measured on the ground plane, so a car above or below the lead counts as near by its
        // footprint.
        const double Distance = std::sqrt(HorizontalSquared(At, Head));
        if (bShootCars && RBLRunBotCarShootable(View) && Distance < CarNearest)
        {
            CarNearest = Distance;
            CarPoint = RBLRunBotCarPoint(At, Car->GetActorForwardVector(), Car->GetActorRightVector(), Head,
                                         View.BrokenPanels > 0);
        }
    }

    // A barrel that takes a fighter with it, far enough from the lead.
    ARBLBarrel* Barrel = nullptr;
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : SceneActors)
    {
        ARBLBarrel* Candidate = Cast<ARBLBarrel>(Weak.Get());
        if (!Candidate || Candidate->bCut || Candidate->bExploded)
        {
            continue;
        }
        const FVector At = Candidate->GetActorLocation();
        // With a BlastRadius of 400 the lead must be at least 280 away and a fighter within 320 of
        // the barrel. The first barrel that meets both is taken, not the nearest.
        if ((At - Head).Size() < 0.7 * Candidate->BlastRadius)
        {
            continue;
        }
        const bool bNear = std::any_of(Enemies.begin(), Enemies.end(),
                                       [&](const TWeakObjectPtr<ARBLEnemy>& Enemy) {
                                           return IsFighter(Enemy.Get()) && (Enemy->GetActorLocation() - At).Size() <
                                                                                0.8 * Candidate->BlastRadius;
                                       });
        if (bNear)
        {
            Barrel = Candidate;
            break;
        }
    }

    // Doors of the setup: a fighter at an open or broken one, and a shut one with a man behind.
    const bool bShootDoors = RBLRunBotReadOnce(Bot.bShootDoors, "RBLRunBotShootDoors");
    std::optional<FVector> DoorPoint;
    // Finds living, uncut enemies assigned to this entrance who are still waiting. With bRunningIn
    // it also counts those already following their path in; the doors pass false and the stairs
    // pass true.
    const auto WaitsAt = [&](const ARBLEntrance& Entrance, bool bRunningIn)
    {
        return std::any_of(Enemies.begin(), Enemies.end(),
                           [&](const TWeakObjectPtr<ARBLEnemy>& Weak)
                           {
                               const ARBLEnemy* Enemy = Weak.Get();
                               return Enemy && Enemy->bAlive && !Enemy->bCut &&
                                      Enemy->CurrentEntrance == Entrance.EntranceIndex &&
                                      (Enemy->bWaitingToEnter || (bRunningIn && Enemy->bFollowingPath));
                           });
    };
    for (const TWeakObjectPtr<ARBLEntrance>& Weak : Entrances)
    {
        const ARBLEntrance* Entrance = Weak.Get();
        const ARBLDoor* Door = Entrance ? Entrance->Door : nullptr;
        if (!Door || Entrance->SetupIndex != CurrentSetup || Door->MotionKind == 0)
        {
            continue;
        }
        // One door picture a take. The outer loop goes on afterwards, because a later entrance may
        // still supply DoorPoint.
        if (Bot.DoorShotKey != TakeKey)
        {
            for (const TWeakObjectPtr<ARBLEnemy>& Enemy : Enemies)
            {
                if (IsFighter(Enemy.Get()) && RBLRunBotDoorMoment(Door->bBroken, Door->OpenFraction, ActionTime,
                                                                  Door->GetActorLocation(), Enemy->GetActorLocation()))
                {
                    Bot.DoorShotKey = TakeKey;
                    TakeShot("Door");
                    break;
                }
            }
        }
        // Keeps the first door that fits: unbroken, neither barred nor locked, with someone
        // waiting behind it.
        if (bShootDoors && !DoorPoint && !Door->bBroken && !Entrance->bBarred && !Entrance->bDoorLocked &&
            WaitsAt(*Entrance, false))
        {
            DoorPoint = InFrontOf(*Door, 120.0);
        }
    }

    // Stairs in front of a stairwell someone is still coming down.
    std::optional<FVector> StairsPoint;
    if (RBLRunBotReadOnce(Bot.bShootStairs, "RBLRunBotShootStairs"))
    {
        for (const TWeakObjectPtr<ARBLEntrance>& Weak : Entrances)
        {
            const ARBLEntrance* Entrance = Weak.Get();
            if (!Entrance || Entrance->SetupIndex != CurrentSetup ||
                !FStringUtil::Equals(Entrance->Kind, "Stairs", true) || !WaitsAt(*Entrance, true))
            {
                continue;
            }
            // A point near the stairwell's foot, used to tell which stairs belong to this
            // entrance: their bounds, grown by 60 units, must contain it.
            const FVector Foot = Entrance->GetPointAhead(-80.f) + FVector(0.0, 0.0, 30.0);
            for (const TWeakObjectPtr<ARBLSceneActor>& Piece : AllSceneActors)
            {
                const ARBLProp* Stairs = Cast<ARBLProp>(Piece.Get());
                if (Stairs && !Stairs->bBroken && Stairs->Mesh && Stairs->ActorHasTag("RBL_Stairs") &&
                    Stairs->Mesh->GetWorldBounds().ExpandBy(60.0).IsInside(Foot))
                {
                    StairsPoint = Stairs->Mesh->GetWorldBounds().GetCenter();
                    break;
                }
            }
            // Stops at the first stairwell in use, even when no stairs were matched to it;
            // StairsPoint then stays empty.
            break;
        }
    }

    // The skylight on take 1: look up, shoot the panes, watch the glass come down.
    std::optional<FVector> PanePoint;
    std::optional<FVector> SkyLook;
    if (RBLRunBotReadOnce(Bot.bShootSkylight, "RBLRunBotShootSkylight") && TakeNumber == 1 && ActionTime > 1.f)
    {
        Bot.Skylight.Begin(TakeKey, ActionTime, bFirearm);
        // Panes are ranked by ground distance to a point 500 units ahead of the head along the
        // start mark's facing, so one in front is preferred to one straight above.
        const FVector Ahead = Head + Forward * 500.0;
        int32_t Panes = 0;
        int32_t Broken = 0;
        double Nearest = 0.0;
        for (const TWeakObjectPtr<ARBLSceneActor>& Weak : AllSceneActors)
        {
            const ARBLProp* Pane = Cast<ARBLProp>(Weak.Get());
            if (!Pane || !Pane->bIsPane || !Pane->Mesh || Pane->SetupIndex != CurrentSetup)
            {
                continue;
            }
            const FBox Bounds = Pane->Mesh->GetWorldBounds();
            // Keeps flat panes overhead: the extent is half the height, so at most 20 units tall,
            // with the centre at least 250 above the head. Upright window panes drop out here.
            if (Bounds.GetExtent().Z > 10.0 || Bounds.GetCenter().Z < Head.Z + 250.0)
            {
                continue;
            }
            // Counted before the broken test, so the sequence keeps running to film the falling
            // glass when no intact pane is left.
            ++Panes;
            if (Pane->bBroken)
            {
                ++Broken;
                continue;
            }
            const double Distance = HorizontalSquared(Bounds.GetCenter(), Ahead);
            if (!PanePoint || Distance < Nearest)
            {
                Nearest = Distance;
                PanePoint = Bounds.GetCenter();
            }
        }
        // PanePoint served as the search variable up to here. It is emptied so that it becomes an
        // aim only if the sequence step asks for the target.
        const std::optional<FVector> Intact = PanePoint;
        PanePoint.reset();
        if (Panes > 0 && bFirearm)
        {
            // Read before the step, so the look below belongs to the state the step was called in.
            const int32_t State = Bot.Skylight.State;
            const FRBLBotSequenceStep Step =
                RBLRunBotSkylightStep(Bot.Skylight, ActionTime, Broken, Intact.has_value());
            if (Step.Shot)
            {
                Shot(Step.Shot);
            }
            if (Step.Aim == ERBLBotLook::Target)
            {
                PanePoint = Intact;
            }
            else if (Step.Aim == ERBLBotLook::Look)
            {
                // State 3 looks lower: 180 up over 700 ahead is about 14 degrees, against 500 over
                // 800, about 32 degrees, in the other states.
                SkyLook = State == 3 ? Head + Forward * 700.0 + FVector(0.0, 0.0, 180.0)
                                     : Head + Forward * 800.0 + FVector(0.0, 0.0, 500.0);
            }
        }
    }

    // The setup's nearest shut door, shot open once.
    std::optional<FVector> ShutPoint;
    std::optional<FVector> ShutLook;
    // Leaves the take out, unlike TakeKey: location 1, setup 2 gives 102. Once the door sequence
    // is done, later takes of the same setup do not repeat it.
    const int32_t SetupKey = Plan.location * 100 + CurrentSetup;
    if (RBLRunBotReadOnce(Bot.bShootShutDoors, "RBLRunBotShootShutDoors") && TakeNumber >= 1 && TakeNumber <= 3 &&
        ActionTime > 1.f && Bot.ShutDoorDone != SetupKey)
    {
        Bot.ShutDoor.Begin(TakeKey, ActionTime, bFirearm);
        const ARBLDoor* Door = nullptr;
        double Nearest = 0.0;
        for (const TWeakObjectPtr<ARBLSceneActor>& Weak : AllSceneActors)
        {
            const ARBLShutDoor* Shut = Cast<ARBLShutDoor>(Weak.Get());
            if (!Shut || !Shut->Door || Shut->SetupIndex != CurrentSetup)
            {
                continue;
            }
            const double Distance = HorizontalSquared(Shut->GetActorLocation(), Head);
            if (!Door || Distance < Nearest)
            {
                Nearest = Distance;
                Door = Shut->Door;
            }
        }
        // Without a firearm the sequence is not stepped, and neither point is set.
        if (Door && bFirearm)
        {
            bool bDone = false;
            const FRBLBotSequenceStep Step = RBLRunBotShutDoorStep(Bot.ShutDoor, ActionTime, Door->bBroken, bDone);
            if (bDone)
            {
                Bot.ShutDoorDone = SetupKey;
            }
            if (Step.Shot)
            {
                Shot(Step.Shot);
            }
            if (Step.Aim == ERBLBotLook::Target)
            {
                // Shots go at height 85 on the door, while the look that fires nothing is aimed at
                // 115.
                ShutPoint = InFrontOf(*Door, 85.0);
            }
            else if (Step.Aim == ERBLBotLook::Look)
            {
                ShutLook = InFrontOf(*Door, 115.0);
            }
        }
    }

    if (bFirearm)
    {
        // An automatic weapon keeps the trigger down; other guns need the pulse to press it anew
        // for each shot.
        const bool bFire = ARBLEnemy::GetGunSpec(Held).bAutomatic || bPulse;
        FRBLBotGunAims Aims{};
        // An empty slot means there is nothing of that kind to aim at. The slots are found by
        // their constants, so the order of these lines does not matter; the choice between filled
        // slots is made in RBLRunBotGunAim.
        Aims[RBLBotAimShutDoor] = ShutPoint;
        Aims[RBLBotAimShutDoorLook] = ShutLook;
        Aims[RBLBotAimPane] = PanePoint;
        Aims[RBLBotAimSkyLook] = SkyLook;
        Aims[RBLBotAimStairs] = StairsPoint;
        Aims[RBLBotAimDoor] = DoorPoint;
        Aims[RBLBotAimCar] = CarPoint;
        if (Barrel)
        {
            Aims[RBLBotAimBarrel] = Barrel->GetActorLocation() + FVector(0.0, 0.0, 20.0);
        }
        if (Target)
        {
            Aims[RBLBotAimTarget] = TargetPoint;
        }
        bool bFiresAt = false;
        const int32_t Choice = RBLRunBotGunAim(Aims, bFiresAt);
        // A negative choice leaves In without an aim or a trigger. Otherwise the chosen slot is
        // filled, and bFiresAt tells a shot from a mere look.
        if (Choice >= 0)
        {
            In.AimAt(*Aims[static_cast<size_t>(Choice)]);
            In.bTrigger = bFiresAt && bFire;
        }
        // Has to follow the choice, since it checks the aim and trigger just set and may redirect
        // or release them.
        RunBotLineOfFire(Pawn, Head, TakeKey, Target, In);
        // Hold fire: the opening of the action is left to the cast.
        if (!Bot.bHoldFireRead)
        {
            // A separate flag marks the option as read, because 0 seconds is a valid value and
            // could not serve as the mark.
            Bot.bHoldFireRead = true;
            Bot.HoldFireSeconds = 0.f;
            FParse::Value(FCommandLine::Get(), "RBLRunBotHoldFire=", Bot.HoldFireSeconds);
        }
        // Comes last so that nothing switches the trigger back on. The aim is kept, so the gun
        // still follows its target while it waits.
        if (RBLRunBotHoldsFire(Bot.HoldFireSeconds, bActionStarted, ActionTime, bFirearm))
        {
            In.bTrigger = false;
        }
        return true;
    }
    RunBotHandToHand(Pawn, Head, Prefix, TakeKey, Held, Target, bHardTargets, bPulse, In);
    return true;
}

// True only if the first thing hit between head and point is a living civilian other than the
// aimed enemy. A wall, a fighter or no hit at all gives false, so this does not tell whether a
// shot would land.
bool ARBLGameMode::RunBotLineBlocked(const ARBLPlayerPawn& Pawn, const FVector& Head, const ARBLEnemy* Aimed,
                                     const FVector& Point) const
{
    UWorld* World = GetWorld();
    FHitResult Hit;
    if (!World || !World->LineTraceSingleByChannel(Hit, Head, Point, ECC_Visibility,
                                                   FCollisionQueryParams(FName("RBLBotBystander"), false, &Pawn)))
    {
        return false;
    }
    const ARBLEnemy* Bystander = Cast<ARBLEnemy>(Hit.GetActor());
    return Bystander && Bystander != Aimed && Bystander->bAlive && Bystander->bCivilian;
}

// Looks after shots at the chosen enemy's head. With a bystander in the way it turns to the
// nearest other fighter with a free line; if there is none, it may release the trigger for a
// while.
void ARBLGameMode::RunBotLineOfFire(const ARBLPlayerPawn& Pawn, const FVector& Head, int32_t TakeKey,
                                    const ARBLEnemy* Target, FRBLBotInput& In)
{
    FRBLRunBotMemory& Bot = RBLGetRunBotMemory();
    if (TakeKey != Bot.BlockedKey)
    {
        // A block from an earlier take must not count, as ActionTime belongs to the current one;
        // -1 means no block is running.
        Bot.BlockedKey = TakeKey;
        Bot.BlockedSince = -1.f;
    }
    if (!Target || !In.bTrigger || !In.bAim)
    {
        return;
    }
    const FVector Point = Target->GetHeadTarget();
    // An aim elsewhere, such as at a car, a barrel or a door, is left as it is. The comparison
    // works because both points come from GetHeadTarget in the same tick.
    if (!In.AimPoint.Equals(Point, 0.0001))
    {
        return;
    }
    if (!RunBotLineBlocked(Pawn, Head, Target, Point))
    {
        Bot.BlockedSince = -1.f;
        return;
    }
    // Another fighter in the clear, the nearest first.
    std::vector<std::pair<double, const ARBLEnemy*>> Others;
    for (const TWeakObjectPtr<ARBLEnemy>& Weak : Enemies)
    {
        const ARBLEnemy* Enemy = Weak.Get();
        if (Enemy && Enemy != Target && IsFighter(Enemy))
        {
            Others.emplace_back((Enemy->GetHeadTarget() - Head).SizeSquared(), Enemy);
        }
    }
    // Compares distances only, so enemies at equal range keep their order in Enemies.
    std::stable_sort(Others.begin(), Others.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
    for (const auto& [Distance, Enemy] : Others)
    {
        if (!RunBotLineBlocked(Pawn, Head, Enemy, Enemy->GetHeadTarget()))
        {
            // The trigger is still down from the first choice, so moving the aim is enough to fire
            // at this fighter instead.
            In.AimAt(Enemy->GetHeadTarget());
            Bot.BlockedSince = -1.f;
            return;
        }
    }
    // RBLRunBotHoldForBystander weighs the time of the block against ActionTime. When it says
    // hold, the trigger is released and the aim stays on the target.
    if (RBLRunBotHoldForBystander(Bot.BlockedSince, ActionTime))
    {
        In.bTrigger = false;
    }
}

// Runs only without a firearm in hand. It tries in order: a gun in reach, a blade when none is
// held, striking someone close, waiting for a remaining close fighter, and at last ending the
// take.
void ARBLGameMode::RunBotHandToHand(ARBLPlayerPawn& Pawn, const FVector& Head, const std::string& Prefix,
                                    int32_t TakeKey, ERBLWeapon Held, const ARBLEnemy* Target, bool bHardTargets,
                                    bool bPulse, FRBLBotInput& In)
{
    FRBLRunBotMemory& Bot = RBLGetRunBotMemory();
    // Reach for the best gun in range, else a blade, else fight hand to hand.
    ARBLWeaponPickup* Gun = nullptr;
    int32_t GunScore = 0;
    ARBLWeaponPickup* LastKatana = nullptr;
    ARBLWeaponPickup* FirstBat = nullptr;
    for (const TWeakObjectPtr<ARBLWeaponPickup>& Weak : Pickups)
    {
        ARBLWeaponPickup* Item = Weak.Get();
        // Reach is 290 units from the head, height included.
        if (!Item || !Item->CanBeGrabbed() || (Item->GetActorLocation() - Head).Size() > 290.0)
        {
            continue;
        }
        const int32_t Score = RBLRunBotGunScore(Item->WeaponType, bHardTargets);
        // GunScore starts at 0, so an item scoring 0 or less is not taken for a gun; on a tie the
        // earlier pickup stays.
        if (Score > GunScore)
        {
            Gun = Item;
            GunScore = Score;
        }
        if (Item->WeaponType == ERBLWeapon::Katana)
        {
            LastKatana = Item;
        }
        else if (Item->WeaponType == ERBLWeapon::Bat && !FirstBat)
        {
            FirstBat = Item;
        }
    }
    // A katana beats a bat. With several in reach, the last katana or the first bat in the list is
    // used.
    ARBLWeaponPickup* Blade = LastKatana ? LastKatana : FirstBat;
    const bool bHoldsBlade = Held == ERBLWeapon::Katana || Held == ERBLWeapon::Bat;
    // Empties the hands for a gun, or when the held thing is no blade. A held katana or bat is
    // given up only when a gun is in reach.
    if (Held != ERBLWeapon::None && (Gun || !bHoldsBlade))
    {
        Pawn.ResetHands();
    }
    const bool bClose = Target && HorizontalSquared(Target->GetActorLocation(), Head) < 170.0 * 170.0;
    // EngageTime moves forward while someone is close or a gun is in reach, and restarts with the
    // take. It therefore measures how long nothing has been going on.
    if (TakeKey != Bot.EngageKey || bClose || Gun)
    {
        Bot.EngageKey = TakeKey;
        Bot.EngageTime = ActionTime;
        if (bClose && Target->bCloseCombat && ActionTime > 1.f && Bot.FightShotKey != TakeKey)
        {
            Bot.FightShotKey = TakeKey;
            RBLTakeRunBotScreenshot(Prefix + FStringUtil::Printf("_2_Fight%d", TakeNumber));
        }
    }
    // Counts close fighters who have not entered yet too, since it does not use IsFighter; the bot
    // waits for them.
    const bool bBrawler =
        std::any_of(Enemies.begin(), Enemies.end(),
                    [](const TWeakObjectPtr<ARBLEnemy>& Enemy)
                    { return Enemy.IsValid() && Enemy->bAlive && !Enemy->bCut && Enemy->bCloseCombat; });
    if (Gun)
    {
        In.AimAt(Gun->GetItemLocation());
        // The grip follows the pulse, so a grab that misses is tried again about 0.42 seconds
        // later.
        In.bGrip = ActionTime > 0.5f && bPulse;
    }
    else if (Blade && !bHoldsBlade)
    {
        In.AimAt(Blade->GetItemLocation());
        In.bGrip = ActionTime > 0.5f && bPulse;
    }
    else if (bClose)
    {
        In.AimAt(Target->GetActorLocation() + FVector(0.0, 0.0, 35.0));
        In.bTrigger = ActionTime > 0.6f && bPulse;
    }
    else if (bBrawler && ActionTime - Bot.EngageTime < 40.f)
    {
        if (Target)
        {
            In.AimAt(Target->GetHeadTarget());
        }
    }
    else if (ActionTime > 5.f)
    {
        In.bStart = true; // nothing left to do: the director calls CUT
    }
}
