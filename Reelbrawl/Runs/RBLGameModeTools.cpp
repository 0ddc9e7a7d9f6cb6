/*
 * Arms a run tool, puts it on cast members or entrances or takes it off again, and counts how many
 * copies are in use. ArmRunTool picks the tool, CanArmedToolTarget tests a target, and
 * ApplyArmedTool toggles the tool on it, records the undo step and rebuilds the tool menu. Whether
 * a tool is on is kept in the flags of the target itself, so the use count is derived from the
 * scene and not stored.
 */
#include "SceneFlow/RBLGameMode.h"

#include "SceneFlow/RBLSceneActor.h"

#include "Cast/RBLEnemy.h"
#include "Runs/RBLRunItem.h"
#include "Runs/RBLRunSubsystem.h"
#include "SetPieces/RBLEntrance.h"

#include "Audio/AudioStatics.h"

#include "Core/StringUtil.h"

#include <algorithm>

// The run tools of the director's edit: RECAST and TURNCOAT on a cast member, RESCHEDULE and LOCK
// DOOR on an entrance. Each copy the run holds is one use per location; a tool stays on its target
// through the setup's takes and is counted into the setup's result at the wrap.

namespace
{
constexpr float ArmHintSeconds = 3.f;
constexpr float UsedUpHintSeconds = 2.5f;
constexpr float AppliedHintSeconds = 2.f;
constexpr float SoundVolume = 0.8f;
constexpr float TakenOffPitch = 1.25f;
constexpr float PutOnPitch = 0.9f;

// The range test must come first: the cast to uint8_t would turn 256 into 0 and so pass off a
// wrong id as a real item.
bool IsToolId(int32_t Tool)
{
    return Tool >= 0 && Tool < RBLRunItemCount && RBLGetRunItem(static_cast<uint8_t>(Tool))->bOncePerLocation;
}
} // namespace

// Arming the tool already in hand puts it down, with -1 for nothing armed. Outside the edit phase,
// or for a tool the run does not hold, it returns false and changes nothing.
bool ARBLGameMode::ArmRunTool(int32_t ItemId)
{
    const URBLRunSubsystem* Run = URBLRunSubsystem::Get(this);
    if (Phase != ERBLPhase::Edit || !Run || !IsToolId(ItemId) ||
        std::find(Run->items.begin(), Run->items.end(), static_cast<uint8_t>(ItemId)) == Run->items.end())
    {
        return false;
    }
    if (ArmedTool == ItemId)
    {
        ArmedTool = -1;
        HintText = "Tool put down";
    }
    else
    {
        ArmedTool = ItemId;
        const FRBLRunItem* Item = RBLGetRunItem(static_cast<uint8_t>(ItemId));
        HintText = FStringUtil::Printf("%s armed: %s", Item->Title, Item->Description);
    }
    HintSeconds = ArmHintSeconds;
    BuildRunToolMenu();
    return true;
}

// A locked door that has been broken no longer counts as locked, so CountToolUses leaves it out
// too.
bool ARBLGameMode::IsToolApplied(uint8_t Tool, ARBLSceneActor* Actor) const
{
    if (const ARBLEnemy* Enemy = Cast<ARBLEnemy>(Actor))
    {
        return (Tool == RBLRunItemIds::Recast && Enemy->bRecast) ||
               (Tool == RBLRunItemIds::Turncoat && Enemy->bTurncoat);
    }
    if (const ARBLEntrance* Entrance = Cast<ARBLEntrance>(Actor))
    {
        return (Tool == RBLRunItemIds::Reschedule && Entrance->bRescheduled) ||
               (Tool == RBLRunItemIds::LockDoor && Entrance->bDoorLocked && !Entrance->IsDoorBroken());
    }
    return false;
}

// Counted anew on each call, so undone tools and destroyed actors drop out without any
// bookkeeping.
int32_t ARBLGameMode::CountToolUses(uint8_t Tool) const
{
    int32_t Uses = 0;
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : SceneActors)
    {
        if (ARBLSceneActor* Actor = Weak.Get(); Actor && IsToolApplied(Tool, Actor))
        {
            ++Uses;
        }
    }
    return Uses;
}

// Cast members can refuse a tool by their own rules, while an entrance accepts both door tools
// without a further test.
bool ARBLGameMode::CanArmedToolTarget(ARBLSceneActor* Actor) const
{
    if (!bGeneratedLevel || ArmedTool < 0 || !Actor)
    {
        return false;
    }
    const ARBLEnemy* Enemy = Cast<ARBLEnemy>(Actor);
    switch (ArmedTool)
    {
    case RBLRunItemIds::Recast:
        return Enemy && Enemy->CanBeRecast();
    case RBLRunItemIds::Turncoat:
        return Enemy && Enemy->CanTurncoat();
    case RBLRunItemIds::Reschedule:
    case RBLRunItemIds::LockDoor:
        return Cast<ARBLEntrance>(Actor) != nullptr;
    default:
        return false;
    }
}

bool ARBLGameMode::ApplyArmedTool(ARBLSceneActor* Actor)
{
    const URBLRunSubsystem* Run = URBLRunSubsystem::Get(this);
    if (!Run || !CanArmedToolTarget(Actor))
    {
        return false;
    }
    const uint8_t Tool = static_cast<uint8_t>(ArmedTool);
    const FRBLRunItem* Item = RBLGetRunItem(Tool);
    const bool bWasApplied = IsToolApplied(Tool, Actor);
    // The limit applies only to putting a tool on; taking it off must work with none left. With 2
    // uses left and 1 placed, 2 - 1 = 1 is allowed; with 2 placed, 0 is refused.
    if (!bWasApplied && Run->GetItemUsesLeft(Tool) - CountToolUses(Tool) < 1)
    {
        HintText = FStringUtil::Printf("%s is used up for this location - undo it first", Item->Title);
        HintSeconds = UsedUpHintSeconds;
        return false;
    }
    // The entry records the target as it was, including whether the tool was on, so it has to be
    // filled before SetToolApplied changes the flag.
    FRBLEditUndo Entry;
    Entry.Actor = Actor;
    Entry.PreviousHome = Actor->HomeTransform;
    Entry.bPreviousCut = Actor->bCut;
    Entry.ToolIndex = Tool;
    Entry.bToolApplied = bWasApplied ? 1 : 0;
    EditUndo.push_back(Entry);
    SetToolApplied(Tool, Actor, !bWasApplied);
    HintText =
        FStringUtil::Printf("%s %s %s", Item->Title, bWasApplied ? "taken off" : "on", Actor->DisplayName.c_str());
    HintSeconds = AppliedHintSeconds;
    FAudioStatics::PlaySound2D(this, CutSound, SoundVolume, bWasApplied ? TakenOffPitch : PutOnPitch);
    BuildRunToolMenu();
    return true;
}

// Sets the flag to the given state without checking uses or whether the target allows it;
// ApplyArmedTool does that beforehand. Returns false if the target is of the wrong kind for the
// tool.
bool ARBLGameMode::SetToolApplied(uint8_t Tool, ARBLSceneActor* Target, bool bApplied)
{
    ARBLEnemy* Enemy = Cast<ARBLEnemy>(Target);
    ARBLEntrance* Entrance = Cast<ARBLEntrance>(Target);
    switch (Tool)
    {
    case RBLRunItemIds::Recast:
        if (Enemy)
        {
            Enemy->SetRecast(bApplied);
            return true;
        }
        return false;
    case RBLRunItemIds::Turncoat:
        if (Enemy)
        {
            Enemy->SetTurncoat(bApplied);
            return true;
        }
        return false;
    case RBLRunItemIds::Reschedule:
        if (Entrance)
        {
            Entrance->SetRescheduled(bApplied);
            return true;
        }
        return false;
    case RBLRunItemIds::LockDoor:
        if (Entrance)
        {
            Entrance->SetDoorLocked(bApplied);
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Takes the four tools off whatever is still in the scene, whether or not they were on.
void ARBLGameMode::ClearAllTools()
{
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : SceneActors)
    {
        if (ARBLEnemy* Enemy = Cast<ARBLEnemy>(Weak.Get()))
        {
            Enemy->SetRecast(false);
            Enemy->SetTurncoat(false);
        }
        else if (ARBLEntrance* Entrance = Cast<ARBLEntrance>(Weak.Get()))
        {
            Entrance->SetDoorLocked(false);
            Entrance->SetRescheduled(false);
        }
    }
}
