/*
 * Checks how a level's kind is chosen from its map name and option string, first as a plain
 * function and then through the game mode of an opened map. The table fixes the precedence: the
 * CombatPractice option beats the name, and among names the main menu comes before the dojo, the
 * range and the cage. A name that matches none of them is a scene.
 */
#include "SceneFlowFixture.h"

#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLLevelKind.h"

#include <gtest/gtest.h>

namespace
{
struct FKindCase
{
    const char* MapName;
    const char* Options;
    ERBLLevelKind Expected;
};

TEST(LevelKind, FromMapNameAndOptions)
{
    // Names match anywhere and without regard to case, so l_mainmenu_v2 is still the menu. The
    // option must match as a whole word: CombatPracticeX does not count, while a missing value or
    // question mark does no harm.
    const FKindCase Cases[] = {
        {"L_MainMenu", "", ERBLLevelKind::MainMenu},
        {"L_MAINMENU", "", ERBLLevelKind::MainMenu},
        {"l_mainmenu_v2", "", ERBLLevelKind::MainMenu},
        {"L_Dojo", "", ERBLLevelKind::Dojo},
        {"L_ShootingRange", "", ERBLLevelKind::ShootingRange},
        {"L_BattingCage", "", ERBLLevelKind::BattingCage},
        // The earlier name in the order wins.
        {"L_BattingCage_Dojo", "", ERBLLevelKind::Dojo},
        {"L_Dojo_MainMenu", "", ERBLLevelKind::MainMenu},
        {"L_ShootingRange_BattingCage", "", ERBLLevelKind::ShootingRange},
        {"L_AlleyAmbush", "", ERBLLevelKind::Scene},
        {"L_Scene10_Window", "", ERBLLevelKind::Scene},
        {"L_TestStage", "", ERBLLevelKind::Scene},
        {"", "", ERBLLevelKind::Scene},
        // "CombatPractice" makes any level a Dojo.
        {"L_Scene14_EmptyHands", "?CombatPractice=1", ERBLLevelKind::Dojo},
        {"L_Scene15_SwordCircle", "?MartialTraining=1?CombatPractice", ERBLLevelKind::Dojo},
        {"L_MainMenu", "?combatpractice=1", ERBLLevelKind::Dojo},
        {"L_BattingCage", "CombatPractice=1", ERBLLevelKind::Dojo},
        {"L_Scene14_EmptyHands", "?MartialTraining=1", ERBLLevelKind::Scene},
        {"L_Scene14_EmptyHands", "?CombatPracticeX=1", ERBLLevelKind::Scene},
    };
    for (const FKindCase& Case : Cases)
    {
        EXPECT_EQ(RBLLevelKindFromMap(Case.MapName, Case.Options), Case.Expected)
            << Case.MapName << " " << Case.Options;
    }
}

using FLevelKindInGame = FSceneFlowTest;

TEST_F(FLevelKindInGame, SceneStartReadsTheMapNameAndOptions)
{
    // A player start is all this map needs, so only its name and options can decide the kind.
    const char* Json = R"({ "version": 1, "gameMode": "RBLGameMode", "actors": [
        { "class": "PlayerStart", "name": "Start", "location": [0, 0, 100] } ] })";

    ASSERT_TRUE(Game().OpenMapJson(Json, "/Game/Test/L_BattingCage_Test")) << Game().GetLastError();
    Game().Step(1);
    ASSERT_NE(GameMode(), nullptr);
    EXPECT_EQ(GameMode()->LevelKind, ERBLLevelKind::BattingCage);

    // The game mode is fetched again after each opening, so the kind read belongs to the new map.
    ASSERT_TRUE(Game().OpenMapJson(Json, "/Game/Test/L_Alley", "CombatPractice=1")) << Game().GetLastError();
    Game().Step(1);
    ASSERT_NE(GameMode(), nullptr);
    EXPECT_EQ(GameMode()->LevelKind, ERBLLevelKind::Dojo);

    OpenTestStage();
    Game().Step(1);
    EXPECT_EQ(GameMode()->LevelKind, ERBLLevelKind::Scene);
}
} // namespace
