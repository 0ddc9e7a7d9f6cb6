// The game mode's hand hints: which lines each phase and each held item gives, worded for the
// flat screen, controllers or tracked hands, and the row they make in play.

#include "PawnTestFixture.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLHintLine.h"
#include "Player/RBLPlayerPawn.h"
#include "SceneFlow/RBLGameMode.h"

#include "Render/TextRenderComponent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Joins the lines into one string so a failed comparison prints both rows whole. Kind 2 "PUNCH"
// followed by kind 4 "CUT!" reads "2 PUNCH | 4 CUT!", and an empty list gives an empty string.
std::string Describe(const std::vector<FRBLHintLine>& Lines)
{
    std::string Out;
    for (const FRBLHintLine& Line : Lines)
    {
        // An entry adds at least a digit and a space, so Out is empty only before the first one
        // and the separator never leads. to_string prints the kind as a number, where streaming a
        // uint8_t would print a character.
        Out += (Out.empty() ? "" : " | ") + std::to_string(Line.Kind) + " " + Line.Text;
    }
    return Out;
}

// Shorthand for the expected rows: kind, then text.
using FRows = std::vector<std::pair<int, const char*>>;
// Turns the expected rows into real hint lines and hands them to the overload above, so both sides
// of a comparison share one format, order included.
std::string Describe(const FRows& Rows)
{
    std::vector<FRBLHintLine> Lines;
    for (const auto& [Kind, Text] : Rows)
    {
        // The cast is spelled out because brace initialisation refuses an implicit narrowing from
        // int.
        Lines.push_back({static_cast<uint8_t>(Kind), Text});
    }
    return Describe(Lines);
}

// One row of the table: the state to set up, then the result to expect. The rows are filled by
// position, so a field added or moved here has to be added or moved in them all.
struct FHintCase
{
    const char* Name;
    ERBLPhase Phase;
    int32_t HintMode; // the pawn's override: 0 flat screen, 1 controllers, 2 tracked hands
    ERBLWeapon Left;
    ERBLWeapon Right;
    // The body goes into hand 0, the one that also takes Left, so "a body and a bottle" loads a
    // single hand with both and expects two double-grip lines.
    bool bHoldsBody;
    bool bCloseCombatFoe; // the gunman made an unarmed brawler
    ERBLLevelKind Level;
    // Matters to the two wrap rows, which differ only here: 0.4 expects no lines, 0 expects the
    // menu's line.
    float PhaseTimer;
    FRows Expected;
    // The flag CollectHandHints should hand back with the lines. The table expects true for the
    // slate, the edit, the menus and practice, and false for live action, a failed take, the logos
    // and a wrap whose timer still runs.
    bool bKeep;
};

constexpr ERBLWeapon None = ERBLWeapon::None;
constexpr ERBLLevelKind Scene = ERBLLevelKind::Scene;

// Neighbouring rows often differ in one input, which shows what that input changes. The sniper at
// a flat screen expects the R key wording, while with controllers it expects the pull and push
// wording and a fourth line for the support grip, before "CUT!".
const FHintCase HintCases[] = {
    {"slate", ERBLPhase::Slate, 0, None, None, false, false, Scene, 0.f, {{0, "ACTION!"}}, true},
    {"empty hands",
     ERBLPhase::Action,
     0,
     None,
     None,
     false,
     false,
     Scene,
     0.f,
     {{3, "TAKE HIS GUN\nOR THROW HIM"}, {2, "PUNCH"}, {1, "PULL A GUN\nTO YOU"}, {4, "CUT!"}},
     false},
    {"a brawler at a flat screen",
     ERBLPhase::Action,
     0,
     None,
     None,
     false,
     true,
     Scene,
     0.f,
     {{3, "TAKE HIS GUN\nOR THROW HIM"},
      {2, "PUNCH"},
      {1, "PULL A GUN\nTO YOU"},
      {1, "HOLD: BLOCK A HIT"},
      {4, "CUT!"}},
     false},
    {"a brawler in a headset",
     ERBLPhase::Action,
     1,
     None,
     None,
     false,
     true,
     Scene,
     0.f,
     {{3, "TAKE HIS GUN\nOR THROW HIM"},
      {2, "PUNCH"},
      {1, "PULL A GUN\nTO YOU"},
      {2, "HAND IN THE WAY\nBLOCKS A HIT"},
      {4, "CUT!"}},
     false},
    {"the right hand's katana wins",
     ERBLPhase::Action,
     0,
     ERBLWeapon::Pistol,
     ERBLWeapon::Katana,
     false,
     false,
     Scene,
     0.f,
     {{1, "DOUBLE GRIP\nDROP THIS HAND"}, {2, "SWING TO CUT"}, {7, "THROW IT"}, {4, "CUT!"}},
     false},
    {"the left hand's pistol",
     ERBLPhase::Action,
     0,
     ERBLWeapon::Pistol,
     None,
     false,
     false,
     Scene,
     0.f,
     {{1, "DOUBLE GRIP\nDROP THIS HAND"}, {0, "FIRE"}, {4, "CUT!"}},
     false},
    {"a sniper at a flat screen: the R key",
     ERBLPhase::Action,
     0,
     None,
     ERBLWeapon::Sniper,
     false,
     false,
     Scene,
     0.f,
     {{1, "DOUBLE GRIP\nDROP THIS HAND"}, {0, "FIRE"}, {1, "BOLT: PRESS R\nTHEN RELEASE R"}, {4, "CUT!"}},
     false},
    {"a sniper with controllers",
     ERBLPhase::Action,
     1,
     None,
     ERBLWeapon::Sniper,
     false,
     false,
     Scene,
     0.f,
     {{1, "DOUBLE GRIP\nDROP THIS HAND"},
      {0, "FIRE"},
      {1, "BOLT: PULL BACK\nTHEN PUSH FORWARD"},
      {3, "SUPPORT GRIP\nSTEADIES AIM"},
      {4, "CUT!"}},
     false},
    {"an uzi with tracked hands fires by the trigger finger",
     ERBLPhase::Action,
     2,
     None,
     ERBLWeapon::Uzi,
     false,
     false,
     Scene,
     0.f,
     {{1, "DOUBLE GRIP\nDROP THIS HAND"}, {8, "FIRE"}, {4, "CUT!"}},
     false},
    {"a riot shield",
     ERBLPhase::Action,
     0,
     None,
     ERBLWeapon::RiotShield,
     false,
     false,
     Scene,
     0.f,
     {{1, "DOUBLE GRIP\nDROP THIS HAND"}, {3, "BLOCK WITH PLATE\nFIRE OVER TOP"}, {4, "CUT!"}},
     false},
    {"a body in bare hands",
     ERBLPhase::Action,
     2,
     None,
     None,
     true,
     false,
     Scene,
     0.f,
     {{4, "SHAKE OR CLAP\nLET HIM GO"}, {4, "CUT!"}},
     false},
    {"a body and a bottle",
     ERBLPhase::Action,
     0,
     ERBLWeapon::Bottle,
     None,
     true,
     false,
     Scene,
     0.f,
     {{1, "DOUBLE GRIP\nLET HIM GO"}, {1, "DOUBLE GRIP\nDROP THIS HAND"}, {7, "THROW IT"}, {4, "CUT!"}},
     false},
    {"the edit",
     ERBLPhase::Edit,
     0,
     None,
     None,
     false,
     false,
     Scene,
     0.f,
     {{0, "GRAB + MOVE"}, {6, "ROTATE IT"}, {1, "CUT / RESTORE"}, {5, "UNDO"}, {4, "ACTION!"}},
     true},
    {"a failed take", ERBLPhase::Failed, 0, None, None, false, false, Scene, 0.f, {}, false},
    {"the logos", ERBLPhase::Logos, 0, None, None, false, false, Scene, 0.f, {}, false},
    {"the wrap before its menu", ERBLPhase::Wrapped, 0, None, None, false, false, Scene, 0.4f, {}, false},
    {"the wrap menu", ERBLPhase::Wrapped, 0, None, None, false, false, Scene, 0.f, {{0, "POINT AND SELECT"}}, true},
    {"a menu", ERBLPhase::Menu, 0, None, None, false, false, Scene, 0.f, {{0, "POINT AND SELECT"}}, true},
    {"the dojo",
     ERBLPhase::Practice,
     0,
     None,
     None,
     false,
     false,
     ERBLLevelKind::Dojo,
     0.f,
     {{3, "TAKE HOLD\nOF HIM"}, {2, "PUNCH"}, {1, "PULL A WEAPON\nTO YOU"}},
     true},
    {"the range",
     ERBLPhase::Practice,
     0,
     None,
     None,
     false,
     false,
     ERBLLevelKind::ShootingRange,
     0.f,
     {{1, "PULL A GUN TO YOU"}},
     true},
    {"the cage with a bow",
     ERBLPhase::Practice,
     0,
     None,
     ERBLWeapon::Bow,
     false,
     false,
     ERBLLevelKind::BattingCage,
     0.f,
     {{1, "DOUBLE GRIP\nDROP THIS HAND"},
      {3, "OTHER HAND:\nTAKE THE STRING"},
      {7, "DRAW BACK,\nLET GO"},
      {4, "EMPTY HANDS"}},
     true},
};

class FGameModeHints : public FPawnTest
{
protected:
    // Finds the stage's gunman by name in the mode's own enemy list. Returns null if he is not
    // there, so callers assert on the result before using it.
    ARBLEnemy* Gunman() const
    {
        for (const TWeakObjectPtr<ARBLEnemy>& Weak : GameMode()->Enemies)
        {
            // The list holds weak pointers, so an entry may outlive its actor and is tested before
            // it is read.
            if (Weak.IsValid() && Weak->GetName() == "Gunman")
            {
                return Weak.Get();
            }
        }
        return nullptr;
    }
};
} // namespace

// Runs the whole table on one open stage, with the same mode, pawn and gunman throughout. The loop
// therefore writes all the inputs again for a row, or one case would leak into the next.
TEST_F(FGameModeHints, EachPhaseAndHeldItemGivesItsLines)
{
    OpenTestStage();
    ARBLGameMode* GM = GameMode();
    ARBLPlayerPawn* Lead = Pawn();
    ASSERT_NE(GM, nullptr);
    ASSERT_NE(Lead, nullptr);
    // Keeps the mode's own tick from moving the phase or its timer away from the values set below.
    GM->SetActorTickEnabled(false);
    ARBLEnemy* Foe = Gunman();
    ASSERT_NE(Foe, nullptr);
    for (const FHintCase& Case : HintCases)
    {
        GM->Phase = Case.Phase;
        GM->PhaseTimer = Case.PhaseTimer;
        GM->LevelKind = Case.Level;
        Lead->HintModeOverride = Case.HintMode;
        // None is written too, which empties a hand that the previous case armed.
        Lead->SetHandWeapon(0, Case.Left);
        Lead->SetHandWeapon(1, Case.Right);
        // The gunman himself serves as the held body, and null takes him out of the hand again for
        // the next case.
        Lead->Hands[0].HeldBody = Case.bHoldsBody ? Foe : nullptr;
        Foe->bCloseCombat = Case.bCloseCombatFoe;
        Foe->bUnarmed = Case.bCloseCombatFoe;
        // A leftover entry shows that the call replaces the list and does not append to it. The
        // failed take expects no lines, so "0 stale" would fail there.
        std::vector<FRBLHintLine> Lines{{0, "stale"}};
        // Starts as the opposite of the expected value, so a call that never wrote the flag would
        // fail.
        bool bKeep = !Case.bKeep;
        GM->CollectHandHints(Lead, Lines, bKeep);
        // These are EXPECTs, labelled with the case name, so one wrong row does not stop the rest.
        EXPECT_EQ(Describe(Lines), Describe(Case.Expected)) << Case.Name;
        EXPECT_EQ(bKeep, Case.bKeep) << Case.Name;
    }
}

TEST_F(FGameModeHints, AFallenBrawlerNoLongerGivesTheBlockLine)
{
    OpenTestStage();
    ARBLGameMode* GM = GameMode();
    GM->SetActorTickEnabled(false);
    GM->Phase = ERBLPhase::Action;
    ARBLEnemy* Foe = Gunman();
    ASSERT_NE(Foe, nullptr);
    Foe->bCloseCombat = true;
    Foe->bUnarmed = true;
    // The same brawler who adds a block line in the table, with only this flag changed. The
    // expected row is the bare-handed one without that line.
    Foe->bAlive = false;
    std::vector<FRBLHintLine> Lines;
    bool bKeep = false;
    GM->CollectHandHints(Pawn(), Lines, bKeep);
    EXPECT_EQ(Describe(Lines),
              Describe(FRows{{3, "TAKE HIS GUN\nOR THROW HIM"}, {2, "PUNCH"}, {1, "PULL A GUN\nTO YOU"}, {4, "CUT!"}}));
}

// In play the HUD step hands the lines over every frame: the flat-screen row shows on the slate
// and after ACTION with the keys in words.
TEST_F(FGameModeHints, TheRowShowsInPlayWithTheFlatScreenKeys)
{
    OpenTestStage();
    ARBLPlayerPawn* Lead = Pawn();
    // The tick stays on in this test, since the labels are filled by running frames and not by a
    // direct call.
    Game().Step(2);
    ASSERT_EQ(GameMode()->Phase, ERBLPhase::Slate);
    EXPECT_EQ(Lead->HintLabels[0]->GetText(), "ACTION!");
    EXPECT_EQ(Lead->HintInputs[0]->GetText(), "LEFT CLICK");
    EXPECT_TRUE(Lead->HintLabels[0]->IsVisible());

    GameMode()->StartTake();
    Game().Step(2);
    ASSERT_EQ(GameMode()->Phase, ERBLPhase::Action);
    // The inputs come from the line kinds: 3 and 1 read as the right click, 2 as the left click
    // and 4 as the space bar.
    const std::vector<std::pair<std::string, std::string>> Row = {{"RIGHT CLICK", "TAKE HIS GUN\nOR THROW HIM"},
                                                                  {"LEFT CLICK", "PUNCH"},
                                                                  {"RIGHT CLICK", "PULL A GUN\nTO YOU"},
                                                                  {"SPACE", "CUT!"}};
    for (size_t Slot = 0; Slot < Row.size(); ++Slot)
    {
        EXPECT_EQ(Lead->HintInputs[Slot]->GetText(), Row[Slot].first) << Slot;
        EXPECT_EQ(Lead->HintLabels[Slot]->GetText(), Row[Slot].second) << Slot;
        EXPECT_TRUE(Lead->HintLabels[Slot]->IsVisible()) << Slot;
    }
    // Four lines fill slots 0 to 3, so the fifth label must stay hidden.
    EXPECT_FALSE(Lead->HintLabels[4]->IsVisible());
}
