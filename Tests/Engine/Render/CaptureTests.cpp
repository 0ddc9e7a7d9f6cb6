/*
 * Draws small scenes into render targets or the game view, reads the pixels back and checks
 * colours at chosen places. A test places meshes, usually unlit so that no lamp affects the
 * expected value, makes a capture, draws it with CaptureScene or a Tick, then fetches the picture
 * with Read and one pixel with At. The picture is that of the last capture, so a change to the
 * scene needs a new one before it shows. Render scale, registered shaders and engine callbacks
 * live outside the fixture, so tests that touch them put them back.
 */
#include "RenderTestWorld.h"

#include "Render/CameraComponent.h"
#include "Render/Canvas.h"
#include "Render/Font.h"
#include "Render/LightActors.h"
#include "Render/LightComponent.h"
#include "Render/MaterialShader.h"
#include "Render/ParticleModules.h"
#include "Render/ParticleSystem.h"
#include "Render/ParticleSystemComponent.h"
#include "Render/PoseableMeshComponent.h"
#include "Render/RenderModule.h"
#include "Render/SceneCaptureComponent2D.h"
#include "Render/ScreenshotRequest.h"
#include "Render/TextRenderComponent.h"
#include "Render/Texture2D.h"
#include "Render/TextureRenderTarget2D.h"
#include "Render/ViewTargetInterface.h"

#include "World/EngineHooks.h"
#include "World/InstancedStaticMeshComponent.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/PlayerCameraManager.h"
#include "World/PlayerController.h"
#include "World/SkeletalMesh.h"
#include "World/WeakObjectPtr.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
// At 320 x 180 the centre pixel is (160, 90). Expected positions in the tests are worked out for a
// horizontal view of 90 degrees, where a point as far to the side as it is ahead lands on the
// picture's edge.
constexpr int Width = 320;
constexpr int Height = 180;

} // namespace

class SceneCaptures : public FRenderTestWorld
{
protected:
    // Pictures from here are Width pixels wide, and At needs that same number to find a row. Tests
    // that call SpawnCapture with another size must pass that size to At.
    USceneCaptureComponent2D* MakeCapture(const FVector& Location) { return SpawnCapture(Location, Width, Height); }

    static std::vector<FColor> Read(USceneCaptureComponent2D* Capture) { return ReadCapture(Capture); }

    // A wall of unlit colour filling the view of a capture at the origin.
    AStaticMeshActor* Wall(const FLinearColor& Color, double Distance = 300.0)
    {
        // The pitch of 90 degrees stands the flat plane upright across the view axis, and the
        // large scale lets it reach past the picture's corners.
        return SpawnMesh("/Engine/BasicShapes/Plane.Plane", FVector(Distance, 0.0, 0.0), FVector(20.0, 20.0, 1.0),
                         MakeMaterial(Color, BLEND_Opaque, MSM_Unlit), FRotator(90.0, 0.0, 0.0));
    }

    // A shadow-casting sun straight above a grey floor round (500, 0, 0), a grey blocker over that
    // point at the height given, and a capture looking down at the floor from the side.
    USceneCaptureComponent2D* SunlitFloor(double BlockerHeight, AStaticMeshActor*& OutBlocker)
    {
        ADirectionalLight* Sun =
            World->SpawnActor<ADirectionalLight>(FVector(0.0, 0.0, 1000.0), FRotator(-90.0, 0.0, 0.0));
        Sun->GetComponent()->SetCastShadows(true);
        // The cube is flattened to 10 cm and its centre sits at -5, which puts the floor's top at
        // z = 0, the height of the points that the tests sample.
        SpawnMesh("/Engine/BasicShapes/Cube.Cube", FVector(500.0, 0.0, -5.0), FVector(20.0, 20.0, 0.1),
                  MakeMaterial(FLinearColor(0.6f, 0.6f, 0.6f)));
        OutBlocker = SpawnMesh("/Engine/BasicShapes/Cube.Cube", FVector(500.0, 0.0, BlockerHeight),
                               FVector(2.0, 2.0, 0.2), MakeMaterial(FLinearColor(0.6f, 0.6f, 0.6f)));
        // From 600 cm to the side and 250 cm up, a yaw of 90 and a pitch of -20 aim at the floor
        // slightly beyond the blocker's spot. SpawnCapture takes no rotation, so this capture is
        // put together by hand.
        const FVector Eye(500.0, -600.0, 250.0);
        const FRotator Look(-20.0, 90.0, 0.0);
        AActor* Actor = World->SpawnActor<AActor>(Eye, Look);
        USceneCaptureComponent2D* Capture = NewObject<USceneCaptureComponent2D>(Actor);
        Actor->SetRootComponent(Capture);
        Actor->AddInstanceComponent(Capture);
        Capture->RegisterComponent();
        Capture->SetWorldLocationAndRotation(Eye, Look);
        Capture->CaptureSource = SCS_FinalColorLDR;
        // With this off the picture changes when a test calls CaptureScene, not with the frames.
        Capture->bCaptureEveryFrame = false;
        UTextureRenderTarget2D* Target = NewObject<UTextureRenderTarget2D>(nullptr);
        Target->InitAutoFormat(Width, Height);
        Capture->TextureTarget = Target;
        return Capture;
    }

    // The brightness of a world point in the capture's last picture, projected through its view.
    int FloorLuma(USceneCaptureComponent2D* Capture, const FVector& Point) const
    {
        // The point is taken into the view's space, where X is depth, Y goes right and Z goes up,
        // and is then divided by depth. The floor point (500, 0, 0) lies about 649 ahead and 30
        // below the axis, which gives pixel (160, 97). The point must lie in front of the capture
        // and inside the picture, as nothing here checks it.
        const FTransform View = Capture->GetComponentTransform();
        const FVector Local = View.InverseTransformPosition(Point);
        const int X = static_cast<int>(Width * 0.5 + Width * 0.5 * Local.Y / Local.X);
        // Rows count downwards, hence the minus. The scale is half the width here too, because
        // pixels are square and the 90 degrees are measured across the width.
        const int Y = static_cast<int>(Height * 0.5 - Width * 0.5 * Local.Z / Local.X);
        const FColor C = At(Read(Capture), Width, X, Y);
        // The sum runs from 0 to 765, so the margins in the shadow tests are on that scale and not
        // on 255.
        return int(C.R) + int(C.G) + int(C.B);
    }
};

TEST_F(SceneCaptures, EmissiveColorReadsBackWithTheSrgbRule)
{
    // The three channels test different parts of the curve: 0.214 encodes to about 127, 0.5 to
    // about 188 and 1 stays at 255. The tolerance of 1 leaves room for rounding.
    Wall(FLinearColor(0.214f, 0.5f, 1.f));
    USceneCaptureComponent2D* Capture = MakeCapture(FVector::ZeroVector);
    Capture->CaptureScene();
    const FColor Center = At(Read(Capture), Width, Width / 2, Height / 2);
    const FColor Expected = FLinearColor(0.214f, 0.5f, 1.f).ToFColor(true);
    EXPECT_NEAR(Center.R, Expected.R, 1);
    EXPECT_NEAR(Center.G, Expected.G, 1);
    EXPECT_NEAR(Center.B, Expected.B, 1);
}

TEST_F(SceneCaptures, SaturationContrastAndVignetteChangeThePicture)
{
    // Red lies above mid grey and blue below it, so raising the contrast must push them in
    // opposite directions. Neither starts at 0 or 255, which leaves both room to move.
    Wall(FLinearColor(0.6f, 0.1f, 0.05f));
    USceneCaptureComponent2D* Capture = MakeCapture(FVector::ZeroVector);
    Capture->CaptureScene();
    const std::vector<FColor> Natural = Read(Capture);
    const FColor NaturalCenter = At(Natural, Width, Width / 2, Height / 2);
    EXPECT_NEAR(At(Natural, Width, 2, 2).R, NaturalCenter.R, 1); // no vignette: corners as bright

    Capture->PostProcessSettings.bOverride_ColorSaturation = true;
    // Zero saturation removes the colour and keeps the brightness, so the three channels must
    // meet. The value counts only while its override flag is set.
    Capture->PostProcessSettings.ColorSaturation = FVector4(0.0, 0.0, 0.0, 1.0);
    Capture->CaptureScene();
    const FColor Gray = At(Read(Capture), Width, Width / 2, Height / 2);
    EXPECT_NEAR(Gray.R, Gray.G, 2);
    EXPECT_NEAR(Gray.G, Gray.B, 2);

    // Blend weight 0 switches the overrides off.
    Capture->PostProcessBlendWeight = 0.f;
    Capture->CaptureScene();
    EXPECT_NEAR(At(Read(Capture), Width, Width / 2, Height / 2).R, NaturalCenter.R, 1);
    // The weight returns to 1 and the saturation flag goes off together, so that the contrast
    // below acts alone on the natural picture.
    Capture->PostProcessBlendWeight = 1.f;
    Capture->PostProcessSettings.bOverride_ColorSaturation = false;

    Capture->PostProcessSettings.bOverride_ColorContrast = true;
    Capture->PostProcessSettings.ColorContrast = FVector4(1.5, 1.5, 1.5, 1.0);
    Capture->CaptureScene();
    const FColor Contrasted = At(Read(Capture), Width, Width / 2, Height / 2);
    EXPECT_GT(Contrasted.R, NaturalCenter.R); // above mid grey gets brighter
    EXPECT_LT(Contrasted.B, NaturalCenter.B); // below gets darker
    Capture->PostProcessSettings.bOverride_ColorContrast = false;

    Capture->PostProcessSettings.bOverride_VignetteIntensity = true;
    Capture->PostProcessSettings.VignetteIntensity = 0.7f;
    Capture->CaptureScene();
    const std::vector<FColor> Vignetted = Read(Capture);
    // A corner must be more than 20 levels darker than the centre. Without a vignette the two were
    // equal to within 1, as checked at the start.
    EXPECT_LT(At(Vignetted, Width, 2, 2).R + 20, At(Vignetted, Width, Width / 2, Height / 2).R);
}

TEST_F(SceneCaptures, ShowOnlyAndHiddenListsPickThePrimitives)
{
    AStaticMeshActor* Red = SpawnMesh("/Engine/BasicShapes/Cube.Cube", FVector(400.0, -120.0, 0.0), FVector(1.0),
                                      MakeMaterial(FLinearColor::Red, BLEND_Opaque, MSM_Unlit));
    AStaticMeshActor* Blue = SpawnMesh("/Engine/BasicShapes/Cube.Cube", FVector(400.0, 120.0, 0.0), FVector(1.0),
                                       MakeMaterial(FLinearColor::Blue, BLEND_Opaque, MSM_Unlit));
    USceneCaptureComponent2D* Capture = MakeCapture(FVector::ZeroVector);
    int RX = 0, RY = 0, BX = 0, BY = 0;
    // The cubes are centred at X = 400 and their near faces lie at 350, so the faces' centres are
    // projected: about column 105 for red and 215 for blue.
    Project(FVector::ZeroVector, FVector(350.0, -120.0, 0.0), Width, Height, RX, RY);
    Project(FVector::ZeroVector, FVector(350.0, 120.0, 0.0), Width, Height, BX, BY);

    Capture->CaptureScene();
    std::vector<FColor> Both = Read(Capture);
    EXPECT_GT(At(Both, Width, RX, RY).R, 200);
    EXPECT_GT(At(Both, Width, BX, BY).B, 200);

    // Hiding acts on this capture's own list. Blue must stay as bright as before, which shows that
    // the list takes out one actor and not the whole picture.
    Capture->HiddenActors.push_back(Red);
    Capture->CaptureScene();
    std::vector<FColor> NoRed = Read(Capture);
    EXPECT_LT(At(NoRed, Width, RX, RY).R, 20);
    EXPECT_GT(At(NoRed, Width, BX, BY).B, 200);
    Capture->ClearHiddenComponents();

    // In this mode the list names what may draw, so blue goes dark although nothing hides it.
    Capture->PrimitiveRenderMode = ESceneCapturePrimitiveRenderMode::PRM_UseShowOnlyList;
    Capture->ShowOnlyActorComponents(Red);
    Capture->CaptureScene();
    std::vector<FColor> OnlyRed = Read(Capture);
    EXPECT_GT(At(OnlyRed, Width, RX, RY).R, 200);
    EXPECT_LT(At(OnlyRed, Width, BX, BY).B, 20);
    (void)Blue;
}

TEST_F(SceneCaptures, CaptureEveryFrameFollowsTheSceneAndOffStopsIt)
{
    AStaticMeshActor* Panel = Wall(FLinearColor::Red);
    USceneCaptureComponent2D* Capture = MakeCapture(FVector::ZeroVector);
    Capture->bCaptureEveryFrame = true;
    Tick(1);
    EXPECT_GT(At(Read(Capture), Width, Width / 2, Height / 2).R, 200);
    // The panel is hidden and capturing stopped before the same tick, so a red centre afterwards
    // can only be the earlier picture. Turning the flag on again lets the next tick see the empty
    // scene.
    Panel->SetActorHiddenInGame(true);
    Capture->bCaptureEveryFrame = false;
    Tick(1);
    EXPECT_GT(At(Read(Capture), Width, Width / 2, Height / 2).R, 200); // no capture: old picture
    Capture->bCaptureEveryFrame = true;
    Tick(1);
    EXPECT_LT(At(Read(Capture), Width, Width / 2, Height / 2).R, 20);
}

TEST_F(SceneCaptures, AnExplicitCaptureIsItsFramesPicture)
{
    Wall(FLinearColor::Green);
    USceneCaptureComponent2D* Capture = MakeCapture(FVector::ZeroVector);
    Capture->bCaptureEveryFrame = true;
    Tick(1);
    bool bRequestAfter = false;
    // The callback runs at the start of a frame, ahead of the capture that bCaptureEveryFrame
    // makes later in it. It holds references to this test's locals, so it must be removed before
    // the test returns; the checks in between use EXPECT, which does not leave early.
    const FDelegateHandle Hook = FEngineHooks::AddBeginFrameCallback(
        [&](float)
        {
            Capture->CaptureScene();
            Capture->SetWorldLocation(FVector(0.0, 1.0, 0.0)); // moved after it: still this frame's picture
            if (bRequestAfter)
            {
                Capture->CaptureSceneDeferred();
            }
        });
    // Counting from here, the first tick adds 1, the explicit capture. The second adds 2, the
    // explicit one and the deferred one requested after it. The third runs without the callback
    // and adds the usual 1, which makes 4.
    const uint64_t Before = Capture->GetCaptureCount();
    Tick(1);
    EXPECT_EQ(Capture->GetCaptureCount(), Before + 1) << "not drawn again at the frame's end";
    bRequestAfter = true;
    Tick(1);
    EXPECT_EQ(Capture->GetCaptureCount(), Before + 3) << "unless asked for since";
    FEngineHooks::RemoveCallback(Hook);
    Tick(1);
    EXPECT_EQ(Capture->GetCaptureCount(), Before + 4) << "every frame again";
}

TEST_F(SceneCaptures, DynamicMaterialParametersAndOverlaysDraw)
{
    AStaticMeshActor* Panel = Wall(FLinearColor::Red);
    UStaticMeshComponent* Mesh = Panel->GetStaticMeshComponent();
    // The new instance takes the wall's place in slot 0, so a value set on it afterwards shows
    // without assigning the material again.
    UMaterialInstanceDynamic* Dynamic = Mesh->CreateDynamicMaterialInstance(0);
    ASSERT_NE(Dynamic, nullptr);
    Dynamic->SetVectorParameterValue(FName("Color"), FLinearColor(0.f, 1.f, 0.f));
    USceneCaptureComponent2D* Capture = MakeCapture(FVector::ZeroVector);
    Capture->CaptureScene();
    FColor C = At(Read(Capture), Width, Width / 2, Height / 2);
    EXPECT_GT(C.G, 200);
    EXPECT_LT(C.R, 20);

    // A translucent overlay over the whole mesh: half white.
    UMaterial* Overlay = MakeMaterial(FLinearColor::White, BLEND_Translucent, MSM_Unlit, 0.5f);
    Mesh->SetOverlayMaterial(Overlay);
    Capture->CaptureScene();
    C = At(Read(Capture), Width, Width / 2, Height / 2);
    // Half white over green is (0.5, 1, 0.5) in linear light, or about (188, 255, 188) once
    // encoded. Blending the encoded values would leave red at about 128, below this limit.
    EXPECT_GT(C.R, 150);
    EXPECT_GT(C.G, 230);
}

// A dynamic material made by one actor and worn by another's mesh (and one made from it) stays on
// the wearer when its maker is destroyed, and goes once nothing wears it.
TEST_F(SceneCaptures, AWornDynamicMaterialOutlivesTheActorThatMadeIt)
{
    AStaticMeshActor* Panel = Wall(FLinearColor::Red);
    UStaticMeshComponent* Mesh = Panel->GetStaticMeshComponent();
    UMaterialInterface* Red = Mesh->GetMaterial(0);
    AActor* Maker = World->SpawnActor<AActor>(FVector::ZeroVector, FRotator(0.0, 0.0, 0.0));
    // This builds a chain: Worn has Paint as its parent, and Paint has Red. Maker is the outer of
    // both, so its destruction is what could take them away.
    UMaterialInstanceDynamic* Paint = UMaterialInstanceDynamic::Create(Red, Maker);
    ASSERT_NE(Paint, nullptr);
    Paint->SetVectorParameterValue(FName("Color"), FLinearColor(0.f, 1.f, 0.f));
    UMaterialInstanceDynamic* Worn = UMaterialInstanceDynamic::Create(Paint, Maker);
    Mesh->SetMaterial(0, Worn);
    Mesh->SetOverlayMaterial(Paint);
    // Weak pointers watch the two without keeping them alive, and they can still be asked once the
    // objects are gone.
    const TWeakObjectPtr<UMaterialInstanceDynamic> WeakPaint(Paint);
    const TWeakObjectPtr<UMaterialInstanceDynamic> WeakWorn(Worn);

    Maker->Destroy();
    // The ticks give the engine time to collect what the destroyed actor leaves behind; checking
    // straight after Destroy would prove nothing.
    Tick(2);
    ASSERT_TRUE(WeakWorn.IsValid()) << "the wearer keeps its material";
    ASSERT_TRUE(WeakPaint.IsValid()) << "and the material keeps its parent";
    EXPECT_EQ(Mesh->GetMaterial(0), Worn);
    EXPECT_EQ(Worn->GetParent(), Paint);
    EXPECT_EQ(Mesh->GetOverlayMaterial(), Paint);
    // Worn has no colour of its own, so the blue set on its parent must show through it. The
    // overlay comes off next, which leaves Paint held by Worn alone and lets the picture show just
    // slot 0.
    Paint->SetVectorParameterValue(FName("Color"), FLinearColor(0.f, 0.f, 1.f));
    Mesh->SetOverlayMaterial(nullptr);
    USceneCaptureComponent2D* Capture = MakeCapture(FVector::ZeroVector);
    Capture->CaptureScene();
    const FColor C = At(Read(Capture), Width, Width / 2, Height / 2);
    EXPECT_GT(C.B, 200);
    EXPECT_LT(C.R, 20);
    EXPECT_LT(C.G, 20);

    Tick(1);
    EXPECT_TRUE(WeakPaint.IsValid()) << "still the worn one's parent";
    // After this tick Worn and Paint may no longer be used through their plain pointers; only the
    // weak ones tell whether they still exist.
    Mesh->SetMaterial(0, Red);
    Tick(1);
    EXPECT_FALSE(WeakWorn.IsValid()) << "nothing wears it: it goes";
    EXPECT_FALSE(WeakPaint.IsValid()) << "and its parent with it";
    Capture->CaptureScene();
    EXPECT_GT(At(Read(Capture), Width, Width / 2, Height / 2).R, 200) << "red again";
}

TEST_F(SceneCaptures, RegisteredSurfaceReadsParametersAndCustomPrimitiveData)
{
    FMaterialShaderDesc Desc;
    // The source reads the parameters declared below under prefixed names: the scalar Gain as
    // S_Gain and the vector Offset as V_Offset. A name that is not declared fails to compile, as
    // the broken shader further down shows.
    Desc.SurfaceSource = R"(
void RBLSurface(inout FSurface S)
{
    S.Emissive = CustomPrimitiveData4(0).rgb * S_Gain + V_Offset.rgb;
})";
    Desc.Scalars.push_back({"Gain", {1.f}});
    Desc.Vectors.push_back({"Offset", {0.f, 0.f, 0.f, 0.f}});
    std::string Error;
    ASSERT_TRUE(FMaterialShaderRegistry::Register("TestCustomData", Desc, &Error)) << Error;
    UMaterial* Material = MakeMaterial(FLinearColor::White, BLEND_Opaque, MSM_Unlit);
    Material->ShaderName = "TestCustomData";
    // The material's own defaults must win over those in the description. With a gain of 1 and no
    // offset the result would be (1, 0.5, 0) instead of the expected colour.
    Material->SetScalarParameterDefault(FName("Gain"), 0.5f);
    Material->SetVectorParameterDefault(FName("Offset"), FLinearColor(0.f, 0.f, 0.25f, 0.f));
    AStaticMeshActor* Panel = SpawnMesh("/Engine/BasicShapes/Plane.Plane", FVector(300.0, 0.0, 0.0),
                                        FVector(20.0, 20.0, 1.0), Material, FRotator(90.0, 0.0, 0.0));
    Panel->GetStaticMeshComponent()->SetCustomPrimitiveDataVector4(0, FVector4(1.0, 0.5, 0.0, 1.0));
    USceneCaptureComponent2D* Capture = MakeCapture(FVector::ZeroVector);
    Capture->CaptureScene();
    const FColor C = At(Read(Capture), Width, Width / 2, Height / 2);
    // The primitive's data (1, 0.5, 0) times the gain 0.5 is (0.5, 0.25, 0); the offset adds 0.25
    // to blue.
    const FColor Expected = FLinearColor(0.5f, 0.25f, 0.25f).ToFColor(true);
    EXPECT_NEAR(C.R, Expected.R, 2);
    EXPECT_NEAR(C.G, Expected.G, 2);
    EXPECT_NEAR(C.B, Expected.B, 2);

    FMaterialShaderDesc Broken;
    Broken.SurfaceSource = "void RBLSurface(inout FSurface S) { S.Emissive = Nonsense; }";
    EXPECT_FALSE(FMaterialShaderRegistry::Register("TestBroken", Broken, &Error));
    EXPECT_FALSE(Error.empty());
    // The registry outlasts the test, so both names are taken out again and can be registered
    // anew.
    FMaterialShaderRegistry::Unregister("TestCustomData");
    FMaterialShaderRegistry::Unregister("TestBroken");
}

TEST_F(SceneCaptures, TranslucencySortsByPriorityBeforeDistance)
{
    // Two overlapping translucent panels: the nearer is drawn first when its priority is lower.
    AStaticMeshActor* Near =
        SpawnMesh("/Engine/BasicShapes/Plane.Plane", FVector(200.0, 0.0, 0.0), FVector(20.0, 20.0, 1.0),
                  MakeMaterial(FLinearColor::Red, BLEND_Translucent, MSM_Unlit, 0.8f), FRotator(90.0, 0.0, 0.0));
    AStaticMeshActor* Far =
        SpawnMesh("/Engine/BasicShapes/Plane.Plane", FVector(300.0, 0.0, 0.0), FVector(20.0, 20.0, 1.0),
                  MakeMaterial(FLinearColor::Blue, BLEND_Translucent, MSM_Unlit, 0.8f), FRotator(90.0, 0.0, 0.0));
    USceneCaptureComponent2D* Capture = MakeCapture(FVector::ZeroVector);
    // With an opacity of 0.8 the panel drawn last gives 0.8 of its colour and leaves 0.2 of what
    // lies under it. Far first therefore ends at 0.8 red and 0.16 blue, and the other order swaps
    // these.
    Capture->CaptureScene();
    FColor C = At(Read(Capture), Width, Width / 2, Height / 2);
    EXPECT_GT(C.R, C.B); // far first, near over it
    // A lower priority draws earlier whatever the distance, so the nearer panel now ends up under
    // the farther one.
    Near->GetStaticMeshComponent()->SetTranslucentSortPriority(-1);
    Capture->CaptureScene();
    C = At(Read(Capture), Width, Width / 2, Height / 2);
    EXPECT_GT(C.B, C.R); // near drawn first now, far over it
    (void)Far;
}

TEST_F(SceneCaptures, TheForegroundLayerDrawsOverTheWorldAndSortsAmongItself)
{
    // A near opaque wall hides two panels behind it, until a panel is put in the foreground.
    Wall(FLinearColor(0.f, 0.f, 1.f), 150.0);
    // An opacity of 1 makes this panel cover completely while it still goes through the
    // translucent pass. The pair thus tests one translucent and one opaque panel against the
    // foreground layer.
    AStaticMeshActor* Red =
        SpawnMesh("/Engine/BasicShapes/Plane.Plane", FVector(250.0, 0.0, 0.0), FVector(20.0, 20.0, 1.0),
                  MakeMaterial(FLinearColor::Red, BLEND_Translucent, MSM_Unlit, 1.f), FRotator(90.0, 0.0, 0.0));
    AStaticMeshActor* Green =
        SpawnMesh("/Engine/BasicShapes/Plane.Plane", FVector(350.0, 0.0, 0.0), FVector(20.0, 20.0, 1.0),
                  MakeMaterial(FLinearColor::Green, BLEND_Opaque, MSM_Unlit), FRotator(90.0, 0.0, 0.0));
    USceneCaptureComponent2D* Capture = MakeCapture(FVector::ZeroVector);
    // Draws again on each call, so a change of layer made just before it is in the colour
    // returned.
    const auto Center = [&]()
    {
        Capture->CaptureScene();
        return At(Read(Capture), Width, Width / 2, Height / 2);
    };
    struct FCase
    {
        const char* What;
        bool bRedFront;
        bool bGreenFront;
        char Shown; // 'B' blue, 'R' red, 'G' green
    };
    const FCase Cases[] = {
        {"both in the world", false, false, 'B'},
        {"the translucent panel in front", true, false, 'R'},
        {"the opaque panel in front", false, true, 'G'},
        {"both in front: the nearer wins among them", true, true, 'R'},
    };
    for (const FCase& Case : Cases)
    {
        // Both groups are set in each case, because the panels are reused and would otherwise keep
        // the layer of the case before.
        Red->GetStaticMeshComponent()->SetDepthPriorityGroup(Case.bRedFront ? SDPG_Foreground : SDPG_World);
        Green->GetStaticMeshComponent()->SetDepthPriorityGroup(Case.bGreenFront ? SDPG_Foreground : SDPG_World);
        const FColor C = Center();
        const uint8_t Top = std::max({C.R, C.G, C.B});
        // Ties go to blue, so a black picture would read as 'B'. The check on Top below rejects
        // such a picture.
        const char Shown = Top == C.B ? 'B' : (Top == C.R ? 'R' : 'G');
        EXPECT_EQ(Shown, Case.Shown) << Case.What << ": " << int(C.R) << " " << int(C.G) << " " << int(C.B);
        EXPECT_GT(Top, 200) << Case.What;
    }
}

TEST_F(SceneCaptures, CameraFadeAndFieldOfViewInTheGameView)
{
    Wall(FLinearColor(0.f, 0.f, 1.f));
    AActor* CameraActor = World->SpawnActor<AActor>(FVector::ZeroVector, FRotator(0.0, 0.0, 0.0));
    UCameraComponent* Camera = NewObject<UCameraComponent>(CameraActor);
    CameraActor->SetRootComponent(Camera);
    CameraActor->AddInstanceComponent(Camera);
    Camera->RegisterComponent();
    Camera->Activate();
    APlayerController* Controller = World->GetFirstPlayerController();
    ASSERT_NE(Controller, nullptr);
    ASSERT_NE(Controller->PlayerCameraManager, nullptr);
    // The manager asks the view target for its view during a tick. Each change to the camera below
    // therefore needs a Tick before the pixels are read, or they would show the previous frame.
    Controller->PlayerCameraManager->SetViewTarget(CameraActor);
    Tick(1);
    std::vector<FColor> View;
    int W = 0, H = 0;
    // The read fills in the game view's own size, which need not be that of the captures. W and H
    // are used for indexing from here on.
    ASSERT_TRUE(FRenderModule::ReadGameViewPixels(View, W, H));
    EXPECT_GT(At(View, W, W / 2, H / 2).B, 200);
    EXPECT_NEAR(Controller->PlayerCameraManager->GetFOVAngle(), 90.f, 1e-4);

    // A fade amount of 1 replaces the picture completely, so the blue wall must vanish and not
    // just be tinted.
    Controller->PlayerCameraManager->SetManualCameraFade(1.f, FLinearColor::Red, false);
    Tick(1);
    ASSERT_TRUE(FRenderModule::ReadGameViewPixels(View, W, H));
    EXPECT_GT(At(View, W, W / 2, H / 2).R, 200);
    EXPECT_LT(At(View, W, W / 2, H / 2).B, 20);
    Controller->PlayerCameraManager->StopCameraFade();

    // The additive offset moves the view: shifted far right the wall's left edge comes in.
    Camera->AddAdditiveOffset(FTransform(FVector(0.0, 2500.0, 0.0)), 0.f);
    // At a distance of 300 the 90 degree view reaches 300 to each side. Moved 2500 to the right it
    // spans Y from 2200 to 2800, so its right edge looks past the wall.
    Tick(1);
    ASSERT_TRUE(FRenderModule::ReadGameViewPixels(View, W, H));
    EXPECT_LT(At(View, W, W - 4, H / 2).B, 20);
    Camera->ClearAdditiveOffset();
    Tick(1);
    ASSERT_TRUE(FRenderModule::ReadGameViewPixels(View, W, H));
    EXPECT_GT(At(View, W, W - 4, H / 2).B, 200);
}

TEST_F(SceneCaptures, FloatTargetsReadBackThroughTheSrgbRule)
{
    UTextureRenderTarget2D* Target = NewObject<UTextureRenderTarget2D>(nullptr);
    // The clear colour is set before the target is created. Nothing is drawn into it, so the reads
    // below return this colour.
    Target->ClearColor = FLinearColor(0.5f, 0.2f, 1.f, 1.f);
    Target->InitCustomFormat(8, 8, RTF_RGBA16f, false);
    FTextureRenderTargetResource* Resource = Target->GameThread_GetRenderTargetResource();
    ASSERT_NE(Resource, nullptr);
    std::vector<FColor> Pixels;
    ASSERT_TRUE(Resource->ReadPixels(Pixels));
    ASSERT_EQ(Pixels.size(), 64u);
    const FColor Gamma = FLinearColor(0.5f, 0.2f, 1.f).ToFColor(true);
    EXPECT_NEAR(Pixels[0].R, Gamma.R, 1);
    EXPECT_NEAR(Pixels[0].G, Gamma.G, 1);
    EXPECT_EQ(Pixels[0].B, 255);
    FReadSurfaceDataFlags Linear;
    // Without the gamma step the stored value is just scaled by 255: 0.5 gives 127 and 0.2 gives
    // 51. The default read above gives about 188 and 124 for the same texels.
    Linear.bLinearToGamma = false;
    ASSERT_TRUE(Resource->ReadPixels(Pixels, Linear));
    EXPECT_NEAR(Pixels[0].R, 127, 1);
    EXPECT_NEAR(Pixels[0].G, 51, 1);
    std::vector<FLinearColor> Floats;
    ASSERT_TRUE(Resource->ReadLinearColorPixels(Floats));
    EXPECT_NEAR(Floats[0].R, 0.5f, 1e-3);

    // The resource is fetched again after each resize instead of using the earlier pointer. The
    // read sizes the array itself, here to 16 x 4 = 64 pixels.
    Target->ResizeTarget(16, 4);
    ASSERT_TRUE(Target->GameThread_GetRenderTargetResource()->ReadPixels(Pixels));
    EXPECT_EQ(Pixels.size(), 64u);
    // A zero size leaves the target without a resource, so callers must expect null from this
    // getter.
    Target->ResizeTarget(0, 0);
    EXPECT_EQ(Target->GameThread_GetRenderTargetResource(), nullptr);
}

TEST_F(SceneCaptures, CanvasDrawsTilesAndTextIntoATarget)
{
    UTextureRenderTarget2D* Target =
        FRenderingLibrary::CreateRenderTarget2D(World, 256, 128, RTF_RGBA8_SRGB, FLinearColor::Black);
    ASSERT_NE(Target, nullptr);
    FRenderingLibrary::ClearRenderTarget2D(World, Target, FLinearColor(0.f, 0.f, 0.f, 1.f));
    UCanvas* Canvas = nullptr;
    FVector2D Size;
    FDrawToRenderTargetContext Context;
    // Begin hands out the canvas, the target's size and a context. The same context must go to
    // End, and the pixels are read after that.
    FRenderingLibrary::BeginDrawCanvasToRenderTarget(World, Target, Canvas, Size, Context);
    ASSERT_NE(Canvas, nullptr);
    EXPECT_EQ(Size.X, 256.0);
    FCanvasTileItem Tile(FVector2D(10.0, 10.0), FVector2D(40.0, 20.0), FLinearColor(1.f, 0.55f, 0.06f, 1.f));
    Tile.BlendMode = SE_BLEND_Opaque;
    Canvas->DrawItem(Tile);
    UFont* Font = UFont::GetDefaultFont();
    ASSERT_NE(Font, nullptr);
    FCanvasTextItem Text(FVector2D(10.0, 60.0), "REELBRAWL", Font, FLinearColor::White);
    // Dividing 48 by the font's line height scales a line to 48 pixels, whatever size the font was
    // made at. TextSize is checked against the same number at the end.
    Text.Scale = FVector2D(48.0 / Font->GetMaxCharHeight(), 48.0 / Font->GetMaxCharHeight());
    Canvas->DrawItem(Text);
    FRenderingLibrary::EndDrawCanvasToRenderTarget(World, Context);

    std::vector<FColor> Pixels;
    ASSERT_TRUE(Target->GameThread_GetRenderTargetResource()->ReadPixels(Pixels));
    // The tile covers columns 10 to 50 and rows 10 to 30, so column 30 of row 20 is its middle.
    // The index is the row times the width of 256, plus the column.
    const FColor TileColor = Pixels[20 * 256 + 30];
    const FColor Expected = FLinearColor(1.f, 0.55f, 0.06f).ToFColor(true);
    EXPECT_NEAR(TileColor.R, Expected.R, 1);
    EXPECT_NEAR(TileColor.G, Expected.G, 1);
    EXPECT_NEAR(TileColor.B, Expected.B, 1);
    EXPECT_EQ(Pixels[5 * 256 + 5].R, 0); // outside the tile
    int White = 0;
    // The rows scanned start at the text's top and reach just beyond its 48 pixels. Counting
    // bright pixels proves that glyphs were drawn without depending on their exact shapes.
    for (int Y = 60; Y < 110; ++Y)
    {
        for (int X = 10; X < 250; ++X)
        {
            White += Pixels[static_cast<size_t>(Y) * 256 + X].R > 200 ? 1 : 0;
        }
    }
    EXPECT_GT(White, 300);
    const FVector2D TextSize = Canvas->TextSize(Font, "REELBRAWL", Text.Scale);
    EXPECT_NEAR(TextSize.Y, 48.0, 1e-3);
}

TEST_F(SceneCaptures, CpuTexturesShowTheirPixels)
{
    UTexture2D* Texture = UTexture2D::CreateTransient(2, 1);
    ASSERT_NE(Texture, nullptr);
    EXPECT_EQ(Texture->GetPixels().size(), 2u);
    // One pixel does not fill a 2 x 1 texture, so the call is refused; the array must match the
    // size exactly.
    EXPECT_FALSE(Texture->SetPixels({FColor::Red}));
    // Both texels get the same colour, so the picture's centre does not depend on where it falls
    // between them or on filtering.
    ASSERT_TRUE(Texture->SetPixels({FColor(255, 0, 0), FColor(255, 0, 0)}));
    UMaterial* Material = MakeMaterial(FLinearColor::White, BLEND_Opaque, MSM_Unlit);
    Material->SetTextureParameterDefault(FName("Image"), Texture);
    SpawnMesh("/Engine/BasicShapes/Plane.Plane", FVector(300.0, 0.0, 0.0), FVector(20.0, 20.0, 1.0), Material,
              FRotator(90.0, 0.0, 0.0));
    USceneCaptureComponent2D* Capture = MakeCapture(FVector::ZeroVector);
    Capture->CaptureScene();
    EXPECT_GT(At(Read(Capture), Width, Width / 2, Height / 2).R, 200);
    // Writing through GetPixels changes the copy held in memory. UpdateResource passes it on to
    // the renderer, so the capture must come after it.
    Texture->GetPixels()[0] = FColor(0, 0, 255);
    Texture->GetPixels()[1] = FColor(0, 0, 255);
    Texture->UpdateResource();
    Capture->CaptureScene();
    const FColor C = At(Read(Capture), Width, Width / 2, Height / 2);
    EXPECT_GT(C.B, 200);
    EXPECT_LT(C.R, 20);
    EXPECT_EQ(UTexture2D::CreateTransient(0, 4), nullptr);
}

TEST_F(SceneCaptures, KeyLightShadowsFollowTheCastShadowFlag)
{
    AStaticMeshActor* Blocker = nullptr;
    USceneCaptureComponent2D* Capture = SunlitFloor(300.0, Blocker);
    Capture->CaptureScene();
    // The blocker is 200 cm wide and hangs over Y = 0, so under a vertical sun its shadow ends at
    // Y = 100. The point at Y = 300 stays lit and serves as the reference.
    const int Shaded = FloorLuma(Capture, FVector(500.0, 0.0, 0.0));
    const int Open = FloorLuma(Capture, FVector(500.0, 300.0, 0.0));
    EXPECT_LT(Shaded + 90, Open);
    Blocker->GetStaticMeshComponent()->SetCastShadow(false);
    Capture->CaptureScene();
    // The point that was shaded must now match the lit one, so a blocker that does not cast leaves
    // no trace on the floor.
    EXPECT_NEAR(FloorLuma(Capture, FVector(500.0, 0.0, 0.0)), Open, 12);
}

// A caster above the view, out of its sight, still shades the floor the view sees, up to the far
// end of the key light's depth range: casters are left out only where the light's box clips them.
TEST_F(SceneCaptures, AKeyLightCasterOutOfSightStillShadesTheView)
{
    AStaticMeshActor* Blocker = nullptr;
    // The view's upper edge is about 350 cm high where the blocker hangs. At 300 it was in the
    // picture, from 1500 up it is not.
    USceneCaptureComponent2D* Capture = SunlitFloor(1500.0, Blocker);

    // The light's eye is 10000 cm above the map's centre, which lies 1500 cm along the view.
    struct FCase
    {
        double Height;
        bool bShades;
    };
    // The map's centre lies 1500 cm along a view tilted down by 20 degrees, at a height of 250 -
    // 513 = -263, so the light's eye is at about 9737. A blocker at 9700 reaches up to 9710 and
    // still shades, while one at 9800 starts at 9790, behind the eye, and is clipped.
    const FCase Cases[] = {{1500.0, true}, {9000.0, true}, {9700.0, true}, {9800.0, false}};
    for (const FCase& Case : Cases)
    {
        Blocker->SetActorLocation(FVector(500.0, 0.0, Case.Height));
        Capture->CaptureScene();
        const int Under = FloorLuma(Capture, FVector(500.0, 0.0, 0.0));
        const int Open = FloorLuma(Capture, FVector(500.0, 300.0, 0.0));
        if (Case.bShades)
        {
            EXPECT_LT(Under + 90, Open) << Case.Height;
        }
        else
        {
            EXPECT_NEAR(Under, Open, 12) << Case.Height;
        }
    }
}

// Without a window the render scale is not a capture's to follow: a white box's slanted edge stays
// sharp at scale 0.25.
TEST_F(SceneCaptures, AHeadlessCaptureIgnoresTheRenderScale)
{
    // The roll of 30 degrees turns the near face about the view axis, so its edges cross the pixel
    // grid at a slant. A picture drawn small and enlarged would show grey steps along them.
    SpawnMesh("/Engine/BasicShapes/Cube.Cube", FVector(300.0, 0.0, 0.0), FVector(1.0, 1.0, 1.0),
              MakeMaterial(FLinearColor::White, BLEND_Opaque, MSM_Unlit), FRotator(0.0, 0.0, 30.0));
    USceneCaptureComponent2D* Capture = SpawnCapture(FVector::ZeroVector, 128, 128);
    Capture->bFollowRenderScale = true;
    FRenderModule::SetRenderScale(0.25f);
    Capture->CaptureScene();
    // The scale is global to the renderer, so it goes back to 1 as soon as the picture is taken,
    // before any check.
    FRenderModule::SetRenderScale(1.f);
    int White = 0;
    int Grey = 0;
    for (const FColor& P : Read(Capture))
    {
        White += P.R == 255 ? 1 : 0;
        // Counts the pixels that are neither background nor face. The face covers roughly 650
        // pixels, so the limit of 300 for white leaves a wide margin, while fewer than 4 grey ones
        // are tolerated.
        Grey += P.R > 20 && P.R < 235 ? 1 : 0;
    }
    EXPECT_GT(White, 300);
    EXPECT_LT(Grey, 4);
}

TEST_F(SceneCaptures, InstancedMeshesDrawEveryInstance)
{
    AActor* Actor = World->SpawnActor<AActor>(FVector(400.0, 0.0, 0.0), FRotator(0.0, 0.0, 0.0));
    UInstancedStaticMeshComponent* Instances = NewObject<UInstancedStaticMeshComponent>(Actor);
    Actor->SetRootComponent(Instances);
    Actor->AddInstanceComponent(Instances);
    Instances->RegisterComponent();
    Instances->SetWorldLocation(FVector(400.0, 0.0, 0.0));
    Instances->SetStaticMesh(Shape("/Engine/BasicShapes/Cube.Cube"));
    Instances->SetMaterial(0, MakeMaterial(FLinearColor::Green, BLEND_Opaque, MSM_Unlit));
    // Instance transforms are relative to the component at X = 400. The cubes therefore stand at Y
    // = -150 and 150, with their near faces at X = 350, where the pixels are projected.
    Instances->AddInstance(FTransform(FVector(0.0, -150.0, 0.0)));
    Instances->AddInstance(FTransform(FVector(0.0, 150.0, 0.0)));
    USceneCaptureComponent2D* Capture = MakeCapture(FVector::ZeroVector);
    Capture->CaptureScene();
    std::vector<FColor> Pixels = Read(Capture);
    int LX = 0, LY = 0, RX = 0, RY = 0, CX = 0, CY = 0;
    Project(FVector::ZeroVector, FVector(350.0, -150.0, 0.0), Width, Height, LX, LY);
    Project(FVector::ZeroVector, FVector(350.0, 150.0, 0.0), Width, Height, RX, RY);
    Project(FVector::ZeroVector, FVector(350.0, 0.0, 0.0), Width, Height, CX, CY);
    EXPECT_GT(At(Pixels, Width, LX, LY).G, 200);
    EXPECT_GT(At(Pixels, Width, RX, RY).G, 200);
    EXPECT_LT(At(Pixels, Width, CX, CY).G, 20); // nothing at the component's own origin

    // The transform is again read in the component's space: the zero offset puts the first cube at
    // X = 400, in the middle of the picture, and not at the capture.
    Instances->UpdateInstanceTransform(0, FTransform(FVector(0.0, 0.0, 0.0)), false, true);
    // Index 1 is the last instance, so removing it leaves index 0 where it was.
    Instances->RemoveInstance(1);
    Capture->CaptureScene();
    Pixels = Read(Capture);
    EXPECT_GT(At(Pixels, Width, CX, CY).G, 200);
    EXPECT_LT(At(Pixels, Width, RX, RY).G, 20);
    Instances->ClearInstances();
    Capture->CaptureScene();
    EXPECT_LT(At(Read(Capture), Width, CX, CY).G, 20);
}

TEST_F(SceneCaptures, SkinnedMeshesDrawInTheirPose)
{
    // Two bones, a quad skinned to the second: moving that bone moves the quad.
    USkeletalMesh* Mesh = NewObject<USkeletalMesh>(nullptr);
    // The parent index -1 marks the root, and hand names bone 0 as its parent. Parents come first,
    // so the index given must already exist.
    Mesh->GetRefSkeleton().AddBone(FName("root"), -1, FTransform::Identity);
    Mesh->GetRefSkeleton().AddBone(FName("hand"), 0, FTransform::Identity);
    Mesh->Positions = {FVector3f(0.f, -40.f, -40.f), FVector3f(0.f, 40.f, -40.f), FVector3f(0.f, 40.f, 40.f),
                       FVector3f(0.f, -40.f, 40.f)};
    Mesh->Normals.assign(4, FVector3f(-1.f, 0.f, 0.f));
    Mesh->UVs.resize(4);
    Mesh->SkinWeights.resize(4);
    for (FSkinWeightInfo& W : Mesh->SkinWeights)
    {
        // Binds the four vertices to bone 1, the hand. Only the bone index is set, the weights
        // keep the defaults of the structure.
        W.InfluenceBones[0] = 1;
    }
    Mesh->Indices = {0, 1, 2, 0, 2, 3};
    // The arrays are filled directly, so the mesh has to be told once they are complete and before
    // a component uses it.
    Mesh->MarkDataChanged();
    AActor* Actor = World->SpawnActor<AActor>(FVector(400.0, 0.0, 0.0), FRotator(0.0, 0.0, 0.0));
    UPoseableMeshComponent* Pose = NewObject<UPoseableMeshComponent>(Actor);
    Actor->SetRootComponent(Pose);
    Actor->AddInstanceComponent(Pose);
    Pose->RegisterComponent();
    Pose->SetWorldLocation(FVector(400.0, 0.0, 0.0));
    Pose->SetSkeletalMesh(Mesh);
    Pose->SetMaterial(0, MakeMaterial(FLinearColor::Red, BLEND_Opaque, MSM_Unlit));
    USceneCaptureComponent2D* Capture = MakeCapture(FVector::ZeroVector);
    Capture->CaptureScene();
    int CX = 0, CY = 0, SX = 0, SY = 0;
    Project(FVector::ZeroVector, FVector(400.0, 0.0, 0.0), Width, Height, CX, CY);
    Project(FVector::ZeroVector, FVector(400.0, 150.0, 0.0), Width, Height, SX, SY);
    EXPECT_GT(At(Read(Capture), Width, CX, CY).R, 200);
    // Moves the quad to between Y = 110 and 190, clear of the centre. The two sampled points lie
    // 150 cm apart, about columns 160 and 220, so the old and the new place are checked
    // separately.
    Pose->SetBoneLocationByName(FName("hand"), FVector(0.0, 150.0, 0.0), EBoneSpaces::ComponentSpace);
    Capture->CaptureScene();
    const std::vector<FColor> Moved = Read(Capture);
    EXPECT_LT(At(Moved, Width, CX, CY).R, 20);
    EXPECT_GT(At(Moved, Width, SX, SY).R, 200);
}

TEST_F(SceneCaptures, StarGlyphsRenderFromTheAtlas)
{
    // The yaw of 180 degrees turns the front of the text back towards the capture at the origin.
    AActor* Actor = World->SpawnActor<AActor>(FVector(300.0, 0.0, 0.0), FRotator(0.0, 180.0, 0.0));
    UTextRenderComponent* Text = NewObject<UTextRenderComponent>(Actor);
    Actor->SetRootComponent(Text);
    Actor->AddInstanceComponent(Text);
    Text->RegisterComponent();
    Text->SetWorldLocationAndRotation(FVector(300.0, 0.0, 0.0), FRotator(0.0, 180.0, 0.0));
    Text->SetHorizontalAlignment(EHTA_Center);
    Text->SetVerticalAlignment(EVRTA_TextCenter);
    Text->SetWorldSize(200.f);     // about 100 pixels a line
    Text->SetText("\xE2\x98\x85"); // black star: filled
    USceneCaptureComponent2D* Capture = MakeCapture(FVector::ZeroVector);
    Capture->CaptureScene();
    // Counts the bright pixels of the last picture and draws nothing itself, so CaptureScene must
    // run before each call.
    auto Covered = [&]()
    {
        int Count = 0;
        for (const FColor& C : Read(Capture))
        {
            Count += C.R > 128 ? 1 : 0;
        }
        return Count;
    };
    const int Filled = Covered();
    EXPECT_GT(Filled, 1200);
    Text->SetText("\xE2\x98\x86"); // white star: outline only
    Capture->CaptureScene();
    const int Outline = Covered();
    EXPECT_GT(Outline, 300);
    // The outline must cover less than three quarters of what the filled star covers, written with
    // integers to avoid a division. If the filled star had 1201 pixels, the outline could have 900
    // at most.
    EXPECT_LT(Outline * 4, Filled * 3);
}

TEST_F(SceneCaptures, MeshParticlesDrawTheirMesh)
{
    UParticleSystem* System = NewObject<UParticleSystem>(nullptr);
    UParticleLODLevel* Level = System->AddEmitter(FName("Chunks"))->GetLODLevel(0);
    Level->RequiredModule->EmitterLoops = 1;
    Level->RequiredModule->Material = MakeMaterial(FLinearColor::Blue, BLEND_Opaque, MSM_Unlit);
    Level->SpawnModule->BurstList.push_back({1, -1, 0.f});
    // The shortest and the longest life are both 5 seconds, so the particle has no random lifetime
    // and is still there when the picture is taken.
    Level->AddModule<UParticleModuleLifetime>()->Lifetime = {5.f, 5.f};
    Level->AddModule<UParticleModuleSize>()->StartSize = {FVector(80.0), FVector(80.0)};
    Level->AddModule<UParticleModuleTypeDataMesh>()->Mesh = Shape("/Engine/BasicShapes/Cube.Cube");
    FParticleSpawn::SpawnEmitterAtLocation(World, System, FVector(300.0, 0.0, 0.0));
    USceneCaptureComponent2D* Capture = MakeCapture(FVector::ZeroVector);
    // The particle appears when the system is simulated, so one tick has to pass before the
    // capture.
    Tick(1);
    Capture->CaptureScene();
    EXPECT_GT(At(Read(Capture), Width, Width / 2, Height / 2).B, 200);
}

namespace
{
// A view target that looks where it is told (as the player pawn follows the head).
class AViewProbe : public AActor, public IRenderViewTarget
{
public:
    using Super = AActor;
    // The actor's usual view is filled in first and then partly replaced, so the location is still
    // the actor's. In the other order the rotation and field of view set here could be
    // overwritten.
    void CalcCamera(float DeltaTime, FMinimalViewInfo& OutResult) override
    {
        RBLGetActorCameraView(this, DeltaTime, OutResult);
        OutResult.Rotation = LookRotation;
        OutResult.FOV = 60.f;
    }
    // Read afresh each time the view is computed, so a new value takes effect on the next tick
    // without setting the view target again.
    FRotator LookRotation = FRotator(0.0, 0.0, 0.0);
};
} // namespace

TEST_F(SceneCaptures, ViewTargetsComputeTheirOwnView)
{
    SpawnMesh("/Engine/BasicShapes/Plane.Plane", FVector(300.0, 0.0, 0.0), FVector(20.0, 20.0, 1.0),
              MakeMaterial(FLinearColor::Red, BLEND_Opaque, MSM_Unlit), FRotator(90.0, 0.0, 0.0));
    // The blue panel stands to the right, with a yaw of 90 to match. Turning the probe by 90
    // degrees must bring it to the centre in place of the red one.
    SpawnMesh("/Engine/BasicShapes/Plane.Plane", FVector(0.0, 300.0, 0.0), FVector(20.0, 20.0, 1.0),
              MakeMaterial(FLinearColor::Blue, BLEND_Opaque, MSM_Unlit), FRotator(90.0, 90.0, 0.0));
    AViewProbe* Probe = World->SpawnActor<AViewProbe>(FVector::ZeroVector, FRotator(0.0, 0.0, 0.0));
    APlayerController* Controller = World->GetFirstPlayerController();
    ASSERT_NE(Controller, nullptr);
    Controller->PlayerCameraManager->SetViewTarget(Probe);
    Tick(1);
    std::vector<FColor> View;
    int W = 0, H = 0;
    ASSERT_TRUE(FRenderModule::ReadGameViewPixels(View, W, H));
    EXPECT_GT(At(View, W, W / 2, H / 2).R, 200);
    // The field of view must come from the probe: 60, not the 90 that the plain camera gave in the
    // fade test.
    EXPECT_NEAR(Controller->PlayerCameraManager->GetFOVAngle(), 60.f, 1e-4);
    Probe->LookRotation = FRotator(0.0, 90.0, 0.0);
    Tick(1);
    ASSERT_TRUE(FRenderModule::ReadGameViewPixels(View, W, H));
    EXPECT_GT(At(View, W, W / 2, H / 2).B, 200);
    EXPECT_NEAR(Controller->PlayerCameraManager->GetCameraRotation().Yaw, 90.0, 1e-3);
}

TEST_F(SceneCaptures, CullDistanceAndViewEdgesDecideWhatDraws)
{
    AStaticMeshActor* Near = SpawnMesh("/Engine/BasicShapes/Cube.Cube", FVector(400.0, 0.0, 0.0), FVector(1.0),
                                       MakeMaterial(FLinearColor::Red, BLEND_Opaque, MSM_Unlit));
    // A long floor slab whose centre lies behind the capture still shows its near part.
    SpawnMesh("/Engine/BasicShapes/Cube.Cube", FVector(-400.0, 0.0, -120.0), FVector(20.0, 20.0, 0.1),
              MakeMaterial(FLinearColor::Green, BLEND_Opaque, MSM_Unlit));
    USceneCaptureComponent2D* Capture = MakeCapture(FVector::ZeroVector);
    Capture->CaptureScene();
    std::vector<FColor> Pixels = Read(Capture);
    EXPECT_GT(At(Pixels, Width, Width / 2, Height / 2).R, 200);
    // The slab runs from X = -1400 to 600 with its top at Z = -115. The second row from the bottom
    // meets that top about 210 cm ahead, so it must be green although the slab's centre is 400 cm
    // behind.
    EXPECT_GT(At(Pixels, Width, Width / 2, Height - 2).G, 200);
    // The cube stands 400 cm away, beyond a limit of 300, and must vanish. A limit of 0 below
    // means none at all, not a distance of zero.
    Near->GetStaticMeshComponent()->SetCullDistance(300.f);
    Capture->CaptureScene();
    EXPECT_LT(At(Read(Capture), Width, Width / 2, Height / 2).R, 20);
    Near->GetStaticMeshComponent()->SetCullDistance(0.f);
    Capture->CaptureScene();
    EXPECT_GT(At(Read(Capture), Width, Width / 2, Height / 2).R, 200);
}

// The game view and a headset's eyes (here: the game view and two captures of other sizes) draw at
// different sizes in every frame: each size keeps its scene colour target, so frames after the first
// make none, and each picture is still whole (its corners see the wall, nothing of another size).
TEST_F(SceneCaptures, AlternatingSizesKeepTheirSceneTargets)
{
    Wall(FLinearColor::Green);
    USceneCaptureComponent2D* Left = SpawnCapture(FVector::ZeroVector, 200, 224);
    USceneCaptureComponent2D* Small = SpawnCapture(FVector::ZeroVector, 200, 54); // as wide, less high
    const auto DrawFrame = [&]
    {
        Left->CaptureScene();
        Small->CaptureScene();
        Tick(1); // the 1280 x 720 game view
    };
    const int Before = FRenderModule::GetSceneColorTargetsMade();
    Left->CaptureScene();
    Small->CaptureScene();
    EXPECT_EQ(FRenderModule::GetSceneColorTargetsMade(), Before + 2) << "a size is its width and its height";
    // The first full frame also draws the game view, whose target may still have to be made. The
    // count is therefore taken after it, and the five frames that follow must add nothing.
    DrawFrame();
    const int Made = FRenderModule::GetSceneColorTargetsMade();
    for (int Frame = 0; Frame < 5; ++Frame)
    {
        DrawFrame();
    }
    EXPECT_EQ(FRenderModule::GetSceneColorTargetsMade(), Made);
    for (auto [Capture, W, H] : {std::tuple{Left, 200, 224}, std::tuple{Small, 200, 54}})
    {
        const std::vector<FColor> Pixels = Read(Capture);
        // The corners are where a picture would go wrong if it were drawn or copied at the size of
        // another target.
        for (auto [X, Y] : {std::pair{0, 0}, std::pair{W - 1, 0}, std::pair{0, H - 1}, std::pair{W - 1, H - 1}})
        {
            EXPECT_GT(At(Pixels, W, X, Y).G, 200) << W << " x " << H << " at " << X << ", " << Y;
        }
    }

    // The kept sizes are bounded: after ten other sizes the first is made anew.
    std::vector<USceneCaptureComponent2D*> Others;
    for (int Size = 0; Size < 10; ++Size)
    {
        // Ten widths from 40 to 49 at one height give ten new sizes, each needing a target of its
        // own.
        Others.push_back(SpawnCapture(FVector::ZeroVector, 40 + Size, 40));
        Others.back()->CaptureScene();
    }
    const int AfterOthers = FRenderModule::GetSceneColorTargetsMade();
    EXPECT_EQ(AfterOthers, Made + 10);
    // The ten others have pushed this size out, so it is made again. That in turn drops the least
    // recent one, Others[4], and leaves Left with Others[5] to Others[9]. A Tick in this part
    // would bring in the game view's size and upset the count.
    Left->CaptureScene();
    EXPECT_EQ(FRenderModule::GetSceneColorTargetsMade(), AfterOthers + 1);

    // Six sizes are kept, the least recently used going first: with the first one, the five last
    // others are still there; the sixth last is not.
    for (int Other = 5; Other < 10; ++Other)
    {
        Others[static_cast<size_t>(Other)]->CaptureScene();
    }
    EXPECT_EQ(FRenderModule::GetSceneColorTargetsMade(), AfterOthers + 1);
    // This size was dropped when Left came back, so drawing it makes the second new target since
    // AfterOthers.
    Others[4]->CaptureScene();
    EXPECT_EQ(FRenderModule::GetSceneColorTargetsMade(), AfterOthers + 2);
}

// A headless renderer that draws no game view unless a screenshot asks for one.
class UnwatchedCaptures : public SceneCaptures
{
public:
    // Starts the world module before the renderer and asks for a headless one. The result goes
    // into bRendering, the flag that the fixture uses.
    static void SetUpTestSuite()
    {
        FWorldModule::Startup();
        FRenderStartupParams Params;
        Params.Mode = ERenderMode::Headless;
        Params.Width = Width;
        Params.Height = Height;
        bRendering = FRenderModule::Startup(Params);
    }
};

TEST_F(UnwatchedCaptures, ACaptureForThePictureWaitsForAFrameThatDrawsOneOrARead)
{
    Wall(FLinearColor::Red);
    USceneCaptureComponent2D* ForPicture = MakeCapture(FVector::ZeroVector);
    ForPicture->bCaptureEveryFrame = true;
    ForPicture->bOnlyOnDrawnFrames = true;
    USceneCaptureComponent2D* Always = MakeCapture(FVector::ZeroVector);
    Always->bCaptureEveryFrame = true;
    // Two captures differ in bOnlyOnDrawnFrames alone. After three frames without a picture the
    // plain one has drawn three times and the other not at all.
    Tick(3);
    EXPECT_EQ(ForPicture->GetCaptureCount(), 0u) << "no picture drawn, nothing captured";
    EXPECT_EQ(Always->GetCaptureCount(), 3u);
    EXPECT_GT(At(Read(ForPicture), Width, Width / 2, Height / 2).R, 200) << "a read draws the skipped picture";
    EXPECT_EQ(ForPicture->GetCaptureCount(), 1u);
    // The first read made up for the skipped capture and left nothing owing, so a second one
    // returns the same picture without drawing.
    Read(ForPicture);
    EXPECT_EQ(ForPicture->GetCaptureCount(), 1u) << "once";

    const std::string Shot = TempDir("unwatched") + "/Shot.png";
    // A requested screenshot makes the next frame draw the game view, and that is what lets the
    // waiting capture run. The request holds for one frame, so it is made again further down.
    FScreenshotRequest::RequestScreenshot(Shot, false, false);
    Tick(1);
    EXPECT_EQ(ForPicture->GetCaptureCount(), 2u) << "the screenshot's frame draws it";
    Read(ForPicture);
    EXPECT_EQ(ForPicture->GetCaptureCount(), 2u) << "nothing skipped since";

    // Now a move is the trigger instead of the frame. No read is made before the next screenshot,
    // because a read would draw the skipped picture and change the count.
    ForPicture->bCaptureEveryFrame = false;
    ForPicture->bCaptureOnMovement = true;
    ForPicture->SetWorldLocation(FVector(0.0, 1.0, 0.0));
    Tick(2);
    EXPECT_EQ(ForPicture->GetCaptureCount(), 2u) << "a move waits for a drawn frame too";
    FScreenshotRequest::RequestScreenshot(Shot, false, false);
    Tick(1);
    EXPECT_EQ(ForPicture->GetCaptureCount(), 3u);

    // The deferred capture is drawn in the tick, although that frame draws no game view, and the
    // direct one at once. Together they take the count from 3 to 5.
    ForPicture->CaptureSceneDeferred();
    Tick(1);
    ForPicture->CaptureScene();
    EXPECT_EQ(ForPicture->GetCaptureCount(), 5u) << "asked-for captures draw on any frame";
}
