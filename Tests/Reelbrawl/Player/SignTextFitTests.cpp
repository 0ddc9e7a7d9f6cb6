// Every sign's text stays inside its sign: the slate of each of the fifteen scenes (its line, its
// take line and its brief under them) and the edit's UNDO and RESET SCENE buttons.

#include "PawnTestFixture.h"

#include "Player/RBLPlayerPawn.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLSceneTable.h"

#include "Render/TextRenderComponent.h"

#include "World/StaticMeshComponent.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace
{
using FSignTextFit = FPawnTest;

// The words of a text, one space apart.
std::string Words(const std::string& Text)
{
    std::istringstream In(Text);
    std::string Out;
    for (std::string Word; In >> Word;)
    {
        Out += (Out.empty() ? "" : " ") + Word;
    }
    return Out;
}

// The slate's face (the clapperboard's board) in the slate's frame: 57 cm wide (its X), from 27 cm
// below its origin to 19.5 above.
constexpr double BoardHalfWidth = 28.5;
constexpr double BoardBottom = -27.0;

// A text centred across the board: its width fits, and its lines from Top down end above the
// board's lower edge.
void ExpectOnTheBoard(const UTextRenderComponent& Text, double Top, const std::string& What)
{
    const FVector Size = Text.GetTextLocalSize();
    EXPECT_LE(Size.Y / 2.0 + std::abs(Text.GetRelativeLocation().X), BoardHalfWidth) << What << ": too wide";
    EXPECT_GE(Top - Size.Z, BoardBottom) << What << ": below the board";
}
} // namespace

TEST_F(FSignTextFit, EveryScenesSlateFitsItsBoard)
{
    OpenTestStage();
    ARBLGameMode* GM = GameMode();
    ARBLPlayerPawn* P = Pawn();
    for (int32_t Scene = 0; Scene < RBLSceneCount; ++Scene)
    {
        GM->SceneIndex = Scene;
        P->SceneNumber = Scene + 1;
        const std::string Brief = GM->GetSlateText();
        ASSERT_NE(Brief.find(RBLGetSceneInfo(Scene).Brief), std::string::npos);
        for (const char* Line : {"ACTION?", "MOVING ON", "CUT!"})
        {
            P->ShowSlate(Line, 99, FColor(255, 176, 32, 255), true, Brief);
            const std::string What = std::string(RBLGetSceneInfo(Scene).Title) + " / " + Line;
            EXPECT_EQ(Words(P->ClapHint->GetText()), Words(Brief)) << What << ": every word is shown";
            ExpectOnTheBoard(*P->ClapHint, P->ClapHint->GetRelativeLocation().Z, What + " brief");
            const FVector LineSize = P->ClapLine->GetTextLocalSize();
            ExpectOnTheBoard(*P->ClapLine, P->ClapLine->GetRelativeLocation().Z + LineSize.Z / 2.0, What + " line");
            EXPECT_GE(P->ClapLine->GetRelativeLocation().Z - LineSize.Z / 2.0, P->ClapHint->GetRelativeLocation().Z)
                << What << ": the line overlaps the brief";
            const FVector TakeSize = P->ClapTake->GetTextLocalSize();
            EXPECT_LE(TakeSize.Y / 2.0, BoardHalfWidth) << What << ": the take line";
        }
    }
}

// The edit's two buttons: each label inside its plate, clear of the icon at the plate's left end.
TEST_F(FSignTextFit, TheEditButtonsLabelsFitTheirPlates)
{
    OpenTestStage();
    ARBLPlayerPawn* P = Pawn();
    const double PlateWidths[2] = {31.0, 51.0};
    for (int32_t Index = 0; Index < 2; ++Index)
    {
        const UTextRenderComponent* Label = P->EditButtons[Index];
        const auto* Plate = dynamic_cast<const UStaticMeshComponent*>(Label->GetChildComponent(0));
        ASSERT_NE(Plate, nullptr);
        const FVector Size = Label->GetTextLocalSize();
        // The label is centred on the text's origin along its Y; the plate is centred 3.2 cm to the
        // left of the viewer (the text's +Y), its icon centred 7.2 cm in from that end.
        const double PlateCentre = Plate->GetRelativeLocation().Y;
        const double PlateLeft = PlateCentre + PlateWidths[Index] / 2.0;
        const double PlateRight = PlateCentre - PlateWidths[Index] / 2.0;
        EXPECT_LE(Size.Y / 2.0, PlateLeft - 7.2) << Label->GetText() << ": over the icon";
        EXPECT_GE(-Size.Y / 2.0, PlateRight) << Label->GetText() << ": past the plate's end";
        EXPECT_LE(Size.Z, 9.5) << Label->GetText();
    }
}
