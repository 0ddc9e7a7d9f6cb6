// The pages of the main-menu level as they stand in front of the mark, sign by sign: id, label,
// place (along the page's right axis and up from its centre 150 cm ahead), size, text size and
// whether it takes presses. The backdrop's pieces are left out.
#include "MenuTestFixture.h"

#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLSceneTable.h"

#include "Runs/RBLMenuPage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct FPageSign
{
    // 0 for titles and lines of text. A nonzero id does not mean the sign can be pressed: CONTINUE
    // RUN (701) and the studio's 740 to 748 are expected disabled.
    int32_t Id;
    const char* Label; // null: not compared
    double Right;      // cm along the page's right axis from its centre
    double Up;         // cm above its centre
    float Width;
    float Height;
    float TextSize;
    bool bEnabled;
};

// The signs are listed in the order of the game mode's button list, because they are compared
// index by index. On the main page NEW RUN therefore comes before the two text lines that stand
// above it.
struct FPageLayoutCase
{
    ERBLMenuPage Page;
    std::vector<FPageSign> Signs;
};

// Runs with the scene select switch on, which gives the main page its DEBUG SCENES button (42).
// Without the switch that page has one sign fewer and the count check would fail.
class FMenuPageLayout : public FMenuTest
{
protected:
    // The fixture appends this to its own command line after a space, so it needs no leading
    // blank.
    std::string GetSwitches() const override { return "-RBLEnableSceneSelect"; }
};

// The story scenes in two columns of eight rows 19 cm apart, BACK below the right one.
FPageLayoutCase SelectScenePage()
{
    // The title goes first because it is the first sign in the list; the scenes and BACK follow in
    // order.
    FPageLayoutCase Case{ERBLMenuPage::SelectScene, {{0, "SELECT SCENE", 0, 207, 150.f, 26.f, 15.f, false}}};
    for (int32_t Index = 0; Index < 15; ++Index)
    {
        // The remainder starts the right column at the top again. Index 7 (id 52) ends the left
        // column at 176 - 7 * 19 = 43, index 8 (id 53) is back at 176 on the right, and index 14
        // (id 59) ends at 62. Labels are null, so the scene titles are not checked here.
        Case.Signs.push_back(
            {45 + Index, nullptr, Index <= 7 ? -56.0 : 56.0, 176.0 - (Index % 8) * 19.0, 104.f, 15.f, 5.85f, true});
    }
    // 24 is the ninth row, 176 - 8 * 19. It lies below the left column's last scene as well, and
    // the right column, one scene shorter, keeps an empty row at 43.
    Case.Signs.push_back({7, "BACK", 56, 24, 104.f, 15.f, 6.5f, true});
    return Case;
}

TEST_F(FMenuPageLayout, EveryPageStandsAsLaidOut)
{
    // The texts and enabled flags describe a player with no cleared run and no production points:
    // run 1 is next, CONTINUE RUN is off and no studio upgrade can be bought. Row spacing differs
    // by page: 19 cm for the options, 21.85 for the heat signs (157 to 135.15) and 18.62 for the
    // studio (157 to 138.38).
    const FPageLayoutCase Cases[] = {
        SelectScenePage(),
        {ERBLMenuPage::Main,
         {{0, "REELBRAWL", 0, 213, 176.f, 26.f, 15.f, false},
          {700, "NEW RUN  (No. 1)", -56, 176, 104.f, 15.f, 6.5f, true},
          {0, "RUN 1 IS NEXT  -  EVERY RUN YOU CLEAR MAKES THE NEXT ONE HARDER", 0, 194.4, 176.f, 6.4f, 4.6f, false},
          {0, "Highest run cleared: 0", 0, 187.4, 176.f, 7.4f, 3.4f, false},
          {701, "CONTINUE RUN", -56, 157, 104.f, 15.f, 6.5f, false},
          {702, "SEEDED RUN", -56, 138, 104.f, 15.f, 6.5f, true},
          {703, "HEAT RUN", -56, 119, 104.f, 15.f, 6.5f, true},
          {704, "STUDIO", 56, 176, 104.f, 15.f, 6.5f, true},
          {5, "OPTIONS", 56, 157, 104.f, 15.f, 6.5f, true},
          {6, "EXIT GAME", 56, 138, 104.f, 15.f, 6.5f, true},
          {0, "0 production points", 56, 119, 104.f, 13.f, 3.3f, false},
          // Right 62: right 81 is the AI cinema's row.
          {42, "DEBUG SCENES", 56, 62, 104.f, 15.f, 6.5f, true}}},
        {ERBLMenuPage::Options,
         {{0, "OPTIONS", 0, 207, 150.f, 26.f, 15.f, false},
          {11, nullptr, -56, 176, 104.f, 15.f, 6.5f, true},
          {12, nullptr, -56, 157, 104.f, 15.f, 6.5f, true},
          {13, nullptr, -56, 138, 104.f, 15.f, 6.5f, true},
          {14, nullptr, -56, 119, 104.f, 15.f, 6.5f, true},
          {15, nullptr, -56, 100, 104.f, 15.f, 6.5f, true},
          {16, nullptr, -56, 81, 104.f, 15.f, 6.5f, true},
          {600, nullptr, -56, 62, 104.f, 15.f, 5.525f, true},
          {17, nullptr, -56, 43, 104.f, 15.f, 6.5f, true},
          {0, "PRACTICE", 56, 176, 104.f, 15.f, 6.5f, false},
          {2, "SHOOTING RANGE", 56, 157, 104.f, 15.f, 6.5f, true},
          {3, "DOJO", 56, 138, 104.f, 15.f, 6.5f, true},
          {4, "BATTING CAGE", 56, 119, 104.f, 15.f, 6.5f, true},
          {510, "UNARMED ARENA", 56, 100, 104.f, 15.f, 6.5f, true},
          {511, "SWORD ARENA", 56, 81, 104.f, 15.f, 6.5f, true},
          {900, "AI CINEMA", 56, 62, 104.f, 15.f, 6.5f, true},
          {7, "BACK", 56, 43, 104.f, 15.f, 6.5f, true}}},
        {ERBLMenuPage::SeededRun,
         {{0, "SEEDED RUN", 0, 207, 150.f, 26.f, 15.f, false},
          {0, "SEED  ------", 0, 176, 130.f, 15.f, 6.5f, false},
          {760, "0", -54, 157, 24.f, 15.f, 6.5f, true},
          {761, "1", -27, 157, 24.f, 15.f, 6.5f, true},
          {762, "2", 0, 157, 24.f, 15.f, 6.5f, true},
          {763, "3", 27, 157, 24.f, 15.f, 6.5f, true},
          {764, "4", 54, 157, 24.f, 15.f, 6.5f, true},
          {765, "5", -54, 138, 24.f, 15.f, 6.5f, true},
          {766, "6", -27, 138, 24.f, 15.f, 6.5f, true},
          {767, "7", 0, 138, 24.f, 15.f, 6.5f, true},
          {768, "8", 27, 138, 24.f, 15.f, 6.5f, true},
          {769, "9", 54, 138, 24.f, 15.f, 6.5f, true},
          {771, "START RUN", -50, 119, 46.f, 15.f, 5.5f, true},
          {770, "CLEAR", 0, 119, 46.f, 15.f, 5.5f, true},
          {7, "BACK", 50, 119, 46.f, 15.f, 5.5f, true},
          {0, nullptr, 0, 98.1, 146.f, 13.f, 3.7f, false}}},
        {ERBLMenuPage::Heat,
         {{0, "PRODUCTION HEAT", 0, 207, 150.f, 26.f, 15.f, false},
          {0, nullptr, 0, 176, 150.f, 12.f, 3.7f, false},
          {730, nullptr, -58, 157, 110.f, 18.f, 3.8f, true},
          {731, nullptr, 58, 157, 110.f, 18.f, 3.8f, true},
          {732, nullptr, -58, 135.15, 110.f, 18.f, 3.8f, true},
          {733, nullptr, 58, 135.15, 110.f, 18.f, 3.8f, true},
          {734, nullptr, -58, 113.3, 110.f, 18.f, 3.8f, true},
          {735, nullptr, 58, 113.3, 110.f, 18.f, 3.8f, true},
          {739, "START RUN (no heat)", -42, 86.7, 80.f, 15.f, 5.5f, true},
          {7, "BACK", 42, 86.7, 80.f, 15.f, 6.5f, true}}},
        {ERBLMenuPage::Studio,
         {{0, "THE STUDIO", 0, 207, 150.f, 26.f, 15.f, false},
          {0, "0 PRODUCTION POINTS     runs 0   completed 0   highest run cleared 0   best score 0", 0, 176, 190.f,
           12.f, 3.9f, false},
          {740, nullptr, -62, 157, 118.f, 17.f, 3.6f, false},
          {741, nullptr, 62, 157, 118.f, 17.f, 3.6f, false},
          {742, nullptr, -62, 138.38, 118.f, 17.f, 3.6f, false},
          {743, nullptr, 62, 138.38, 118.f, 17.f, 3.6f, false},
          {744, nullptr, -62, 119.76, 118.f, 17.f, 3.6f, false},
          {745, nullptr, 62, 119.76, 118.f, 17.f, 3.6f, false},
          {746, nullptr, -62, 101.14, 118.f, 17.f, 3.6f, false},
          {747, nullptr, 62, 101.14, 118.f, 17.f, 3.6f, false},
          {748, nullptr, -62, 82.52, 118.f, 17.f, 3.6f, false},
          {7, "BACK", 62, 82.52, 118.f, 17.f, 6.5f, true},
          {0, nullptr, 0, 62, 190.f, 10.f, 3.3f, false}}},
    };
    OpenMainMenu();
    ARBLGameMode* Mode = GameMode();
    // The expected places are built from the start mark's own axes, so the table holds if the mark
    // is moved or turned. With a mark at the origin facing +X, NEW RUN (-56, 176) is expected at
    // (150, -56, 176).
    const FVector O = Mode->StartMark.GetLocation();
    const FVector F = Mode->StartMark.GetRotation().GetForwardVector();
    const FVector R = Mode->StartMark.GetRotation().GetRightVector();
    const FVector C = O + F * 150.0;
    for (const FPageLayoutCase& Case : Cases)
    {
        SCOPED_TRACE(static_cast<int32_t>(Case.Page));
        // The page number has to be set before the build, which lays out whichever page it names.
        // Setting it directly reaches each page without pressing through the others.
        Mode->MenuPage = static_cast<int32_t>(Case.Page);
        Mode->BuildMainMenu();
        std::vector<const ARBLButton*> Signs;
        for (const ARBLButton* Button : LiveButtons())
        {
            // Drops a sign only when it has no id, no label and takes no presses, which is how
            // backdrop pieces look. A blank sign that was enabled by mistake would stay in the
            // list and break the count.
            if (Button->Id != 0 || Button->bEnabled || !Button->Label.empty())
            {
                Signs.push_back(Button);
            }
        }
        // Fatal, since the loop indexes both lists. One extra or missing sign ends the test here,
        // and the pages after it are not checked.
        ASSERT_EQ(Signs.size(), Case.Signs.size());
        for (size_t I = 0; I < Signs.size(); ++I)
        {
            const FPageSign& Expected = Case.Signs[I];
            // Names the actual sign in a failure message, which matters most where the table
            // leaves the label out.
            SCOPED_TRACE(Signs[I]->Label);
            EXPECT_EQ(Signs[I]->Id, Expected.Id);
            if (Expected.Label)
            {
                EXPECT_EQ(Signs[I]->Label, Expected.Label);
            }
            // Up is added along world Z and not along an axis of the mark.
            const FVector At = C + R * Expected.Right + FVector(0.0, 0.0, Expected.Up);
            // The distance covers all three axes, so a sign at the wrong depth fails too.
            EXPECT_LT(FVector::Dist(Signs[I]->GetActorLocation(), At), 0.01);
            EXPECT_FLOAT_EQ(Signs[I]->Width, Expected.Width);
            EXPECT_FLOAT_EQ(Signs[I]->Height, Expected.Height);
            EXPECT_FLOAT_EQ(Signs[I]->TextSize, Expected.TextSize);
            EXPECT_EQ(Signs[I]->bEnabled, Expected.bEnabled);
        }
    }
}
} // namespace

namespace
{
struct FStoryWrapCase
{
    const char* Map;
    std::vector<FPageSign> Signs; // Right and Up are not compared: the menu follows the head
};

// The wrap menu of a story scene: POST PRODUCTION, NEXT SCENE with the next scene's title (not
// after the last scene), RETAKE SCENE and MAIN MENU.
TEST_F(FMenuTest, TheStoryWrapMenuOffersTheNextSceneUntilTheLast)
{
    // The second case is the last story scene: it has no NEXT SCENE row, and the other three signs
    // keep their sizes.
    const FStoryWrapCase Cases[] = {
        {"/Game/RBL/Maps/L_AlleyAmbush",
         {{18, "POST PRODUCTION", 0, 0, 86.f, 17.f, 7.f, true},
          {43, nullptr, 0, 0, 86.f, 14.f, 5.f, true},
          {19, "RETAKE SCENE", 0, 0, 86.f, 14.f, 5.5f, true},
          {8, "MAIN MENU", 0, 0, 86.f, 14.f, 5.5f, true}}},
        {"/Game/RBL/Maps/L_Scene15_SwordCircle",
         {{18, "POST PRODUCTION", 0, 0, 86.f, 17.f, 7.f, true},
          {19, "RETAKE SCENE", 0, 0, 86.f, 14.f, 5.5f, true},
          {8, "MAIN MENU", 0, 0, 86.f, 14.f, 5.5f, true}}},
    };
    for (const FStoryWrapCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Map);
        ASSERT_TRUE(Game().OpenMap(Case.Map)) << Game().GetLastError();
        Game().Step(1);
        // Fetched again for each case, because opening a map brings a new world with its own game
        // mode.
        ARBLGameMode* Mode = GameMode();
        ASSERT_NE(Mode, nullptr);
        // Called directly, so no take has to be played first.
        Mode->ShowWrapMenu();
        const std::vector<ARBLButton*> Signs = LiveButtons();
        // No backdrop filter is applied here: every live sign counts, so a wrap menu with any
        // extra piece would fail.
        ASSERT_EQ(Signs.size(), Case.Signs.size());
        for (size_t I = 0; I < Signs.size(); ++I)
        {
            const FPageSign& Expected = Case.Signs[I];
            EXPECT_EQ(Signs[I]->Id, Expected.Id);
            // A null label means something else here than in the page table: the text is still
            // compared, but built from the title of the scene after the current one. The last
            // scene's rows have no null label, so no title past the end is looked up.
            EXPECT_EQ(Signs[I]->Label,
                      Expected.Label ? std::string(Expected.Label)
                                     : "NEXT SCENE:  " + std::string(RBLGetSceneInfo(Mode->SceneIndex + 1).Title));
            EXPECT_FLOAT_EQ(Signs[I]->Width, Expected.Width);
            EXPECT_FLOAT_EQ(Signs[I]->Height, Expected.Height);
            EXPECT_FLOAT_EQ(Signs[I]->TextSize, Expected.TextSize);
            EXPECT_EQ(Signs[I]->bEnabled, Expected.bEnabled);
        }
        // The panel moves with the player's head, which is why no positions are checked above.
        EXPECT_TRUE(Mode->bMenuFollowsHead);
    }
}
} // namespace
