/*
 * Decides which entrances are shut, where a cast member goes instead, and what the readout over
 * each doorway says. IsEntranceBlocked is the common test: the readouts, the rerouting, the search
 * for another way in and the count of blocked doors all ask it. An enemy's EntranceIndex says
 * where he is due, while CurrentEntrance says where he comes through now and changes when he is
 * rerouted. Nothing here watches the set, so UpdateEntranceReadouts has to run again after a
 * change to the props, doors or cast before the signs show it.
 */
#include "SceneFlow/RBLGameMode.h"

#include "Cast/RBLEnemy.h"
#include "Locations/RBLPlanVocabulary.h"
#include "SetPieces/RBLEntrance.h"
#include "SetPieces/RBLProp.h"

#include "World/StaticMeshComponent.h"

#include "Core/MathUtil.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The entrances as the game mode sees them: the cast's questions about the entrances it comes
// through, what shuts an entrance, and the readouts over each doorway of who is due.

namespace
{
// How a due cast member shows in the icon row (the entrance's icon kinds).
enum class ERBLDueIcon : int32_t
{
    Gunman = 0,
    Armored = 1,
    Sniper = 2,
    CloseCombat = 3,
    Boss = 4,
    Hidden = 5,
};

// One line of a readout: seconds after ACTION (1000 + boss phase for a man who waits for a boss
// call), who, and his icon.
struct FRBLDueEntry
{
    float Time = 0.f;
    std::string Name;
    ERBLDueIcon Icon = ERBLDueIcon::Gunman;
};

// Tested against Plan.heat in generated levels. When set, each due name reads "?" and each icon is
// Hidden.
constexpr int32_t FogMachineBit = 16;

// The order is the priority: an armored boss shows as Boss, and an armored sniper as Armored.
ERBLDueIcon DueIconOf(const ARBLEnemy& Enemy, bool bFog)
{
    if (bFog)
    {
        return ERBLDueIcon::Hidden;
    }
    if (Enemy.bBoss)
    {
        return ERBLDueIcon::Boss;
    }
    if (Enemy.bArmored)
    {
        return ERBLDueIcon::Armored;
    }
    if (Enemy.WeaponType == ERBLWeapon::Sniper)
    {
        return ERBLDueIcon::Sniper;
    }
    return Enemy.bCloseCombat ? ERBLDueIcon::CloseCombat : ERBLDueIcon::Gunman;
}

// Turns a due time into text: 75.4 gives "1:15", 1002 gives "boss call 2", and a negative time is
// held at "0:00".
std::string DueTimeText(float Time)
{
    if (Time >= 1000.f)
    {
        return FStringUtil::Printf("boss call %d", static_cast<int32_t>(Time - 1000.f));
    }
    const int32_t Seconds = std::max(FMath::RoundToInt(Time), 0);
    return FStringUtil::Printf("%d:%02d", Seconds / 60, Seconds % 60);
}
} // namespace

// Uses one eye point, 165 above the start mark, for all entrances, with a ceiling of 0.
// PlaceEntranceReadouts instead takes the eye from each entrance's own setup.
void ARBLGameMode::PrepareStageEntrances()
{
    const FVector Eye = StartMark.GetLocation() + FVector(0.0, 0.0, 165.0);
    for (const TWeakObjectPtr<ARBLEntrance>& Weak : Entrances)
    {
        if (ARBLEntrance* Entrance = Weak.Get())
        {
            Entrance->SetRecess(Entrance->Recess, Entrance->HeadRecess);
            Entrance->SetViewPoint(Eye, 0.f);
        }
    }
    UpdateEntranceReadouts();
}

// Tries the lock, then fallen stairs, then large props in the doorway, and the first hit gives the
// reason. OutReason may be null and is left alone when the way is open. A null entrance counts as
// open.
bool ARBLGameMode::IsEntranceBlocked(ARBLEntrance* Entrance, std::string* OutReason) const
{
    if (!Entrance)
    {
        return false;
    }
    const auto Blocked = [OutReason](const std::string& Reason)
    {
        if (OutReason)
        {
            *OutReason = Reason;
        }
        return true;
    };
    // Breaking a locked door opens it, though bDoorLocked stays set.
    if (Entrance->bDoorLocked && !Entrance->IsDoorBroken())
    {
        return Blocked("LOCKED");
    }
    const std::vector<FVector>& Path = Entrance->ApproachPath;
    if (Path.size() > 1)
    {
        // The middle of the last leg of the approach stands for the stairs: with final points
        // (0,0,300) and (200,0,0) it is (100,0,150). A path of fewer than two points has no such
        // leg, so the stairs check is skipped.
        const FVector M = (Path[Path.size() - 2] + Path.back()) * 0.5;
        for (const TWeakObjectPtr<ARBLSceneActor>& Weak : AllSceneActors)
        {
            const ARBLProp* Stairs = Cast<ARBLProp>(Weak.Get());
            if (!Stairs || !Stairs->bBroken || !Stairs->ActorHasTag("RBL_Stairs") || !Stairs->Mesh)
            {
                continue;
            }
            const FBox Box = Stairs->Mesh->GetWorldBounds();
            const FVector O = Box.GetCenter();
            // Grown by 40 on each side, so a midpoint just off the stairs' mesh still matches
            // them.
            const FVector E = Box.GetExtent() + FVector(40.0);
            if (M.X > O.X - E.X && M.X < O.X + E.X && M.Y > O.Y - E.Y && M.Y < O.Y + E.Y && M.Z > O.Z - E.Z &&
                M.Z < O.Z + E.Z)
            {
                return Blocked("STAIRS DOWN");
            }
        }
    }
    const FBox Doorway = Entrance->GetDoorwayBox();
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : SceneActors)
    {
        const ARBLProp* Prop = Cast<ARBLProp>(Weak.Get());
        if (!Prop || Prop->bCut || Prop->bBroken || Prop->ActorHasTag("RBL_Stairs"))
        {
            continue;
        }
        const FBox Bounds = Prop->GetEditBounds();
        const FVector Size = Bounds.GetSize();
        // Small pieces don't shut a doorway: a prop must be at least 70 tall and at least 100
        // along X or Y. Stairs are left out above because only broken ones matter, and those are
        // handled earlier.
        if (Bounds.IsValid() && Size.Z >= 70.0 && (Size.X >= 100.0 || Size.Y >= 100.0) && Bounds.Intersect(Doorway))
        {
            return Blocked(Prop->DisplayName);
        }
    }
    return false;
}

// Rebuilds the bar, icons and text of the entrances in the current setup; entrances of other
// setups keep what they had.
void ARBLGameMode::UpdateEntranceReadouts()
{
    const bool bFog = bGeneratedLevel && (Plan.heat & FogMachineBit) != 0;
    for (const TWeakObjectPtr<ARBLEntrance>& Weak : Entrances)
    {
        ARBLEntrance* Entrance = Weak.Get();
        if (!Entrance || Entrance->SetupIndex != CurrentSetup)
        {
            continue;
        }
        std::string Reason;
        const bool bBlocked = IsEntranceBlocked(Entrance, &Reason);
        // Barred means shut by something other than the lock. A door that is still locked is
        // therefore not barred, even if a prop stands in it too.
        Entrance->SetBarred(bBlocked && !(Entrance->bDoorLocked && !Entrance->IsDoorBroken()));

        std::vector<FRBLDueEntry> Due;
        for (const TWeakObjectPtr<ARBLEnemy>& WeakEnemy : Enemies)
        {
            const ARBLEnemy* Enemy = WeakEnemy.Get();
            if (!Enemy || Enemy->bCut || Enemy->EntranceIndex != Entrance->EntranceIndex)
            {
                continue;
            }
            FRBLDueEntry Entry;
            // One number sorts both kinds of entry. Boss calls start at 1001 and so come after
            // ordinary times; an enemy due at 12 through a rescheduled entrance is listed at 15.
            Entry.Time = Enemy->EnterOnBossPhase >= 1 ? 1000.f + static_cast<float>(Enemy->EnterOnBossPhase)
                                                      : Enemy->EnterAfter + (Entrance->bRescheduled ? 3.f : 0.f);
            Entry.Icon = DueIconOf(*Enemy, bFog);
            Entry.Name = bFog ? "?" : Enemy->DisplayName;
            Due.push_back(std::move(Entry));
        }
        // Stable, so enemies due at the same time keep their order in Enemies.
        std::stable_sort(Due.begin(), Due.end(),
                         [](const FRBLDueEntry& A, const FRBLDueEntry& B) { return A.Time < B.Time; });
        std::vector<int32_t> Icons;
        for (size_t I = 0; I < Due.size() && I < static_cast<size_t>(ARBLEntrance::NumIcons); ++I)
        {
            Icons.push_back(static_cast<int32_t>(Due[I].Icon));
        }
        Entrance->SetIcons(Icons);

        std::string Text = Entrance->DisplayName;
        if (Entrance->bRescheduled)
        {
            Text += "  +3s";
        }
        // Only the first four are named: with six due, the text ends in "+ 2 more".
        for (size_t I = 0; I < Due.size() && I < 4; ++I)
        {
            Text += "\n" + DueTimeText(Due[I].Time) + "  " + Due[I].Name;
        }
        if (Due.size() > 4)
        {
            Text += FStringUtil::Printf("\n+ %d more", static_cast<int32_t>(Due.size() - 4));
        }
        // The way round is looked up only when someone is due. An empty blocked entrance just
        // states its reason.
        if (!Due.empty() && bBlocked)
        {
            const ARBLEntrance* Nearest = FindOtherWayIn(*Entrance);
            Text += Nearest ? "\n" + Reason + ": ROUND TO " + Nearest->DisplayName + ", 4s LATE"
                            : "\n" + Reason + ": NOBODY GETS IN";
        }
        else if (Due.empty())
        {
            Text += bBlocked ? "\n" + Reason : std::string("\nnobody is due");
        }
        Entrance->SetReadout(Text);
    }
}

// Returns the first live entrance with this index, or null. It doesn't check the setup.
ARBLEntrance* ARBLGameMode::FindEntrance(int32_t EntranceIndex) const
{
    for (const TWeakObjectPtr<ARBLEntrance>& Weak : Entrances)
    {
        if (ARBLEntrance* Entrance = Weak.Get(); Entrance && Entrance->EntranceIndex == EntranceIndex)
        {
            return Entrance;
        }
    }
    return nullptr;
}

// Both times stay 0 for an entrance with an approach path, even if it has a recess:
// GetEntrancePath covers that case.
void ARBLGameMode::GetEntranceRecessTimes(int32_t EntranceIndex, float& OutWalk, float& OutDoor) const
{
    OutWalk = 0.f;
    OutDoor = 0.f;
    const ARBLEntrance* Entrance = FindEntrance(EntranceIndex);
    if (Entrance && Entrance->Recess > 0 && Entrance->ApproachPath.empty())
    {
        OutWalk = Entrance->GetRecessDelay();
        OutDoor = Entrance->GetBrokenDoorDelay();
    }
}

// Must agree with the 3 seconds and the "+3s" in UpdateEntranceReadouts, or the signs will show
// the wrong time.
float ARBLGameMode::GetEntranceExtraDelay(int32_t EntranceIndex) const
{
    const ARBLEntrance* Entrance = FindEntrance(EntranceIndex);
    return Entrance && Entrance->bRescheduled ? 3.f : 0.f;
}

// An unknown index gives an empty path. With a HeadRecess of 1 or more, the approach start goes in
// front of the stored points, so a path of three comes back as four.
void ARBLGameMode::GetEntrancePath(int32_t EntranceIndex, std::vector<FVector>& OutPath) const
{
    OutPath.clear();
    const ARBLEntrance* Entrance = FindEntrance(EntranceIndex);
    if (!Entrance)
    {
        return;
    }
    OutPath = Entrance->ApproachPath;
    if (Entrance->HeadRecess >= 1 && !OutPath.empty())
    {
        OutPath.insert(OutPath.begin(), Entrance->GetApproachStart());
    }
}

// Holds for the same entrances as GetEntranceRecessTimes: a recess and no approach path. OutPoint
// is not written when the answer is false.
bool ARBLGameMode::GetEntranceRecessPoint(int32_t EntranceIndex, FVector& OutPoint) const
{
    const ARBLEntrance* Entrance = FindEntrance(EntranceIndex);
    if (!Entrance || Entrance->Recess <= 0 || !Entrance->ApproachPath.empty())
    {
        return false;
    }
    OutPoint = Entrance->GetSpawnPoint();
    return true;
}

// Goes by CurrentEntrance, so a rerouted enemy cues the door he will really use.
void ARBLGameMode::PulseEntranceOf(ARBLEnemy* Enemy)
{
    if (ARBLEntrance* Entrance = Enemy ? FindEntrance(Enemy->CurrentEntrance) : nullptr)
    {
        Entrance->Cue(1.4f);
    }
}

void ARBLGameMode::NotifyEntranceUsed(ARBLEnemy* Enemy)
{
    if (ARBLEntrance* Entrance = Enemy ? FindEntrance(Enemy->CurrentEntrance) : nullptr)
    {
        Entrance->KnockDoor();
    }
}

// Answers 0 when he keeps his entrance, 1 when he has been moved to another, and 2 when no other
// way is open. OutOffset is written for 1 and for an open entrance; it is left as it was for 2,
// outside generated levels, and when no entrance is found.
uint8_t ARBLGameMode::RerouteFromLockedEntrance(ARBLEnemy* Enemy, FVector& OutOffset)
{
    ARBLEntrance* Entrance = Enemy ? FindEntrance(Enemy->CurrentEntrance) : nullptr;
    if (!bGeneratedLevel || !Entrance)
    {
        return 0;
    }
    const auto StepIn = [Enemy, &OutOffset](const ARBLEntrance& Through)
    {
        // The offset is measured from his home position to a point 45 ahead of the entrance, and
        // kept level so it never changes his height.
        const FVector Ahead = Through.GetPointAhead(45.f) - Enemy->HomeTransform.GetLocation();
        OutOffset = FVector(Ahead.X, Ahead.Y, 0.0);
    };
    if (!IsEntranceBlocked(Entrance, nullptr))
    {
        StepIn(*Entrance);
        return 0;
    }
    ARBLEntrance* Other = FindOtherWayIn(*Entrance);
    if (!Other)
    {
        return 2;
    }
    Enemy->CurrentEntrance = Other->EntranceIndex;
    StepIn(*Other);
    return 1;
}

// Picks the closest open entrance of the same setup whose height differs by no more than 100,
// which keeps the detour on one storey. On a tie the earlier one in Entrances stays. Null means
// nobody gets in.
ARBLEntrance* ARBLGameMode::FindOtherWayIn(const ARBLEntrance& Blocked) const
{
    ARBLEntrance* Nearest = nullptr;
    double NearestDistance = std::numeric_limits<double>::max();
    for (const TWeakObjectPtr<ARBLEntrance>& WeakOther : Entrances)
    {
        ARBLEntrance* Other = WeakOther.Get();
        if (!Other || Other == &Blocked || Other->SetupIndex != Blocked.SetupIndex ||
            std::fabs(Other->GetActorLocation().Z - Blocked.GetActorLocation().Z) > 100.0 ||
            IsEntranceBlocked(Other, nullptr))
        {
            continue;
        }
        const double Distance = FVector::Dist(Other->GetActorLocation(), Blocked.GetActorLocation());
        if (Distance < NearestDistance)
        {
            NearestDistance = Distance;
            Nearest = Other;
        }
    }
    return Nearest;
}

// Clears the per-take counters, redraws the readouts and counts the blocked doors of the current
// setup.
void ARBLGameMode::ResetEntranceSchedule()
{
    LastBarrelTime = -100.f;
    Infighting = 0;
    BarrelChain = 0;
    ArmedTool = -1;
    UpdateEntranceReadouts();
    DoorsBlockedCount = 0;
    for (const TWeakObjectPtr<ARBLEntrance>& Weak : Entrances)
    {
        ARBLEntrance* Entrance = Weak.Get();
        if (!Entrance || Entrance->SetupIndex != CurrentSetup || !IsEntranceBlocked(Entrance, nullptr))
        {
            continue;
        }
        const bool bSomeoneDue =
            std::any_of(Enemies.begin(), Enemies.end(),
                        [Entrance](const TWeakObjectPtr<ARBLEnemy>& Enemy)
                        { return Enemy.IsValid() && !Enemy->bCut && Enemy->EntranceIndex == Entrance->EntranceIndex; });
        // Counts doors, not people: two enemies due at one blocked entrance add 1.
        DoorsBlockedCount += bSomeoneDue ? 1 : 0;
    }
}

void ARBLGameMode::PlaceEntranceReadouts()
{
    const FRBLThemeTemplate* Template = RBLGetThemeTemplate(Plan.theme);
    // 0 stands for no ceiling, used when the theme has no roof or no template.
    const float Ceiling = Template && Template->roofed ? static_cast<float>(Template->height) : 0.f;
    for (const TWeakObjectPtr<ARBLEntrance>& Weak : Entrances)
    {
        ARBLEntrance* Entrance = Weak.Get();
        // SetupIndex is used to index Plan.setups below, so entrances outside its range are passed
        // over.
        if (!Entrance || Entrance->SetupIndex < 0 || Entrance->SetupIndex >= static_cast<int32_t>(Plan.setups.size()))
        {
            continue;
        }
        const FVector Eye = Plan.setups[static_cast<size_t>(Entrance->SetupIndex)].mark + FVector(0.0, 0.0, 165.0);
        // An upper-storey entrance has no ceiling above it.
        Entrance->SetViewPoint(Eye, Entrance->GetActorLocation().Z > 100.0 ? 0.f : Ceiling);
    }
}

// Considers active hostiles that have already come in. With a null Enemy each distance is 0 and
// the first one found is returned.
ARBLEnemy* ARBLGameMode::FindNearestActiveEnemy(ARBLEnemy* Enemy) const
{
    ARBLEnemy* Best = nullptr;
    double BestDistSq = std::numeric_limits<double>::max();
    for (const TWeakObjectPtr<ARBLEnemy>& Weak : Enemies)
    {
        ARBLEnemy* Other = Weak.Get();
        if (!Other || Other == Enemy || !Other->IsActiveHostile() || Other->bWaitingToEnter)
        {
            continue;
        }
        const double DistSq = Enemy ? FVector::DistSquared(Other->GetActorLocation(), Enemy->GetActorLocation()) : 0.0;
        if (DistSq < BestDistSq)
        {
            BestDistSq = DistSq;
            Best = Other;
        }
    }
    return Best;
}
