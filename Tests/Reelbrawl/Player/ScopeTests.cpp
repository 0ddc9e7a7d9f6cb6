#include "CombatTestFixture.h"
#include "Support/HeadlessPictures.h"

#include "Player/RBLPlayerPawn.h"
#include "SceneFlow/RBLGameMode.h"

#include "Render/CameraComponent.h"
#include "Render/ImageUtils.h"
#include "Render/ProceduralMeshComponent.h"
#include "Render/RenderModule.h"
#include "Render/SceneCaptureComponent2D.h"
#include "Render/TextRenderComponent.h"
#include "Render/TextureRenderTarget2D.h"

#include "XR/SimulatedXRDevice.h"

#include "World/AssetRegistry.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/MaterialInterface.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshActor.h"
#include "World/StaticMeshComponent.h"
#include "World/WorldModule.h"

#include "Core/CommandLine.h"
#include "Core/FileUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace
{
const FVector ScopeEye(-9.5, 0.0, 13.5);

// The scope, with the renderer running headless, so the lens's picture is checked.
template <class TBase> class TScopeTest : public THeadlessPictures<TBase, 320, 180>
{
protected:
    // Few frames to draw: the lens's target is 768 pixels square and drawn on the processor.
    double FrameSeconds() const override { return 0.1; }

    void TearDown() override
    {
        if (this->Headset())
        {
            this->Headset()->ReleaseAllKeys();
            this->Game().Step(2);
        }
        TBase::TearDown();
    }

    // The right hand's gun placed so that its scope's eye point lies at a world point, along +X.
    void PlaceScopeEye(const FVector& EyeWorld)
    {
        const FVector Pivot = EyeWorld - ScopeEye;
        const FVector Aim = Pivot - FVector(-8.0, 0.0, -3.0);
        const FVector Local = this->Pawn()->VROrigin->GetComponentTransform().InverseTransformPosition(Aim);
        this->Headset()->SetControllerPose(EControllerHand::Right, EXRControllerPose::Aim, FQuat::Identity, Local);
        this->Headset()->SetControllerPose(EControllerHand::Right, EXRControllerPose::Grip, FQuat::Identity, Local);
    }

    // A glowing red block, 60 cm across, far ahead of a point.
    void PlaceRedTarget(const FVector& Ahead)
    {
        AStaticMeshActor* Block =
            this->GetWorld()->template SpawnActor<AStaticMeshActor>(Ahead, FRotator(0.0, 0.0, 0.0));
        ASSERT_NE(Block, nullptr);
        UStaticMeshComponent* Mesh = Block->GetStaticMeshComponent();
        Mesh->SetStaticMesh(FAssetRegistry::Find<UStaticMesh>("/Engine/BasicShapes/Cube.Cube"));
        Mesh->SetWorldScale3D(FVector(0.2, 0.6, 0.6));
        UMaterialInstanceDynamic* Red = UMaterialInstanceDynamic::Create(
            FAssetRegistry::Find<UMaterialInterface>("/Game/RBL/Materials/M_RBL_Emissive.M_RBL_Emissive"), Block);
        ASSERT_NE(Red, nullptr);
        Red->SetVectorParameterValue("Color", FLinearColor(1.f, 0.f, 0.f, 1.f));
        Mesh->SetMaterial(0, Red);
    }

    // The centre of the lens's picture; with a file name the picture is kept beside the test for a
    // person to look at.
    FColor LensCenter(const char* SaveAs = nullptr) const
    {
        std::vector<FColor> Pixels;
        UTextureRenderTarget2D* Target = this->Pawn()->ScopeTarget;
        FTextureRenderTargetResource* Surface = Target ? Target->GameThread_GetRenderTargetResource() : nullptr;
        if (!Surface || !Surface->ReadPixels(Pixels) || Pixels.empty())
        {
            return FColor(0, 0, 0, 0);
        }
        std::vector<uint8_t> Png;
        if (SaveAs && FImageUtils::PNGCompressImageArray(Target->SizeX, Target->SizeY, Pixels, Png))
        {
            FFileUtil::SaveBytesToFile((std::filesystem::current_path() / SaveAs).string(), Png);
        }
        return Pixels[static_cast<size_t>(Target->SizeY / 2) * Target->SizeX + Target->SizeX / 2];
    }
};

using FScope = TScopeTest<FCombatVRTest>;
using FFlatScope = TScopeTest<FCombatTest>;

bool IsRed(const FColor& C)
{
    return C.R > 150 && C.G < 80 && C.B < 80;
}

TEST_F(FScope, TheLensFillsTheViewOnlyWhileTheEyeIsBehindIt)
{
    ASSERT_TRUE(bRendering) << NoRenderer();
    RollTake();
    ARBLPlayerPawn* P = Pawn();
    // The left eye 2 cm off the scope's axis and 10 cm behind its eye point: target blend 0.8.
    Headset()->SetEyeOffsets(FVector(0.0, -3.0, 0.0), FVector(0.0, 3.0, 0.0));
    const FVector Head = P->GetHeadLocation();
    const FVector Eye = Head + FVector(10.0, -1.0, 0.0);
    P->SetHandWeapon(1, ERBLWeapon::Sniper);

    // Lowered: no capture, the lens hidden, the target's picture still empty.
    PlaceScopeEye(Eye - FVector(0.0, 0.0, 40.0));
    PlaceRedTarget(Eye + FVector(1500.0, 0.0, 0.0));
    Game().Step(10);
    ASSERT_EQ(P->ScopedHand, 1);
    EXPECT_FLOAT_EQ(P->ScopeBlend, 0.f);
    EXPECT_FALSE(P->ScopeLens->IsVisible());
    EXPECT_FALSE(P->ScopeCapture->bCaptureEveryFrame);
    EXPECT_FALSE(IsRed(LensCenter()));

    // Raised to the eye: the blend rises toward 0.8 and the lens floats in front of the eye.
    PlaceScopeEye(Eye);
    Game().StepSeconds(1.5);
    EXPECT_NEAR(P->ScopeBlend, 0.8f, 1e-3);
    const double S = 0.8 * 0.8 * (3.0 - 2.0 * 0.8);
    EXPECT_NEAR(P->ScopeLens->GetComponentScale().X, 2.0 + 46.0 * S, 0.02);
    EXPECT_NEAR(P->ScopeCapture->FOVAngle, 12.0 - 5.0 * S, 0.01);
    EXPECT_TRUE(P->ScopeLens->IsVisible());
    EXPECT_TRUE(P->ScopeCapture->bCaptureEveryFrame);
    EXPECT_FALSE(P->ScopeCross->IsVisible()) << "the cross is never shown";
    EXPECT_FALSE(P->ScopeFrame->IsVisible());
    EXPECT_TRUE(IsRed(LensCenter("ScopeLensView.png"))) << "the magnified target fills the lens";

    // Lowered again, the scope closes twice as fast as it opened and stops capturing.
    PlaceScopeEye(Eye - FVector(0.0, 0.0, 40.0));
    Game().StepSeconds(0.6);
    EXPECT_LT(P->ScopeBlend, 0.01f);
    EXPECT_FALSE(P->ScopeCapture->bCaptureEveryFrame);
    const uint64_t Captures = P->ScopeCapture->GetCaptureCount();
    Game().Step(5);
    EXPECT_EQ(P->ScopeCapture->GetCaptureCount(), Captures);
}

TEST_F(FScope, AScopedGunInTheLeftHandGetsTheScopeUnlessTheRightHoldsOne)
{
    RollTake();
    ARBLPlayerPawn* P = Pawn();
    P->SetHandWeapon(0, ERBLWeapon::ScopedRifle);
    Game().Step(1);
    EXPECT_EQ(P->ScopedHand, 0);
    EXPECT_EQ(P->ScopeLens->GetAttachParent(), P->Hands[0].GunPivot);
    EXPECT_EQ(P->ScopeCapture->GetAttachParent(), P->Hands[0].Muzzle);
    P->SetHandWeapon(1, ERBLWeapon::Sniper);
    Game().Step(1);
    EXPECT_EQ(P->ScopedHand, 1) << "the right hand first";
    EXPECT_EQ(P->ScopeLens->GetAttachParent(), P->Hands[1].GunPivot);
}

TEST_F(FFlatScope, TheLensStaysOnTheGunAndTheGripZoomsTheView)
{
    ASSERT_TRUE(bRendering) << NoRenderer();
    RollTake();
    ARBLPlayerPawn* P = Pawn();
    const float Default = P->DefaultFOV;
    P->SetHandWeapon(0, ERBLWeapon::Sniper);
    Game().Step(1);
    EXPECT_EQ(P->ScopedHand, -1) << "only the right hand counts on a flat screen";

    P->SetHandWeapon(1, ERBLWeapon::Sniper);
    Game().Step(1);
    EXPECT_EQ(P->ScopedHand, 1);
    PlaceRedTarget(P->Hands[1].Muzzle->GetComponentLocation() + P->Hands[1].GunPivot->GetForwardVector() * 1500.0);
    Game().Step(2);
    EXPECT_TRUE(P->ScopeLens->IsVisible());
    EXPECT_TRUE(P->ScopeCapture->bCaptureEveryFrame) << "a flat screen captures while the gun is held";
    EXPECT_NEAR(P->ScopeLens->GetComponentScale().X, 2.0, 1e-6);
    EXPECT_TRUE(IsRed(LensCenter("ScopeLensFlatScreen.png"))) << "the lens shows what the gun points at";

    // The right grip (scripted) zooms to 16 degrees; letting go brings the view back.
    for (int32_t Frame = 0; Frame < 20; ++Frame)
    {
        P->SetScriptedInput(false, true, false, false, FVector::ZeroVector);
        Game().Step(1);
    }
    EXPECT_NEAR(P->Camera->FieldOfView, 16.f, 1e-4);
    EXPECT_FLOAT_EQ(P->ScopeBlend, 0.f) << "without the test switch the lens never grows";
    for (int32_t Frame = 0; Frame < 20; ++Frame)
    {
        P->SetScriptedInput(false, false, false, false, FVector::ZeroVector);
        Game().Step(1);
    }
    EXPECT_FLOAT_EQ(P->Camera->FieldOfView, Default);
}
} // namespace
