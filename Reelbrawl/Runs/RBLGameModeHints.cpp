/*
 * Builds the list of input hints for the player's hands from the current phase, the hint mode and
 * what the hands hold. CollectHandHints picks the lines for the phase and hands over to
 * AddHeldItemLines when there is a weapon, which starts with how to drop it. Lines are appended in
 * the order they should be read. The hints are collected from scratch on each call, with no state
 * kept here.
 */
#include "SceneFlow/RBLGameMode.h"

#include "Cast/RBLDojoTrainer.h"
#include "Cast/RBLEnemy.h"
#include "Player/RBLHintLine.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponTables.h"

// The hand hints: which input does what right now, by phase and by what the hands hold. The
// labels are worded for the hint mode (0 flat screen, 1 controllers, 2 tracked hands); the pawn
// adds the input's own words.

namespace
{
void Add(std::vector<FRBLHintLine>& Out, ERBLHintKind Kind, const char* Text)
{
    Out.push_back({static_cast<uint8_t>(Kind), Text});
}

// What the held item does, after the line that drops it.
void AddHeldItemLines(std::vector<FRBLHintLine>& Out, ERBLWeapon Kind, int32_t HintMode)
{
    const bool bVR = HintMode != 0;
    // Tracked hands show firing as Trigger; the flat screen and controllers show it as Pinch.
    const ERBLHintKind Fire = HintMode == 2 ? ERBLHintKind::Trigger : ERBLHintKind::Pinch;
    Add(Out, ERBLHintKind::Fist, "DOUBLE GRIP\nDROP THIS HAND");
    // Firearms are finished in this block and return, so the switch below only sees other items. A
    // new non-firearm without a case gets "THROW IT".
    if (RBLIsFirearm(Kind))
    {
        Add(Out, Fire, "FIRE");
        if (Kind == ERBLWeapon::Sniper)
        {
            Add(Out, ERBLHintKind::Fist, bVR ? "BOLT: PULL BACK\nTHEN PUSH FORWARD" : "BOLT: PRESS R\nTHEN RELEASE R");
        }
        // Left out for the pistol and the Uzi, and on a flat screen.
        if (bVR && Kind != ERBLWeapon::Pistol && Kind != ERBLWeapon::Uzi)
        {
            Add(Out, ERBLHintKind::Grab, "SUPPORT GRIP\nSTEADIES AIM");
        }
        return;
    }
    switch (Kind)
    {
    case ERBLWeapon::ContactTaser:
        Add(Out, Fire, "HOLD TRIGGER\nTOUCH TARGET");
        break;
    case ERBLWeapon::RangedTaser:
        Add(Out, Fire, "AIM AND FIRE");
        break;
    case ERBLWeapon::Detonator:
        Add(Out, Fire, "DETONATE SATCHELS");
        break;
    case ERBLWeapon::RiotShield:
        Add(Out, ERBLHintKind::Grab, "BLOCK WITH PLATE\nFIRE OVER TOP");
        break;
    case ERBLWeapon::Bow:
        Add(Out, ERBLHintKind::Grab, "OTHER HAND:\nTAKE THE STRING");
        Add(Out, ERBLHintKind::Throw, "DRAW BACK,\nLET GO");
        break;
    case ERBLWeapon::Katana:
        Add(Out, ERBLHintKind::Punch, "SWING TO CUT");
        Add(Out, ERBLHintKind::Throw, "THROW IT");
        break;
    case ERBLWeapon::Bat:
        Add(Out, ERBLHintKind::Punch, "SWING TO HIT");
        Add(Out, ERBLHintKind::Throw, "THROW IT");
        break;
    default:
        Add(Out, ERBLHintKind::Throw, "THROW IT");
        break;
    }
}
} // namespace

// OutLines is emptied first, so a missing pawn or a present dojo trainer leaves no hints. bOutKeep
// ends up true for the slate, edit, menu and practice phases and for a wrapped take whose timer
// has run out; during the action it stays false.
void ARBLGameMode::CollectHandHints(ARBLPlayerPawn* Pawn, std::vector<FRBLHintLine>& OutLines, bool& bOutKeep) const
{
    OutLines.clear();
    bOutKeep = false;
    if (!Pawn || DojoTrainer.IsValid())
    {
        return;
    }
    const int32_t HintMode = Pawn->GetHintMode();
    const ERBLWeapon Right = Pawn->Hands[1].WeaponKind;
    // Hand 1 takes precedence: with a pistol there and a katana in hand 0, only the pistol's lines
    // are shown. Hand 0 counts when hand 1 has no weapon.
    const ERBLWeapon Held = Right != ERBLWeapon::None ? Right : Pawn->Hands[0].WeaponKind;
    const bool bHoldsBody = Pawn->Hands[0].HeldBody.IsValid() || Pawn->Hands[1].HeldBody.IsValid();
    switch (Phase)
    {
    case ERBLPhase::Slate:
        Add(OutLines, ERBLHintKind::Pinch, "ACTION!");
        bOutKeep = true;
        break;
    case ERBLPhase::Action:
        // A held body comes first, because letting go of him needs a different gesture on tracked
        // hands. The weapon's lines follow if the other hand has one.
        if (bHoldsBody)
        {
            if (HintMode == 2)
            {
                Add(OutLines, ERBLHintKind::Together, "SHAKE OR CLAP\nLET HIM GO");
            }
            else
            {
                Add(OutLines, ERBLHintKind::Fist, "DOUBLE GRIP\nLET HIM GO");
            }
            if (Held != ERBLWeapon::None)
            {
                AddHeldItemLines(OutLines, Held, HintMode);
            }
        }
        else if (Held != ERBLWeapon::None)
        {
            AddHeldItemLines(OutLines, Held, HintMode);
        }
        else
        {
            Add(OutLines, ERBLHintKind::Grab, "TAKE HIS GUN\nOR THROW HIM");
            Add(OutLines, ERBLHintKind::Punch, "PUNCH");
            Add(OutLines, ERBLHintKind::Fist, "PULL A GUN\nTO YOU");
            // One unarmed close fighter who is active is enough for the blocking hint; the break
            // keeps a second one from repeating it.
            for (const TWeakObjectPtr<ARBLEnemy>& Weak : Enemies)
            {
                const ARBLEnemy* Enemy = Weak.Get();
                if (Enemy && Enemy->IsActiveHostile() && Enemy->bCloseCombat && Enemy->bUnarmed)
                {
                    if (HintMode != 0)
                    {
                        Add(OutLines, ERBLHintKind::Punch, "HAND IN THE WAY\nBLOCKS A HIT");
                    }
                    else
                    {
                        Add(OutLines, ERBLHintKind::Fist, "HOLD: BLOCK A HIT");
                    }
                    break;
                }
            }
        }
        Add(OutLines, ERBLHintKind::Together, "CUT!");
        break;
    case ERBLPhase::Edit:
        Add(OutLines, ERBLHintKind::Pinch, "GRAB + MOVE");
        Add(OutLines, ERBLHintKind::Twist, "ROTATE IT");
        Add(OutLines, ERBLHintKind::Fist, "CUT / RESTORE");
        Add(OutLines, ERBLHintKind::Open, "UNDO");
        Add(OutLines, ERBLHintKind::Together, "ACTION!");
        bOutKeep = true;
        break;
    case ERBLPhase::Wrapped:
        // Until PhaseTimer runs out there are no lines at all; this return also skips the satchel
        // line at the end.
        if (PhaseTimer > 0.f)
        {
            return;
        }
        Add(OutLines, ERBLHintKind::Pinch, "POINT AND SELECT");
        bOutKeep = true;
        break;
    case ERBLPhase::Menu:
        Add(OutLines, ERBLHintKind::Pinch, "POINT AND SELECT");
        bOutKeep = true;
        break;
    case ERBLPhase::Practice:
        // The level's own hints appear only with no weapon in hand. Other level kinds then get no
        // lines, but bOutKeep is still set.
        if (Held != ERBLWeapon::None)
        {
            AddHeldItemLines(OutLines, Held, HintMode);
            Add(OutLines, ERBLHintKind::Together, "EMPTY HANDS");
        }
        else if (LevelKind == ERBLLevelKind::Dojo)
        {
            Add(OutLines, ERBLHintKind::Grab, "TAKE HOLD\nOF HIM");
            Add(OutLines, ERBLHintKind::Punch, "PUNCH");
            Add(OutLines, ERBLHintKind::Fist, "PULL A WEAPON\nTO YOU");
        }
        else if (LevelKind == ERBLLevelKind::ShootingRange)
        {
            Add(OutLines, ERBLHintKind::Fist, "PULL A GUN TO YOU");
        }
        else if (LevelKind == ERBLLevelKind::BattingCage)
        {
            Add(OutLines, ERBLHintKind::Fist, "PULL ONE TO YOU");
        }
        bOutKeep = true;
        break;
    default: // the logos, a failed take's card and the cutting room show none
        return;
    }
    // Reached by each phase that broke out of the switch, so an armed satchel adds its line in the
    // menus and the edit as well as during the action.
    if (HasArmedSatchel())
    {
        Add(OutLines, ERBLHintKind::Open, "DETONATE SATCHELS");
    }
}
