/*
 * Checks the base class of scene pieces through two small subclasses, since the base itself cannot
 * be spawned. A piece is shown, collides, ticks and carries a coloured overlay according to a few
 * flags: in play, cut, edit view and highlight. It also keeps two transforms, the start it was
 * placed at and the home it returns to, and counts as moved when they differ enough. Some tests
 * set fields directly, which changes nothing visible until a method such as SetSceneActive,
 * SetEditView or RefreshOverlay applies them.
 */
#include "SceneFlowFixture.h"

#include "SceneFlow/RBLSceneActor.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "World/AssetRegistry.h"
#include "World/BasicShapes.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"

#include <gtest/gtest.h>

#include <cmath>

// A scene piece with two cubes, one left out of the edit bounds, and an optional own tint.
class ATestSceneActor : public ARBLSceneActor
{
public:
    using Super = ARBLSceneActor;

    ATestSceneActor()
    {
        Body = CreateDefaultSubobject<UStaticMeshComponent>("Body");
        // Both parts must be able to tick, or the tests that enable their ticks and take the piece
        // out of play would have nothing to pause.
        Body->PrimaryComponentTick.bCanEverTick = true;
        SetRootComponent(Body);
        Marker = CreateDefaultSubobject<UStaticMeshComponent>("Marker");
        Marker->PrimaryComponentTick.bCanEverTick = true;
        Marker->SetupAttachment(Body);
        // Far above the body, so the edit bounds would reach beyond 500 cm in height if the marker
        // were counted by mistake.
        Marker->SetRelativeLocation(FVector(0.0, 0.0, 500.0));
        // The tag keeps the part out of the edit bounds and also out of the overlay.
        Marker->ComponentTags.push_back("NoEditBounds");
        UStaticMesh* Cube = FAssetRegistry::Find<UStaticMesh>(FBasicShapes::CubePath);
        Body->SetStaticMesh(Cube);
        Marker->SetStaticMesh(Cube);
    }
    // The result says whether the piece brings its own colour. That colour gives way to the cut
    // and highlight colours, as the table in CutStateEditViewAndOverlay shows.
    bool GetOverlayTint(FLinearColor& OutColor) override
    {
        if (!bOwnTint)
        {
            return Super::GetOverlayTint(OutColor);
        }
        OutColor = FLinearColor(0.1f, 1.f, 0.9f, 1.f);
        return true;
    }
    UMaterialInstanceDynamic* GetOverlayInstance() const { return OverlayMID; }

    UStaticMeshComponent* Body = nullptr;
    UStaticMeshComponent* Marker = nullptr;
    bool bOwnTint = false;
};

// A piece without any primitive.
class ABareSceneActor : public ARBLSceneActor
{
public:
    using Super = ARBLSceneActor;
    ABareSceneActor() { SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root")); }
};

namespace
{
using FSceneActor = FSceneFlowTest;

ATestSceneActor* SpawnPiece(UWorld* World, const FVector& At = FVector(100.0, 200.0, 50.0))
{
    return World->SpawnActor<ATestSceneActor>(At, FRotator(0.0, 30.0, 0.0));
}

// The table comes down to two rules. A piece is visible when it is in play and either active or in
// the edit view. It collides when it is in play and active, so an inactive piece in the edit view
// can be seen but does not block.
TEST_F(FSceneActor, VisibilityAndCollisionFollowPlayEditViewAndActivity)
{
    OpenTestStage();
    ATestSceneActor* Piece = SpawnPiece(GetWorld());
    ASSERT_NE(Piece, nullptr);
    struct FCase
    {
        bool bInPlay;
        bool bEditView;
        bool bActive;
        bool bHidden;
        bool bCollision;
    };
    const FCase Cases[] = {
        {false, false, false, true, false}, {false, false, true, true, false}, {false, true, false, true, false},
        {false, true, true, true, false},   {true, false, true, false, true},  {true, false, false, true, false},
        {true, true, true, false, true},    {true, true, false, false, false},
    };
    for (const FCase& Case : Cases)
    {
        Piece->bInPlay = Case.bInPlay;
        Piece->bEditView = Case.bEditView;
        // The two flags above are plain fields. This call comes last because it works out
        // visibility and collision from all three values.
        Piece->SetSceneActive(Case.bActive);
        EXPECT_EQ(Piece->IsHidden(), Case.bHidden) << Case.bInPlay << Case.bEditView << Case.bActive;
        EXPECT_EQ(Piece->GetActorEnableCollision(), Case.bCollision) << Case.bInPlay << Case.bEditView << Case.bActive;
    }
}

TEST_F(FSceneActor, CutStateEditViewAndOverlay)
{
    OpenTestStage();
    ATestSceneActor* Piece = SpawnPiece(GetWorld());
    // Without bCuttable or bMovable the piece would get no overlay at all, and the edit view cases
    // would fail.
    Piece->bCuttable = true;
    ASSERT_NE(Piece->GetOverlayInstance(), nullptr) << "the overlay material exists";

    struct FCase
    {
        const char* Name;
        bool bCut;
        bool bEditView;
        bool bHighlight;
        bool bOwnTint;
        bool bHidden;
        bool bCollision;
        bool bOverlay;
        FLinearColor Color;
        float Opacity;
    };
    const FLinearColor None(0.f, 0.f, 0.f, 0.f);
    // The colour is chosen in a fixed order: highlight first, with its own shade for a cut piece,
    // then cut, then the piece's own tint, then the default. Opacity follows the same choice, from
    // 0.22 for the default to 0.7 for a highlight. Outside the edit view there is no overlay.
    const FCase Cases[] = {
        {"InPlay", false, false, false, false, false, true, false, None, 0.f},
        {"Cut", true, false, false, false, true, false, false, None, 0.f},
        {"CutInEditView", true, true, false, false, false, false, true, FLinearColor(1.f, 0.05f, 0.05f), 0.55f},
        {"EditView", false, true, false, false, false, true, true, FLinearColor(1.f, 0.62f, 0.05f), 0.22f},
        {"OwnTint", false, true, false, true, false, true, true, FLinearColor(0.1f, 1.f, 0.9f), 0.34f},
        {"OwnTintButCut", true, true, false, true, false, false, true, FLinearColor(1.f, 0.05f, 0.05f), 0.55f},
        {"Highlighted", false, true, true, true, false, true, true, FLinearColor(1.f, 0.95f, 0.6f), 0.7f},
        {"HighlightedCut", true, true, true, false, false, false, true, FLinearColor(1.f, 0.3f, 0.3f), 0.7f},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        Piece->bOwnTint = Case.bOwnTint;
        // The edit view has to be set before the highlight, because SetEditView clears the
        // highlight and the last two cases would lose theirs.
        Piece->SetEditView(Case.bEditView);
        Piece->SetCut(Case.bCut);
        Piece->SetGrabHighlight(Case.bHighlight);
        EXPECT_EQ(Piece->IsHidden(), Case.bHidden);
        EXPECT_EQ(Piece->GetActorEnableCollision(), Case.bCollision);
        UMaterialInterface* Overlay = Piece->Body->GetOverlayMaterial();
        EXPECT_EQ(Overlay != nullptr, Case.bOverlay);
        EXPECT_EQ(Piece->Marker->GetOverlayMaterial(), nullptr) << "NoEditBounds parts keep no overlay";
        if (Case.bOverlay && Overlay)
        {
            const FLinearColor Color = Piece->GetOverlayInstance()->GetVectorParameterValue("Color");
            EXPECT_NEAR(Color.R, Case.Color.R, 1e-6f);
            EXPECT_NEAR(Color.G, Case.Color.G, 1e-6f);
            EXPECT_NEAR(Color.B, Case.Color.B, 1e-6f);
            // The strength of the overlay is in the Opacity parameter, so the colour's alpha stays
            // 1 in every case.
            EXPECT_NEAR(Color.A, 1.f, 1e-6f);
            EXPECT_NEAR(Piece->GetOverlayInstance()->GetScalarParameterValue("Opacity"), Case.Opacity, 1e-6f);
        }
    }

    // SetEditView always clears the highlight; turning the view off clears the overlay.
    Piece->SetGrabHighlight(true);
    Piece->SetEditView(true);
    EXPECT_FALSE(Piece->bGrabHighlight);
    Piece->SetEditView(false);
    EXPECT_EQ(Piece->Body->GetOverlayMaterial(), nullptr);
}

TEST_F(FSceneActor, PiecesNeitherCuttableNorMovableShowNoOverlay)
{
    OpenTestStage();
    ATestSceneActor* Piece = SpawnPiece(GetWorld());
    Piece->SetEditView(true);
    EXPECT_EQ(Piece->Body->GetOverlayMaterial(), nullptr);
    Piece->bMovable = true;
    // Setting bMovable changes only the field. The overlay is worked out again here.
    Piece->RefreshOverlay();
    EXPECT_NE(Piece->Body->GetOverlayMaterial(), nullptr);
}

TEST_F(FSceneActor, BeginPlayTakesPlacementCutStateAndTime)
{
    OpenTestStage();
    Game().Step(1);
    const FTransform At(FRotator(0.0, 45.0, 0.0), FVector(300.0, -40.0, 20.0));
    // Deferred spawning leaves a gap before BeginPlay in which bStartsCut can be set. A plain
    // spawn would read the default before the test could change it.
    ATestSceneActor* Piece = GetWorld()->SpawnActorDeferred<ATestSceneActor>(StaticClass<ATestSceneActor>(), At);
    ASSERT_NE(Piece, nullptr);
    Piece->bStartsCut = true;
    Piece->FinishSpawning(At);
    EXPECT_TRUE(Piece->StartTransform.Equals(At));
    EXPECT_TRUE(Piece->HomeTransform.Equals(At));
    EXPECT_TRUE(Piece->bCut);
    EXPECT_FALSE(Piece->bMoved);
    EXPECT_TRUE(Piece->IsHidden());
    EXPECT_FALSE(Piece->GetActorEnableCollision());
    EXPECT_FLOAT_EQ(Piece->CustomTimeDilation, Time()->TimeScale) << "registered with the time subsystem";
    bool bRegistered = false;
    // The matching time scale alone could be a coincidence of equal defaults, so the list of
    // registered actors is searched as well.
    for (const auto& Entry : Time()->Actors)
    {
        bRegistered |= Entry.Get() == Piece;
    }
    EXPECT_TRUE(bRegistered);

    // ResetToHome brings it back and applies the cut state.
    Piece->SetActorLocation(FVector(0.0, 0.0, 999.0));
    // The piece was hidden by its start state. With the cut lifted, ResetToHome has to bring it
    // back both in place and in sight.
    Piece->SetCut(false);
    Piece->ResetToHome();
    EXPECT_TRUE(Piece->GetActorTransform().Equals(At));
    EXPECT_FALSE(Piece->IsHidden());
}

// A piece counts as moved when it is more than 10 cm from its start or turned by more than 5
// degrees; scale does not matter. The offset (6, 8, 0) is exactly 10 cm long, so it does not count
// although two axes changed.
TEST_F(FSceneActor, MovedRule)
{
    const FTransform Start(FRotator(0.0, 10.0, 0.0), FVector(100.0, 0.0, 0.0));
    struct FCase
    {
        FVector Offset;
        double Yaw;
        FVector Scale;
        bool bMoved;
    };
    const FCase Cases[] = {
        {FVector(10.0, 0.0, 0.0), 0.0, FVector(1.0), false},
        {FVector(10.01, 0.0, 0.0), 0.0, FVector(1.0), true},
        {FVector(6.0, 8.0, 0.0), 0.0, FVector(1.0), false},
        {FVector(0.0, 0.0, -10.5), 0.0, FVector(1.0), true},
        {FVector(0.0), 4.9, FVector(1.0), false},
        {FVector(0.0), 5.1, FVector(1.0), true},
        {FVector(0.0), -5.1, FVector(1.0), true},
        {FVector(0.0), 360.0, FVector(1.0), false},
        {FVector(0.0), 0.0, FVector(3.0), false},
    };
    for (const FCase& Case : Cases)
    {
        // The yaw is added to the start's 10 degrees, so the 360 case compares 370 with 10. These
        // are the same heading, and the rule must not see a full turn as a move.
        const FTransform Home(FRotator(0.0, 10.0 + Case.Yaw, 0.0), Start.GetLocation() + Case.Offset, Case.Scale);
        EXPECT_EQ(ARBLSceneActor::IsMovedFrom(Home, Start), Case.bMoved)
            << Case.Offset.X << "," << Case.Offset.Y << "," << Case.Offset.Z << " yaw " << Case.Yaw;
    }
}

TEST_F(FSceneActor, NewHomeTeleportsAndRevertClearsMoved)
{
    OpenTestStage();
    ATestSceneActor* Piece = SpawnPiece(GetWorld());
    const FTransform Start = Piece->StartTransform;
    const FTransform NewHome(FRotator(0.0, 30.0, 0.0), Start.GetLocation() + FVector(50.0, 0.0, 0.0));
    // The new home is 50 cm from the start, beyond the 10 cm limit. StartTransform stays as it
    // was, which is what lets RevertToStart undo the move.
    Piece->SetHomeTransform(NewHome);
    EXPECT_TRUE(Piece->bMoved);
    EXPECT_TRUE(Piece->GetActorTransform().Equals(NewHome));
    Piece->RevertToStart();
    EXPECT_FALSE(Piece->bMoved);
    EXPECT_TRUE(Piece->HomeTransform.Equals(Start));
    EXPECT_TRUE(Piece->GetActorTransform().Equals(Start));
}

TEST_F(FSceneActor, EditBounds)
{
    OpenTestStage();
    ATestSceneActor* Piece = SpawnPiece(GetWorld(), FVector(100.0, 200.0, 50.0));
    const FBox Box = Piece->GetEditBounds();
    ASSERT_TRUE(Box.IsValid());
    // The body only: the marker 500 cm above is tagged "NoEditBounds".
    EXPECT_LT(Box.Max.Z, 150.0);
    // The cube is 100 cm high and centred at a height of 50, so its top is at 100. The yaw of 30
    // degrees widens the box sideways but leaves its centre in place.
    EXPECT_GT(Box.Max.Z, 99.0);
    EXPECT_NEAR(Box.GetCenter().X, 100.0, 1e-6);
    EXPECT_NEAR(Box.GetCenter().Y, 200.0, 1e-6);

    // Nothing contributing: a 100 cm cube round the actor's location.
    Piece->Body->ComponentTags.push_back("NoEditBounds");
    // With both parts tagged, the fallback reaches 50 cm each way from (100, 200, 50) along the
    // world axes, so the piece's yaw has no effect on it.
    const FBox Cube = Piece->GetEditBounds();
    EXPECT_TRUE(Cube.Equals(FBox(FVector(50.0, 150.0, 0.0), FVector(150.0, 250.0, 100.0))));

    // The same fallback serves a piece with no primitive: -10 gives -60 to 40 in X, and 5 gives
    // -45 to 55 in Z.
    ABareSceneActor* Bare = GetWorld()->SpawnActor<ABareSceneActor>(FVector(-10.0, 0.0, 5.0), FRotator());
    EXPECT_TRUE(Bare->GetEditBounds().Equals(FBox(FVector(-60.0, -50.0, -45.0), FVector(40.0, 50.0, 55.0))));
}

TEST_F(FSceneActor, OutOfPlayAndBack)
{
    OpenTestStage();
    ATestSceneActor* Piece = SpawnPiece(GetWorld());
    // Gives the body a running tick, so that leaving play has a component to pause and coming back
    // has one to restore.
    Piece->Body->SetComponentTickEnabled(true);
    ASSERT_TRUE(Piece->IsActorTickEnabled());

    Piece->SetInPlay(true); // the value it has: nothing changes
    EXPECT_FALSE(Piece->bTickWasEnabled);
    EXPECT_TRUE(Piece->PausedTickComponents.empty());

    Piece->SetCut(true);
    Piece->SetInPlay(false);
    EXPECT_TRUE(Piece->IsHidden());
    EXPECT_FALSE(Piece->GetActorEnableCollision());
    EXPECT_FALSE(Piece->IsActorTickEnabled());
    EXPECT_FALSE(Piece->Body->IsComponentTickEnabled());
    EXPECT_TRUE(Piece->bTickWasEnabled);
    EXPECT_TRUE(Piece->bCut) << "keeps its cut state";

    // The ticks are already off now. If this repeated call recorded them again, it would remember
    // "off", and the piece would come back without ticking.
    Piece->SetInPlay(false);
    EXPECT_TRUE(Piece->bTickWasEnabled) << "the remembered tick state stays";

    Piece->SetEditView(true);
    EXPECT_TRUE(Piece->IsHidden()) << "out of play even in the edit view";
    Piece->SetEditView(false);

    Piece->SetInPlay(true);
    EXPECT_TRUE(Piece->IsActorTickEnabled());
    EXPECT_TRUE(Piece->Body->IsComponentTickEnabled());
    EXPECT_TRUE(Piece->PausedTickComponents.empty());
    // Coming back restores the ticks but does not lift the cut made before the piece left play.
    EXPECT_TRUE(Piece->IsHidden()) << "shown or hidden by its cut state";
    Piece->SetCut(false);
    EXPECT_FALSE(Piece->IsHidden());
    EXPECT_TRUE(Piece->GetActorEnableCollision());
}

TEST_F(FSceneActor, ComingBackSkipsDestroyedComponents)
{
    OpenTestStage();
    ATestSceneActor* Piece = SpawnPiece(GetWorld());
    Piece->Marker->SetComponentTickEnabled(true);
    Piece->SetInPlay(false);
    // The marker was ticking when the piece left play, so it was noted for restoring. It is
    // destroyed before that happens, and the return has to pass over it and still empty the list.
    Piece->Marker->DestroyComponent();
    Game().Step(1);
    Piece->SetInPlay(true);
    EXPECT_TRUE(Piece->PausedTickComponents.empty());
}

TEST_F(FSceneActor, TheBaseIsAbstract)
{
    OpenTestStage();
    EXPECT_TRUE(StaticClass<ARBLSceneActor>()->IsAbstract());
    // Spawning an abstract class gives null, which is why the tests above use ATestSceneActor.
    EXPECT_EQ(GetWorld()->SpawnActor(StaticClass<ARBLSceneActor>()), nullptr);
}
} // namespace
