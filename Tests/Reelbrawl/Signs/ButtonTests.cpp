/*
 * Checks a single sign through its public state: ray and touch tests, set-up, hover and press
 * animation, text colour, timeline lanes, visibility to cameras and plate parameters. Most tests
 * spawn a sign with the shared fixture, change it, step the game and read back fields or material
 * parameters, without looking at a picture. Sizes are in centimetres, and a step is 1/90 s, which
 * the expected times below depend on. The last fixture repeats the main calls without the sign
 * assets, where the material instances stay null.
 */
#include "SignTestWorld.h"

#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLSignContent.h"

#include "Render/TextRenderComponent.h"
#include "Render/Texture2D.h"

#include "World/AssetRegistry.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A missing instance gives -99 in each channel, so the comparison that follows fails with a
// readable value instead of crashing the test.
FLinearColor Param(UMaterialInstanceDynamic* Instance, const char* Name)
{
    return Instance ? Instance->GetVectorParameterValue(Name) : FLinearColor(-99.f, -99.f, -99.f, -99.f);
}

// The tolerance absorbs float rounding in computed expectations such as 0.15f * 14.f + 0.7f. The
// name in What tells which parameter was off.
void ExpectNear(const FLinearColor& Actual, const FLinearColor& Expected, const char* What)
{
    EXPECT_NEAR(Actual.R, Expected.R, 1e-5) << What;
    EXPECT_NEAR(Actual.G, Expected.G, 1e-5) << What;
    EXPECT_NEAR(Actual.B, Expected.B, 1e-5) << What;
    EXPECT_NEAR(Actual.A, Expected.A, 1e-5) << What;
}
} // namespace

// Uses the shared fixture unchanged. Where a test gives no place or rotation, SpawnSign puts the
// sign at the origin with its front towards +X.
class Button : public FSignTest
{
};

TEST_F(Button, RayHitsWithinAMarginOfOneAndAHalfCentimetres)
{
    ARBLButton* Sign = SpawnSign(5, "OPTIONS", 60.f, 14.f, 5.f, true);
    ASSERT_NE(Sign, nullptr);
    struct FCase
    {
        FVector Origin;
        FVector Direction;
        bool bHit;
        float Distance;
    };
    // Distance is the factor t in origin + t * direction, not a length. A direction of -2 reaches
    // the face 100 away at t = 50, and the diagonal (-1, -1) reaches the centre at t = 100
    // although the path is about 141 cm long. The almost parallel ray would need t = 2,000,000 and
    // land far outside the sign.
    const FCase Cases[] = {
        {FVector(100.0, 0.0, 0.0), FVector(-1.0, 0.0, 0.0), true, 100.f},
        {FVector(100.0, 0.0, 0.0), FVector(-2.0, 0.0, 0.0), true, 50.f},   // distance in the direction's units
        {FVector(100.0, 31.4, 0.0), FVector(-1.0, 0.0, 0.0), true, 100.f}, // 1.4 cm beside the edge
        {FVector(100.0, -31.4, 8.4), FVector(-1.0, 0.0, 0.0), true, 100.f},
        {FVector(100.0, 31.6, 0.0), FVector(-1.0, 0.0, 0.0), false, 0.f}, // 1.6 cm beside it
        {FVector(100.0, 0.0, -8.6), FVector(-1.0, 0.0, 0.0), false, 0.f},
        {FVector(100.0, 0.0, 0.0), FVector(0.0, 1.0, 0.0), false, 0.f}, // along the face
        {FVector(100.0, 0.0, 0.0), FVector(-0.00005, 1.0, 0.0), false, 0.f},
        {FVector(-100.0, 0.0, 0.0), FVector(-1.0, 0.0, 0.0), false, 0.f}, // the face behind the origin
        {FVector(0.0, 0.0, 0.0), FVector(-1.0, 0.0, 0.0), false, 0.f},    // origin on the plane
        {FVector(100.0, 100.0, 0.0), FVector(-1.0, -1.0, 0.0), true, 100.f},
    };
    for (const FCase& C : Cases)
    {
        float Distance = -1.f;
        EXPECT_EQ(Sign->HitTestRay(C.Origin, C.Direction, Distance), C.bHit)
            << C.Origin.X << " " << C.Origin.Y << " " << C.Origin.Z;
        // After a miss the distance is not examined, so callers should not rely on its value then.
        if (C.bHit)
        {
            EXPECT_NEAR(Distance, C.Distance, 1e-3);
        }
    }
}

// Repeats the margin cases on a moved and turned sign, which fails if the test works in world axes
// or forgets the sign's position.
TEST_F(Button, RayTestFollowsTheSignsPlaceAndTurn)
{
    // Turned to face +Y: the width runs along world X.
    const FVector Where(500.0, 200.0, 150.0);
    ARBLButton* Sign = SpawnSign(5, "OPTIONS", 60.f, 14.f, 5.f, true, Where, FRotator(0.0, 90.0, 0.0));
    float Distance = 0.f;
    EXPECT_TRUE(Sign->HitTestRay(Where + FVector(31.4, 300.0, 0.0), FVector(0.0, -1.0, 0.0), Distance));
    EXPECT_NEAR(Distance, 300.f, 1e-3);
    EXPECT_FALSE(Sign->HitTestRay(Where + FVector(31.6, 300.0, 0.0), FVector(0.0, -1.0, 0.0), Distance));
    EXPECT_FALSE(Sign->HitTestRay(Where + FVector(0.0, 300.0, 8.6), FVector(0.0, -1.0, 0.0), Distance));
    // This direction hits an unturned sign head on, but here it runs along the face and can never
    // reach it.
    EXPECT_FALSE(Sign->HitTestRay(Where + FVector(300.0, 0.0, 0.0), FVector(-1.0, 0.0, 0.0), Distance));
}

// Touch has no extra margin, unlike the ray: the box is exactly the sign's width and height, and 7
// cm deep to both sides of the face. The limits themselves are outside, so 6.99 is in and 7.0 is
// out, 29.99 is in and 30.0 is out.
TEST_F(Button, FingertipTouchesInsideAFourteenCentimetreBox)
{
    ARBLButton* Sign =
        SpawnSign(5, "OPTIONS", 60.f, 14.f, 5.f, true, FVector(0.0, 0.0, 100.0), FRotator(0.0, 180.0, 0.0));
    const FVector C(0.0, 0.0, 100.0);
    // The front faces -X here: in front means a smaller X.
    struct FCase
    {
        FVector Offset;
        bool bInside;
    };
    const FCase Cases[] = {
        {FVector(-6.9, 0.0, 0.0), true},    {FVector(6.9, 0.0, 0.0), true},    {FVector(-7.0, 0.0, 0.0), false},
        {FVector(7.0, 0.0, 0.0), false},    {FVector(0.0, 29.99, 6.99), true}, {FVector(0.0, 30.0, 0.0), false},
        {FVector(0.0, -30.0, 0.0), false},  {FVector(0.0, 0.0, 7.0), false},   {FVector(0.0, 0.0, -7.0), false},
        {FVector(-6.9, -29.9, -6.9), true},
    };
    for (const FCase& Case : Cases)
    {
        // Offsets are along the world axes. A finger that has pushed through to 6.9 cm behind the
        // face still counts as touching.
        EXPECT_EQ(Sign->ContainsPoint(C + Case.Offset), Case.bInside)
            << Case.Offset.X << " " << Case.Offset.Y << " " << Case.Offset.Z;
    }
}

// The ray and the point used here would succeed on an enabled sign of the same size, so the
// refusal comes from the enabled flag alone.
TEST_F(Button, DisabledSignsAreNeverHitOrTouched)
{
    ARBLButton* Sign = SpawnSign(5, "OPTIONS", 60.f, 14.f, 5.f, false);
    float Distance = 0.f;
    EXPECT_FALSE(Sign->HitTestRay(FVector(100.0, 0.0, 0.0), FVector(-1.0, 0.0, 0.0), Distance));
    EXPECT_FALSE(Sign->ContainsPoint(FVector::ZeroVector));
    EXPECT_EQ(Sign->Plate->GetCollisionEnabled(), ECollisionEnabled::NoCollision);
    ARBLButton* Live = SpawnSign(5, "OPTIONS", 60.f, 14.f, 5.f, true);
    // The live plate answers traces but takes no part in physics. It blocks the visibility channel
    // and ignores the camera channel, so a sign cannot push a camera that traces for obstacles.
    EXPECT_EQ(Live->Plate->GetCollisionEnabled(), ECollisionEnabled::QueryOnly);
    EXPECT_EQ(Live->Plate->GetCollisionResponseToChannel(ECC_Visibility), ECR_Block);
    EXPECT_EQ(Live->Plate->GetCollisionResponseToChannel(ECC_Camera), ECR_Ignore);
    EXPECT_EQ(Live->Plate->GetCollisionObjectType(), ECC_WorldDynamic);
}

TEST_F(Button, SetupScalesThePlateAndSettersWaitForIt)
{
    // Spawned without SpawnSign, so Setup has not run. Until it does, label and style are only
    // remembered: no text is laid out and no material instance is made.
    ARBLButton* Sign = GetWorld()->SpawnActor<ARBLButton>(FVector::ZeroVector, FRotator(0.0, 0.0, 0.0));
    ASSERT_NE(Sign, nullptr);
    Sign->SetLabel("BACK");
    Sign->SetStyle(ERBLSignStyle::Primary);
    EXPECT_EQ(Sign->Label, "BACK");
    EXPECT_FALSE(Sign->bBuilt);
    EXPECT_EQ(Sign->Text->GetText(), "");
    EXPECT_EQ(Sign->PlateMID, nullptr);

    // Odd sizes are corrected: the width loses its sign, so -26 gives a scale of 0.26, and the
    // height is raised from 0.5 to 1, which gives 0.01. Scale is size divided by 100, so the plate
    // is 2 cm thick.
    Sign->Setup(7, "BACK", -26.f, 0.5f, 5.f, true);
    EXPECT_TRUE(Sign->bBuilt);
    EXPECT_EQ(Sign->ResolvedStyle, ERBLSignStyle::Primary);
    const FVector Scale = Sign->Plate->GetComponentScale();
    EXPECT_NEAR(Scale.X, 0.02, 1e-9);
    EXPECT_NEAR(Scale.Y, 0.26, 1e-6);
    EXPECT_NEAR(Scale.Z, 0.01, 1e-6); // at least 1 cm high
    EXPECT_NE(Sign->PlateMID, nullptr);
    EXPECT_EQ(Sign->Face->GetMaterial(0), Sign->PlateMID);
    EXPECT_EQ(Sign->Plate->GetStaticMesh(), FAssetRegistry::Find<UStaticMesh>(RBLSignAssets::CubeMesh));
    // The cube is never seen; it carries the collision, while Face shows the plate material.
    EXPECT_FALSE(Sign->Plate->IsVisible());
    // Every other component keeps its own scale.
    EXPECT_NEAR(Sign->Text->GetComponentScale().Y, 1.0, 1e-9);
}

TEST_F(Button, SameLabelDoesNotLayOutAgain)
{
    ARBLButton* Sign = SpawnSign(5, "OPTIONS", 104.f, 15.f, 6.5f, true);
    EXPECT_EQ(Sign->Text->GetText(), "OPTIONS");
    // Writing to the text component behind the sign's back leaves a trace. If SetLabel laid out
    // again, the trace would be overwritten, so its survival proves that an equal label is
    // skipped.
    Sign->Text->SetText("tampered");
    Sign->SetLabel("OPTIONS");
    EXPECT_EQ(Sign->Text->GetText(), "tampered");
    // Labels are compared exactly, so one trailing space is enough for a new layout.
    Sign->SetLabel("OPTIONS ");
    EXPECT_EQ(Sign->Text->GetText(), "OPTIONS ");
    Sign->SetLabel("BACK");
    EXPECT_EQ(Sign->Text->GetText(), "BACK");
}

TEST_F(Button, ProgressAndFillAreClampedAndSmallChangesIgnored)
{
    // The label is empty, yet the sign becomes a track, so the style does not depend on the text
    // here.
    ARBLButton* Sign = SpawnSign(34, "", 76.f, 26.f, 2.8f, true);
    ASSERT_EQ(Sign->ResolvedStyle, ERBLSignStyle::Track);
    ASSERT_NE(Sign->TimelineMID, nullptr);
    // Progress is limited to -1 to 1, whereas fill, further down, is limited to 0 to 1.
    Sign->SetProgress(-5.f);
    EXPECT_EQ(Sign->Progress, -1.f);
    Sign->SetProgress(1.5f);
    EXPECT_EQ(Sign->Progress, 1.f);
    Sign->SetProgress(0.5f);
    // A step of 0.00005 is dropped and the stored value stays exactly 0.5, while 0.0002 is taken.
    // The comparison is with the stored value, so dropped steps do not build up unnoticed.
    Sign->SetProgress(0.50005f);
    EXPECT_EQ(Sign->Progress, 0.5f);
    Sign->SetProgress(0.5002f);
    EXPECT_FLOAT_EQ(Sign->Progress, 0.5002f);
    Sign->SetFill(1.7f);
    EXPECT_EQ(Sign->Fill, 1.f);
    Sign->SetFill(-0.2f);
    EXPECT_EQ(Sign->Fill, 0.f);
    Sign->SetFill(0.25f);
    // Both values travel to the timeline material in one vector, fill in B and progress in A.
    // Setting the fill must therefore not reset the progress.
    const FLinearColor State = Param(Sign->TimelineMID, "State");
    EXPECT_FLOAT_EQ(State.B, 0.25f);
    EXPECT_FLOAT_EQ(State.A, 0.5002f);
}

// The text colour changes at once, while the plate follows over several ticks. The actor ticks
// only while something is still moving, so an idle sign costs no tick.
TEST_F(Button, HoverBrightensTheTextAndBlendsInNinetyMilliseconds)
{
    ARBLButton* Sign = SpawnSign(5, "OPTIONS", 104.f, 15.f, 6.5f, true);
    EXPECT_EQ(Sign->Text->TextRenderColor, FColor(231, 218, 190));
    EXPECT_FALSE(Sign->IsActorTickEnabled());
    Sign->SetHovered(true);
    EXPECT_EQ(Sign->Text->TextRenderColor, FColor(255, 250, 240));
    EXPECT_TRUE(Sign->IsActorTickEnabled());
    Game().Step(4); // 44 ms
    // 4 / 90 s of a 90 ms blend is about 0.49; the wide limits leave room for a different easing
    // curve.
    EXPECT_GT(Sign->HoverBlend, 0.3f);
    EXPECT_LT(Sign->HoverBlend, 0.7f);
    Game().Step(8);
    // Twelve steps are 133 ms, longer than the blend, so this also shows that it stops at exactly
    // 1 and then turns the tick off.
    EXPECT_EQ(Sign->HoverBlend, 1.f);
    EXPECT_FALSE(Sign->IsActorTickEnabled());
    EXPECT_FLOAT_EQ(Param(Sign->PlateMID, "State").R, 1.f);
    Sign->SetHovered(false);
    Game().Step(12);
    EXPECT_EQ(Sign->HoverBlend, 0.f);
    EXPECT_EQ(Sign->Text->TextRenderColor, FColor(231, 218, 190));
}

TEST_F(Button, HoveringADisabledSignChangesNothing)
{
    ARBLButton* Sign = SpawnSign(5, "OPTIONS", 104.f, 15.f, 6.5f, false);
    ASSERT_EQ(Sign->ResolvedStyle, ERBLSignStyle::Disabled);
    EXPECT_EQ(Sign->Text->TextRenderColor, FColor(64, 66, 73));
    Sign->SetHovered(true);
    // Long enough for the blend of an enabled sign to finish, so a blend still at 0 means that it
    // never started.
    Game().Step(12);
    EXPECT_EQ(Sign->HoverBlend, 0.f);
    EXPECT_EQ(Sign->Text->TextRenderColor, FColor(64, 66, 73));
}

// Other code may colour the text component directly. UpdateVisualState notices that colour and
// marks it as an override, which then survives a new label. Hover still shows its own colour and
// gives the override back afterwards. The loop covers a disabled line as well as a live button.
TEST_F(Button, ColorSetByOtherCodeStaysExceptWhileHovered)
{
    ARBLButton* Sign = SpawnSign(0, "Highest run cleared: 3", 176.f, 7.4f, 3.4f, false);
    ARBLButton* Live = SpawnSign(5, "OPTIONS", 104.f, 15.f, 6.5f, true);
    const FColor Amber(255, 176, 32);
    for (ARBLButton* Each : {Sign, Live})
    {
        Each->Text->SetTextRenderColor(Amber);
        Each->UpdateVisualState();
        EXPECT_EQ(Each->Text->TextRenderColor, Amber);
        EXPECT_TRUE(Each->bTextColorOverridden);
        Each->SetLabel("SOMETHING ELSE");
        EXPECT_EQ(Each->Text->TextRenderColor, Amber);
    }
    Live->SetHovered(true);
    EXPECT_EQ(Live->Text->TextRenderColor, FColor(255, 250, 240));
    Live->SetHovered(false);
    EXPECT_EQ(Live->Text->TextRenderColor, Amber);
}

TEST_F(Button, PressGlowFadesInRealTimeWhateverTheTimeScale)
{
    ARBLButton* Sign = SpawnSign(5, "OPTIONS", 104.f, 15.f, 6.5f, true);
    // The world's and the actor's own dilation multiply to 0.0004. If the glow followed game time,
    // it would hardly have moved after seven steps.
    GetWorld()->TimeDilation = 0.02f;
    Sign->CustomTimeDilation = 0.02f;
    Sign->Press();
    EXPECT_FLOAT_EQ(Param(Sign->PlateMID, "State").G, 1.f);
    EXPECT_TRUE(Sign->IsActorTickEnabled());
    Game().Step(7); // 78 ms of real time
    // The glow is the remaining time times 6.25, which makes it 1 at the full 0.16 s. After 7 / 90
    // s, 0.082 s remain, or about 0.51.
    EXPECT_NEAR(Param(Sign->PlateMID, "State").G, (0.16f - 7.f / 90.f) * 6.25f, 1e-3);
    // Fifteen steps are 0.167 s, just past the 0.16 s, so the remaining time has to stop at 0 and
    // not go negative.
    Game().Step(8); // 167 ms in all
    EXPECT_EQ(Sign->PressTime, 0.f);
    EXPECT_EQ(Param(Sign->PlateMID, "State").G, 0.f);
    EXPECT_FALSE(Sign->IsActorTickEnabled());
}

TEST_F(Button, TimelineLanesOfTheWrongLengthAreRefused)
{
    ARBLButton* Sign = SpawnSign(34, "0.0s / 12.0s\nCAM 1", 76.f, 26.f, 2.8f, true);
    ASSERT_NE(Sign->TimelineMID, nullptr);
    // The material's defaults are read first, so that a refused call can be shown to have changed
    // nothing on the instance.
    UTexture* DefaultLanes = Sign->TimelineMID->GetTextureParameterValue("Lanes");
    const FLinearColor DefaultInfo = Param(Sign->TimelineMID, "Info");
    const std::vector<FColor> Colors(512, FColor(10, 20, 30, 255));
    const std::vector<uint8_t> Levels(512, 77);
    // One too few, one too many and none. The wrong array takes the place of the cameras, the
    // marks and the intensity in turn, and one bad array is enough to refuse the whole call,
    // duration included.
    for (size_t Bad : {511u, 513u, 0u})
    {
        const std::vector<FColor> Wrong(Bad, FColor(1, 2, 3, 255));
        const std::vector<uint8_t> WrongLevels(Bad, 9);
        Sign->SetTimelineLanes(Wrong, Colors, Colors, Levels, 5.f);
        Sign->SetTimelineLanes(Colors, Colors, Wrong, Levels, 5.f);
        Sign->SetTimelineLanes(Colors, Colors, Colors, WrongLevels, 5.f);
        EXPECT_EQ(Sign->LaneTexture, nullptr) << Bad;
        EXPECT_EQ(Sign->TimelineMID->GetTextureParameterValue("Lanes"), DefaultLanes);
        EXPECT_EQ(Param(Sign->TimelineMID, "Info").R, DefaultInfo.R);
    }

    std::vector<FColor> Cameras(512, FColor(222, 138, 22, 255));
    Cameras[0] = FColor(4, 5, 7, 255);
    std::vector<uint8_t> Intensity(512, 0);
    Intensity[511] = 200;
    // The duration of 0.05 is raised to 0.1, as the Info check below shows.
    Sign->SetTimelineLanes(Cameras, Colors, std::vector<FColor>(512, FColor(0, 0, 0, 0)), Intensity, 0.05f);
    ASSERT_NE(Sign->LaneTexture, nullptr);
    EXPECT_EQ(Sign->LaneTexture->GetSizeX(), 512);
    EXPECT_EQ(Sign->LaneTexture->GetSizeY(), 4);
    EXPECT_EQ(Sign->LaneTexture->AddressX, TA_Clamp);
    EXPECT_EQ(Sign->LaneTexture->AddressY, TA_Clamp);
    EXPECT_EQ(Sign->LaneTexture->Filter, TF_Bilinear);
    // The four lanes are the rows of one 512 by 4 texture, in argument order, so they start at 0,
    // 512, 1024 and 1536. Intensity is stored as opaque grey: the last level of 200 sits at 1536 +
    // 511 = 2047 as (200, 200, 200, 255).
    const std::vector<FColor>& Texels = Sign->LaneTexture->GetPixels();
    EXPECT_EQ(Texels[0], FColor(4, 5, 7, 255));
    EXPECT_EQ(Texels[1], FColor(222, 138, 22, 255));
    EXPECT_EQ(Texels[512], FColor(10, 20, 30, 255));
    EXPECT_EQ(Texels[1024], FColor(0, 0, 0, 0));
    EXPECT_EQ(Texels[1536], FColor(0, 0, 0, 255));
    EXPECT_EQ(Texels[2047], FColor(200, 200, 200, 255));
    EXPECT_EQ(Sign->TimelineMID->GetTextureParameterValue("Lanes"), Sign->LaneTexture);
    EXPECT_FLOAT_EQ(Param(Sign->TimelineMID, "Info").R, 0.1f);

    // A later bad call leaves the good lanes alone.
    const std::vector<FColor> Kept = Texels;
    Sign->SetTimelineLanes(std::vector<FColor>(513), Colors, Colors, Levels, 30.f);
    EXPECT_EQ(Sign->LaneTexture->GetPixels(), Kept);
    EXPECT_FLOAT_EQ(Param(Sign->TimelineMID, "Info").R, 0.1f);
    Sign->SetTimelineLanes(Colors, Colors, Colors, Levels, 30.f);
    EXPECT_FLOAT_EQ(Param(Sign->TimelineMID, "Info").R, 30.f);
}

// A sign counts as hidden only when all of its visible parts are, so a single ornament switched
// back on makes it visible again.
TEST_F(Button, HiddenFromCamerasCoversLaterOrnaments)
{
    ARBLButton* Sign = SpawnSign(0, "", 276.f, 173.f, 1.f, false);
    EXPECT_FALSE(RBLIsHiddenFromCameras(Sign));
    Sign->SetHiddenFromCameras(true);
    EXPECT_TRUE(RBLIsHiddenFromCameras(Sign));
    // The four ornaments do not exist when the sign is hidden. They must take over the hidden
    // state as they are made, or the frame alone would appear in the camera picture.
    Sign->SetStyle(ERBLSignStyle::Frame); // makes four ornaments
    ASSERT_EQ(Sign->Ornaments.size(), 4u);
    EXPECT_TRUE(RBLIsHiddenFromCameras(Sign));
    Sign->Ornaments[2]->SetHiddenInSceneCapture(false);
    EXPECT_FALSE(RBLIsHiddenFromCameras(Sign));
    Sign->SetHiddenFromCameras(false);
    EXPECT_FALSE(Sign->Text->bHiddenInSceneCapture);

    // An actor with nothing to hide is reported as not hidden, and so is null.
    AActor* Empty = GetWorld()->SpawnActor<AActor>(FVector::ZeroVector, FRotator(0.0, 0.0, 0.0));
    EXPECT_FALSE(RBLIsHiddenFromCameras(Empty));
    EXPECT_FALSE(RBLIsHiddenFromCameras(nullptr));
}

// The plate look can also be put on a plain plane that is not a sign. The first call makes a
// material instance, and later calls must reuse it so that parameters set by others and pointers
// to it stay valid.
TEST_F(Button, SignPlateOnAnyPlaneKeepsItsInstance)
{
    AActor* Holder = GetWorld()->SpawnActor<AActor>(FVector::ZeroVector, FRotator(0.0, 0.0, 0.0));
    UStaticMeshComponent* Panel = NewObject<UStaticMeshComponent>(Holder);
    Holder->SetRootComponent(Panel);
    Holder->AddInstanceComponent(Panel);
    Panel->RegisterComponent();
    Panel->SetStaticMesh(FAssetRegistry::Find<UStaticMesh>(RBLSignAssets::PlaneMesh));

    RBLApplySignPlate(Panel, ERBLSignStyle::Field, 40.f, 10.f);
    auto* Instance = Cast<UMaterialInstanceDynamic>(Panel->GetMaterial(0));
    ASSERT_NE(Instance, nullptr);
    // Compared by base material, so the check also holds if the plate material is itself an
    // instance.
    EXPECT_EQ(Instance->GetBaseMaterial(),
              FAssetRegistry::Find<UMaterialInterface>(RBLSignAssets::PlateMaterial)->GetBaseMaterial());
    // The plane is made 4 cm larger on each side than the plate drawn on it: (40 + 8) / 100 =
    // 0.48, and 0.18 for the height.
    EXPECT_NEAR(Panel->GetComponentScale().X, 0.4 + 0.02 * 4.0, 1e-6);
    EXPECT_NEAR(Panel->GetComponentScale().Y, 0.1 + 0.02 * 4.0, 1e-6);
    EXPECT_FLOAT_EQ(Param(Instance, "Extra").R, 0.7f);
    EXPECT_FLOAT_EQ(Param(Instance, "Icon").A, -1.f);
    EXPECT_FLOAT_EQ(Param(Instance, "State").B, -1.f);

    RBLApplySignPlate(Panel, ERBLSignStyle::Card, 40.f, 10.f);
    EXPECT_EQ(Panel->GetMaterial(0), Instance);
    EXPECT_FLOAT_EQ(Param(Instance, "Shape").B, 2.6f);
    // A null component is accepted and does nothing.
    RBLApplySignPlate(nullptr, ERBLSignStyle::Card, 40.f, 10.f);
}

TEST_F(Button, PlateParametersByStyle)
{
    UMaterialInterface* Base = FAssetRegistry::Find<UMaterialInterface>(RBLSignAssets::PlateMaterial);
    ASSERT_NE(Base, nullptr);
    // One instance goes through all the styles in turn, so a parameter that a style forgot to
    // write would still hold the previous style's value and show up here.
    UMaterialInstanceDynamic* Plate = UMaterialInstanceDynamic::Create(Base, nullptr);
    ARBLButton::ApplyPlateStyle(nullptr, ERBLSignStyle::Button, 60.f, 14.f);

    ARBLButton::ApplyPlateStyle(Plate, ERBLSignStyle::Button, 60.f, 14.f);
    // The first two channels are the width and height as given; the other two depend on the style.
    ExpectNear(Param(Plate, "Size"), FLinearColor(60.f, 14.f, 5.6f, 1.6f), "Size");
    ExpectNear(Param(Plate, "Shape"), FLinearColor(0.2f, 0.15f * 14.f + 0.7f, 0.f, 0.f), "Shape");
    ExpectNear(Param(Plate, "Glow"), FLinearColor(1.f, 0.434f, 0.014f, 1.68f), "Glow");
    ExpectNear(Param(Plate, "Extra"), FLinearColor(1.f, 1.f, 0.f, 0.f), "Extra");

    ARBLButton::ApplyPlateStyle(Plate, ERBLSignStyle::Title, 150.f, 26.f);
    ExpectNear(Param(Plate, "Size"), FLinearColor(150.f, 26.f, 0.5f, 1.6f), "Size");
    // A title has no fill at all, only its border, so the alpha is compared exactly with 0.
    EXPECT_EQ(Param(Plate, "FillTop").A, 0.f);
    EXPECT_EQ(Param(Plate, "Border").A, 1.f);
    ExpectNear(Param(Plate, "Shape"), FLinearColor(0.f, 0.f, 0.f, 0.78f), "Shape");
    EXPECT_EQ(Param(Plate, "Extra").R, 0.f);

    ARBLButton::ApplyPlateStyle(Plate, ERBLSignStyle::Marker, 0.9f, 15.f);
    ExpectNear(Param(Plate, "Size"), FLinearColor(0.9f, 15.f, 6.f, 0.45f), "Size");
    ExpectNear(Param(Plate, "FillBottom"), FLinearColor(0.89f, 0.065f, 0.041f, 1.f), "FillBottom");
    EXPECT_EQ(Param(Plate, "Border").A, 0.f);

    ARBLButton::ApplyPlateStyle(Plate, ERBLSignStyle::Backdrop, 284.f, 181.f);
    ExpectNear(Param(Plate, "Size"), FLinearColor(284.f, 181.f, 6.f, 3.f), "Size");
    EXPECT_EQ(Param(Plate, "Glow").A, 2.2f);

    ARBLButton::ApplyPlateStyle(Plate, ERBLSignStyle::Award, 120.f, 5.f);
    ExpectNear(Param(Plate, "Size"), FLinearColor(120.f, 5.f, 2.5f, 0.5f), "Size");
    ExpectNear(Param(Plate, "Border"), FLinearColor(1.f, 0.434f, 0.014f, 0.55f), "Border");
    EXPECT_EQ(Param(Plate, "Glow").A, 0.8f);

    ARBLButton::ApplyPlateStyle(Plate, ERBLSignStyle::Primary, 104.f, 15.f);
    ExpectNear(Param(Plate, "Accent"), FLinearColor(0.905f, 0.855f, 0.745f, 1.f), "Accent");
    ExpectNear(Param(Plate, "IconTint"), FLinearColor(1.f, 0.98f, 0.94f, 1.f), "IconTint");
}

// Without the sign assets every layout still runs and the hit tests still work.
class ButtonWithoutContent : public FSignTest
{
protected:
    // Default options leave the sign content unregistered; the first assertion of the test makes
    // sure of that.
    FGameTestOptions MakeOptions() const override { return {}; }
};

TEST_F(ButtonWithoutContent, LaysOutAndHitTests)
{
    ASSERT_EQ(FAssetRegistry::Find<UMaterialInterface>(RBLSignAssets::PlateMaterial), nullptr);
    ARBLButton* Sign = SpawnSign(5, "BLOOD:  ON", 60.f, 14.f, 5.f, true);
    ASSERT_NE(Sign, nullptr);
    EXPECT_EQ(Sign->PlateMID, nullptr);
    // The label is split: the name stays as text and ON becomes the toggle value 1. This is layout
    // work and does not need a material.
    EXPECT_EQ(Sign->Text->GetText(), "BLOOD");
    EXPECT_EQ(Sign->Toggle, 1.f);
    // Runs through the enum from 0 to Award and relies on Award having the highest value; a style
    // added after it would not be covered.
    for (int32_t S = 0; S <= static_cast<int32_t>(ERBLSignStyle::Award); ++S)
    {
        Sign->SetStyle(static_cast<ERBLSignStyle>(S));
        Sign->SetHovered(S % 2 == 0);
        Sign->Press();
        Game().Step(2);
    }
    // The lengths are right, so this goes past the length check and has to cope with the missing
    // timeline instance.
    Sign->SetTimelineLanes(std::vector<FColor>(512), std::vector<FColor>(512), std::vector<FColor>(512),
                           std::vector<uint8_t>(512), 3.f);
    float Distance = 0.f;
    // After all those layouts the hit area must still follow from the size given at spawn.
    EXPECT_TRUE(Sign->HitTestRay(FVector(100.0, 0.0, 0.0), FVector(-1.0, 0.0, 0.0), Distance));
    EXPECT_TRUE(Sign->ContainsPoint(FVector(1.0, 0.0, 0.0)));
    RBLApplySignPlate(Sign->Picture, ERBLSignStyle::Card, 20.f, 10.f);
}
