// A wrap menu hides what stands in its way: a scene piece within 68 cm of the panel, or within
// 40.8 cm of the point halfway between the head and the panel, until the menu goes.
#include "MenuTestFixture.h"

#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLSceneActor.h"

#include "Player/RBLPlayerPawn.h"

#include <gtest/gtest.h>

namespace
{
struct FInTheWayCase
{
    const char* Name;
    bool bFromHalfway; // measured from the halfway point toward the head, else up from the panel
    double Distance;   // cm
    bool bHidden;
};

TEST_F(FMenuTest, AWrapMenuHidesWhatStandsInItsWay)
{
    ASSERT_TRUE(Game().OpenMap("/Game/RBL/Maps/L_TestStage")) << Game().GetLastError();
    Game().Step(1);
    ARBLGameMode* Mode = GameMode();
    ARBLPlayerPawn* Lead = Pawn();
    // A piece shrunk to a point: its bounds are the point's own.
    ARBLSceneActor* Piece = nullptr;
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : Mode->SceneActors)
    {
        if (ARBLSceneActor* Actor = Weak.Get(); Actor && !Piece)
        {
            Actor->SetActorScale3D(FVector(0.001, 0.001, 0.001));
            Piece = Actor->GetComponentsBoundingBox(true).GetExtent().Size() < 0.5 ? Actor : nullptr;
        }
    }
    ASSERT_NE(Piece, nullptr) << "no scene piece shrinks to a point";
    Mode->Phase = ERBLPhase::Wrapped;
    Mode->bWrapMenuShown = true;
    Mode->ShowWrapMenu();
    const FVector Head = Lead->GetHeadLocation();
    const FVector Panel = Mode->MenuPanelLocation;
    const FVector Halfway = (Head + Panel) * 0.5;
    const FVector ToHead = (Head - Panel).GetSafeNormal();
    ASSERT_GT(FVector::Dist(Panel, Halfway), 30.0);

    const FInTheWayCase Cases[] = {
        {"67 cm above the panel", false, 67.0, true},
        {"69 cm above the panel", false, 69.0, false},
        {"40 cm past halfway", true, 40.0, true},
        {"41.6 cm past halfway", true, 41.6, false},
    };
    for (const FInTheWayCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        Piece->SetActorHiddenInGame(false);
        const FVector At = Case.bFromHalfway ? Halfway + ToHead * Case.Distance : Panel + FVector(0, 0, Case.Distance);
        const FVector Center = Piece->GetComponentsBoundingBox(true).GetCenter();
        Piece->SetActorLocation(Piece->GetActorLocation() + (At - Center));
        ASSERT_LT(FVector::Dist(Piece->GetComponentsBoundingBox(true).GetCenter(), At), 0.5);
        Mode->KeepMenuInView(Lead, 0.f);
        EXPECT_EQ(Piece->IsHidden(), Case.bHidden);
    }
    // Cleared, the menu shows what it hid.
    Piece->SetActorHiddenInGame(false);
    Piece->SetActorLocation(Piece->GetActorLocation() + (Panel - Piece->GetComponentsBoundingBox(true).GetCenter()));
    Mode->KeepMenuInView(Lead, 0.f);
    ASSERT_TRUE(Piece->IsHidden());
    Mode->ClearButtons();
    EXPECT_FALSE(Piece->IsHidden());
    EXPECT_TRUE(Mode->MenuHiddenActors.empty());
}
} // namespace
