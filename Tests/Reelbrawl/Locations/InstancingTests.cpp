/*
 * Checks which static mesh actors are merged into instanced holders, and that a merged set keeps
 * its picture and its collision. The usual path is to place actors, step the game, call
 * RBLInstanceStaticScenery and compare its return value with the number of holders expected.
 * Holders are found by tag; the merged members stay in the world, invisible and without collision.
 * The picture test counts the groups itself on a generated set, while the rule tests start from
 * identical cubes and change one thing at a time.
 */
#include "SetTestFixture.h"

#include "Locations/RBLSceneGeometry.h"
#include "Locations/RBLSceneryInstancing.h"
#include "Locations/RBLSpawnHelpers.h"

#include "SceneFlow/RBLConsoleVariables.h"
#include "SetPieces/RBLProp.h"

#include "Render/RenderModule.h"

#include "World/ActorIterator.h"
#include "World/AssetRegistry.h"
#include "World/HierarchicalInstancedStaticMeshComponent.h"
#include "World/Material.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshActor.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/ConsoleManager.h"
#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <tuple>

namespace
{
// The tag RBL_HISM_Set is on each holder, whatever setup it serves. A holder that belongs to a
// setup carries that setup's tag after it.
std::vector<AActor*> Holders(const UWorld* World)
{
    std::vector<AActor*> Out;
    for (TActorIterator<AActor> It(World); It; ++It)
    {
        if (std::find(It->Tags.begin(), It->Tags.end(), FName("RBL_HISM_Set")) != It->Tags.end())
        {
            Out.push_back(*It);
        }
    }
    return Out;
}

// The instances are the holder's root component, so a null holder or a root of another class gives
// null.
UHierarchicalInstancedStaticMeshComponent* InstancesOf(AActor* Holder)
{
    return Holder ? Cast<UHierarchicalInstancedStaticMeshComponent>(Holder->GetRootComponent()) : nullptr;
}

// Plain visible static-mesh actors that could merge, grouped by setup, mesh, materials and collision.
std::map<std::tuple<int32_t, const UStaticMesh*, std::vector<const UMaterialInterface*>, int32_t>, int32_t>
CandidateGroups(const UWorld* World)
{
    // The key leaves out shadows, decals and the other flags that RBLSameInstancingLook compares.
    // The count therefore agrees with the merge as long as the built set's pieces of one group do
    // not differ in those.
    std::map<std::tuple<int32_t, const UStaticMesh*, std::vector<const UMaterialInterface*>, int32_t>, int32_t> Groups;
    for (TActorIterator<AStaticMeshActor> It(World); It; ++It)
    {
        const UStaticMeshComponent* C = It->GetStaticMeshComponent();
        // The exact class is asked for, since the iterator can also return subclasses. Tagged and
        // hidden actors are passed over because the merge leaves them alone too.
        if (It->GetClass() != StaticClass<AStaticMeshActor>() || It->IsHidden() || !It->Tags.empty() ||
            !C->GetStaticMesh() || !C->IsVisible())
        {
            continue;
        }
        std::vector<const UMaterialInterface*> Materials;
        // Slots are kept in order, so the same materials in swapped slots make a different group.
        for (int32_t Slot = 0; Slot < C->GetNumMaterials(); ++Slot)
        {
            Materials.push_back(C->GetMaterial(Slot));
        }
        // The setup is part of the key because a holder is shown or hidden as a whole; pieces of
        // two setups in one holder could not be switched apart.
        ++Groups[{RBLSetupIndexFromName(It->GetName()), C->GetStaticMesh(), Materials,
                  static_cast<int32_t>(C->GetCollisionEnabledSetting())}];
    }
    return Groups;
}

using FSetInstancingPictures = FSetPictureTest;

TEST_F(FSetInstancingPictures, MergedSetDrawsTheSamePictureWithFewerDraws)
{
    OpenBareLevel();
    FRBLLocationPlan Plan;
    ASSERT_NE(BuildPlan(RBLTestParams(21, ERBLTheme::Warehouse, 2), Plan), nullptr);
    const FRBLPlanSetup& Setup = Plan.setups.front();
    // Both pictures use this one eye and view, so a pixel that changes is due to the merge and not
    // to the camera.
    const FVector Eye = Setup.mark + FVector(-200.0, 0.0, 260.0);
    const FRotator View(-12.0, static_cast<double>(Setup.markYaw), 0.0);

    std::vector<FColor> Before;
    ASSERT_TRUE(bRendering) << NoRenderer();
    ASSERT_TRUE(Capture(Eye, View, 90.f, 320, 180, Before, "Instancing_Before.png"));
    // The counter describes the last scene drawn, so it has to be read right after the capture it
    // belongs to.
    const int DrawsBefore = FRenderModule::GetLastSceneDrawCount();
    int32_t Expected = 0;
    // The groups must be counted before the merge, which makes its members invisible and so drops
    // them from the candidates. A group of one is not merged and adds nothing.
    for (const auto& [Key, Members] : CandidateGroups(GetWorld()))
    {
        Expected += Members > 1 ? 1 : 0;
    }

    EXPECT_EQ(RBLInstanceStaticScenery(GetWorld()), Expected);
    EXPECT_EQ(static_cast<int32_t>(Holders(GetWorld()).size()), Expected);
    EXPECT_GT(Expected, 10);
    Game().Step(1);
    std::vector<FColor> After;
    ASSERT_TRUE(Capture(Eye, View, 90.f, 320, 180, After, "Instancing_After.png"));
    // A group of five that drew five times now draws once and saves four, while a pair saves just
    // one. Asking for more than one draw saved per group therefore needs some groups larger than a
    // pair.
    const int DrawsAfter = FRenderModule::GetLastSceneDrawCount();
    // The shell's repeated pieces now draw as one each; props, cast and doors still draw one by one.
    EXPECT_LT(DrawsAfter, DrawsBefore - Expected) << DrawsBefore << " draws before, " << DrawsAfter << " after";

    // The loop indexes both pictures with one counter, so their sizes must agree first.
    ASSERT_EQ(After.size(), Before.size());
    size_t Differ = 0;
    for (size_t I = 0; I < Before.size(); ++I)
    {
        // The channel that changed most decides: differences of 3, 8 and 1 give 8, which counts as
        // a changed pixel.
        const int D = std::max({std::abs(Before[I].R - After[I].R), std::abs(Before[I].G - After[I].G),
                                std::abs(Before[I].B - After[I].B)});
        Differ += D > 6 ? 1 : 0;
    }
    // A picture of 320 by 180 has 57600 pixels, so the limit is 288: at most 287 may differ by
    // more than 6.
    EXPECT_LT(Differ, Before.size() / 200) << Differ << " of " << Before.size() << " pixels changed";
}

class FInstancingRules : public FSetTest
{
protected:
    void SetUp() override
    {
        FSetTest::SetUp();
        OpenBareLevel();
        Cube = FAssetRegistry::Find<UStaticMesh>("/Engine/BasicShapes/Cube.Cube");
        Brick = FAssetRegistry::Find<UMaterialInterface>("/Game/RBL/Materials/MI_RBL_Brick.MI_RBL_Brick");
        // A failed ASSERT in SetUp keeps the test body from running, so the tests use Cube and
        // Brick without checking them.
        ASSERT_NE(Cube, nullptr);
        ASSERT_NE(Brick, nullptr);
    }

    // Pieces made here differ in name and place alone, and the name decides the setup: S1 is setup
    // 0. Brick is read at the time of the call, so a test can swap it to give later pieces another
    // material.
    AStaticMeshActor* Plain(const std::string& Name, const FVector& At)
    {
        return RBLSpawnStaticMeshActor(*GetWorld(), Name, FTransform(At), Cube, Brick);
    }

    UStaticMesh* Cube = nullptr;
    UMaterialInterface* Brick = nullptr;
};

// Three groups are expected: two walls of setup 0, two of setup 1 and two backdrops of no setup.
// The lone piece has no partner in its setup and stays as it is.
TEST_F(FInstancingRules, GroupsPlainLookAlikesPerSetupAndLeavesTheRest)
{
    AStaticMeshActor* A = Plain("Gen_L1_S1_Wall_01", FVector(0.0, 0.0, 50.0));
    Plain("Gen_L1_S1_Wall_02", FVector(300.0, 0.0, 50.0));
    Plain("Gen_L1_S2_Wall_03", FVector(600.0, 0.0, 50.0));
    Plain("Gen_L1_S2_Wall_04", FVector(900.0, 0.0, 50.0));
    Plain("Gen_L1_Backdrop_01", FVector(0.0, 900.0, 50.0));
    Plain("Gen_L1_Backdrop_02", FVector(300.0, 900.0, 50.0));
    Plain("Gen_L1_S3_Alone_01", FVector(0.0, -900.0, 50.0));
    // This piece and the next three share setup, mesh and starting material with the first two
    // walls. If the one difference of any of them were overlooked, it would join that group and
    // the count of 2 would rise.
    AStaticMeshActor* Tagged = Plain("Gen_L1_S1_Tagged", FVector(0.0, 300.0, 50.0));
    Tagged->Tags.push_back(FName("Demo"));
    AStaticMeshActor* Hidden = Plain("Gen_L1_S1_Hidden", FVector(300.0, 300.0, 50.0));
    Hidden->SetActorHiddenInGame(true);
    AStaticMeshActor* Tinted = Plain("Gen_L1_S1_Tinted", FVector(600.0, 300.0, 50.0));
    Tinted->GetStaticMeshComponent()->SetCustomPrimitiveDataFloat(0, 0.5f);
    AStaticMeshActor* Dynamic = Plain("Gen_L1_S1_Dynamic", FVector(900.0, 300.0, 50.0));
    Dynamic->GetStaticMeshComponent()->CreateDynamicMaterialInstance(0);
    // A prop belongs to setup 0 as well, but it is a scene actor of its own class and must not be
    // drawn into a holder.
    ARBLProp* Prop = GetWorld()->SpawnActor<ARBLProp>(FVector(1200.0, 300.0, 50.0), FRotator::ZeroRotator,
                                                      RBLMakeSpawnParams("Gen_L1_S1_Prop", false));
    ASSERT_NE(Prop, nullptr);
    Game().Step(1);

    EXPECT_EQ(RBLInstanceStaticScenery(GetWorld()), 3);
    std::map<std::string, int32_t> Counts; // by the holder's last tag
    for (AActor* Holder : Holders(GetWorld()))
    {
        UHierarchicalInstancedStaticMeshComponent* Instances = InstancesOf(Holder);
        ASSERT_NE(Instances, nullptr);
        EXPECT_EQ(Instances->GetMaterial(0), Brick);
        // A setup's holder has the setup tag last. The backdrops' names give no setup, so their
        // holder ends with RBL_HISM_Set itself, which is the key looked up below.
        Counts[Holder->Tags.back().ToString()] = Instances->GetInstanceCount();
    }
    EXPECT_EQ(Counts["RBL_Setup_0"], 2);
    EXPECT_EQ(Counts["RBL_Setup_1"], 2);
    EXPECT_EQ(Counts["RBL_HISM_Set"], 2);
    // The merge takes collision away from its members, so collision that is still on shows that
    // these pieces were left alone, the hidden one included.
    for (AStaticMeshActor* Left : {Tagged, Hidden, Tinted, Dynamic})
    {
        EXPECT_TRUE(Left->GetStaticMeshComponent()->IsCollisionEnabled()) << Left->GetName();
    }
    EXPECT_TRUE(Cast<AStaticMeshActor>(FindActor("Gen_L1_S3_Alone_01"))->GetStaticMeshComponent()->IsVisible());

    // The instances stand where the members stood; the members themselves no longer block.
    FHitResult Hit;
    ASSERT_TRUE(
        GetWorld()->LineTraceSingleByChannel(Hit, FVector(0.0, 0.0, 300.0), FVector(0.0, 0.0, -10.0), ECC_Visibility));
    // The trace runs down through the spot where A stands. A itself must let it pass, and the
    // holder of setup 0 must stop it.
    EXPECT_NE(Hit.GetActor(), A);
    EXPECT_TRUE(std::find(Hit.GetActor()->Tags.begin(), Hit.GetActor()->Tags.end(), FName("RBL_Setup_0")) !=
                Hit.GetActor()->Tags.end());
    // The cube is 100 high and centred at 50, so an instance in the right place has its top at
    // 100.
    EXPECT_NEAR(Hit.ImpactPoint.Z, 100.0, 0.5);
    EXPECT_FALSE(A->GetStaticMeshComponent()->IsVisible());
    EXPECT_FALSE(A->GetStaticMeshComponent()->IsCollisionEnabled());

    // A holder is hidden with its setup.
    RBLShowOnlySetup(GetWorld(), 1);
    for (AActor* Holder : Holders(GetWorld()))
    {
        // With setup 1 shown, the holder of setup 0 is hidden. The backdrop holder belongs to no
        // setup and stays visible.
        EXPECT_EQ(Holder->IsHidden(), Holder->Tags.back() == FName("RBL_Setup_0")) << Holder->Tags.back().ToString();
    }
}

TEST_F(FInstancingRules, OneDifferenceInLookOrCollisionKeepsTwoPiecesApart)
{
    UStaticMesh* Sphere = FAssetRegistry::Find<UStaticMesh>("/Engine/BasicShapes/Sphere.Sphere");
    UMaterialInterface* Metal =
        FAssetRegistry::Find<UMaterialInterface>("/Game/RBL/Materials/MI_RBL_Metal.MI_RBL_Metal");
    ASSERT_TRUE(Sphere && Metal);
    struct FCase
    {
        const char* What;
        std::function<void(UStaticMeshComponent&)> Change;
    };
    // Flags are flipped rather than set to a fixed value, so B differs from A whatever the default
    // is. A row that set the default again would test nothing.
    const FCase Cases[] = {
        {"mesh", [&](UStaticMeshComponent& C) { C.SetStaticMesh(Sphere); }},
        {"material", [&](UStaticMeshComponent& C) { C.SetMaterial(0, Metal); }},
        {"mobility", [](UStaticMeshComponent& C) { C.SetMobility(EComponentMobility::Static); }},
        {"collision", [](UStaticMeshComponent& C) { C.SetCollisionEnabled(ECollisionEnabled::QueryOnly); }},
        {"object type", [](UStaticMeshComponent& C) { C.SetCollisionObjectType(ECC_WorldDynamic); }},
        {"response", [](UStaticMeshComponent& C) { C.SetCollisionResponseToChannel(ECC_Camera, ECR_Ignore); }},
        {"shadow", [](UStaticMeshComponent& C) { C.CastShadow = !C.CastShadow; }},
        {"decals", [](UStaticMeshComponent& C) { C.bReceivesDecals = !C.bReceivesDecals; }},
        {"custom depth", [](UStaticMeshComponent& C) { C.bRenderCustomDepth = !C.bRenderCustomDepth; }},
        {"hidden in captures", [](UStaticMeshComponent& C) { C.bHiddenInSceneCapture = !C.bHiddenInSceneCapture; }},
        {"captures only",
         [](UStaticMeshComponent& C) { C.bVisibleInSceneCaptureOnly = !C.bVisibleInSceneCaptureOnly; }},
        {"light channel 0",
         [](UStaticMeshComponent& C) { C.LightingChannels.bChannel0 = !C.LightingChannels.bChannel0; }},
        {"light channel 1",
         [](UStaticMeshComponent& C) { C.LightingChannels.bChannel1 = !C.LightingChannels.bChannel1; }},
        {"light channel 2",
         [](UStaticMeshComponent& C) { C.LightingChannels.bChannel2 = !C.LightingChannels.bChannel2; }},
        {"near cull", [](UStaticMeshComponent& C) { C.MinDrawDistance = 100.f; }},
        {"far cull", [](UStaticMeshComponent& C) { C.LDMaxDrawDistance = 5000.f; }},
        {"dynamic shadow", [](UStaticMeshComponent& C) { C.bCastDynamicShadow = !C.bCastDynamicShadow; }},
        {"static shadow", [](UStaticMeshComponent& C) { C.bCastStaticShadow = !C.bCastStaticShadow; }},
        {"custom data", [](UStaticMeshComponent& C) { C.SetCustomPrimitiveDataFloat(0, 0.5f); }},
    };
    int32_t Row = 0;
    for (const FCase& Case : Cases)
    {
        ++Row;
        AStaticMeshActor* A = Plain(FStringUtil::Printf("Gen_L1_S1_A_%02d", Row), FVector(0.0, 300.0 * Row, 50.0));
        AStaticMeshActor* B = Plain(FStringUtil::Printf("Gen_L1_S1_B_%02d", Row), FVector(300.0, 300.0 * Row, 50.0));
        // The pair must look the same before the change; otherwise the check after it could fail
        // to match for some other reason and prove nothing about this row.
        ASSERT_TRUE(RBLSameInstancingLook(*A->GetStaticMeshComponent(), *B->GetStaticMeshComponent()));
        // B alone is changed. A keeps the plain look as the measure for the comparison.
        Case.Change(*B->GetStaticMeshComponent());
        EXPECT_FALSE(RBLSameInstancingLook(*A->GetStaticMeshComponent(), *B->GetStaticMeshComponent())) << Case.What;
    }
}

TEST_F(FInstancingRules, PiecesThatMoveOverlapOrCarryMoreAreNotMerged)
{
    UMaterialInterface* Overlay =
        FAssetRegistry::Find<UMaterialInterface>("/Game/RBL/Materials/MI_RBL_Metal.MI_RBL_Metal");
    AActor* Parent = Plain("Gen_L1_S9_Parent", FVector(0.0, -3000.0, 50.0));
    // The tag keeps the parent itself out of the merge, so it cannot add a group to any row.
    Parent->Tags.push_back(FName("Keep"));
    struct FCase
    {
        const char* What;
        std::function<void(AStaticMeshActor&)> Change;
    };
    // A scale of zero or below on a single axis is enough to rule a piece out, so X, Y and Z are
    // each tried alone.
    const FCase Cases[] = {
        {"attached",
         [&](AStaticMeshActor& A) { A.AttachToActor(Parent, FAttachmentTransformRules::KeepWorldTransform); }},
        {"component tag", [](AStaticMeshActor& A) { A.GetStaticMeshComponent()->ComponentTags.push_back(FName("X")); }},
        {"invisible", [](AStaticMeshActor& A) { A.GetStaticMeshComponent()->SetVisibility(false); }},
        {"overlaps", [](AStaticMeshActor& A) { A.GetStaticMeshComponent()->SetGenerateOverlapEvents(true); }},
        {"overlay", [&](AStaticMeshActor& A) { A.GetStaticMeshComponent()->SetOverlayMaterial(Overlay); }},
        {"custom depth", [](AStaticMeshActor& A) { A.GetStaticMeshComponent()->bRenderCustomDepth = true; }},
        {"mirrored X",
         [](AStaticMeshActor& A) { A.GetStaticMeshComponent()->SetRelativeScale3D(FVector(-1.0, 1.0, 1.0)); }},
        {"flat Y", [](AStaticMeshActor& A) { A.GetStaticMeshComponent()->SetRelativeScale3D(FVector(1.0, 0.0, 1.0)); }},
        {"mirrored Z",
         [](AStaticMeshActor& A) { A.GetStaticMeshComponent()->SetRelativeScale3D(FVector(1.0, 1.0, -1.0)); }},
    };
    int32_t Row = 0;
    for (const FCase& Case : Cases)
    {
        ++Row;
        std::vector<AStaticMeshActor*> Pair;
        for (int32_t N = 0; N < 2; ++N)
        {
            Pair.push_back(
                Plain(FStringUtil::Printf("Gen_L1_S1_Case%02d_%d", Row, N), FVector(300.0 * N, 300.0 * Row, 50.0)));
            // Both pieces get the same change, so they still match each other. A result of 0 then
            // means that the change itself rules a piece out, not that the two differ.
            Case.Change(*Pair.back());
        }
        Game().Step(1);
        EXPECT_EQ(RBLInstanceStaticScenery(GetWorld()), 0) << Case.What;
        // The pair has to go before the next row, or its pieces would still be in the world when
        // the next merge is counted.
        for (AStaticMeshActor* Left : Pair)
        {
            Left->Destroy();
        }
        Game().Step(1);
    }
    // The same pair left plain does merge.
    Plain("Gen_L1_S1_Plain_0", FVector(0.0, -600.0, 50.0));
    Plain("Gen_L1_S1_Plain_1", FVector(300.0, -600.0, 50.0));
    Game().Step(1);
    // The counterpart to the rows above: the same setup, mesh and material without a change gives
    // one holder, so the zeros came from the changes. The tagged parent is still there and does
    // not count.
    EXPECT_EQ(RBLInstanceStaticScenery(GetWorld()), 1);
}

TEST_F(FInstancingRules, MaterialWithoutInstancingOrTheSwitchOffMergesNothing)
{
    UMaterial* Special = FAssetRegistry::CreateAsset<UMaterial>("/Game/Test/M_NoInstancing.M_NoInstancing");
    // Its usage flag is turned off, so two otherwise identical pieces cannot be drawn through an
    // instanced component with it.
    Special->bUsedWithInstancedStaticMeshes = false;
    // Plain hands out whatever Brick points to, so the next two walls get this material.
    Brick = Special;
    AStaticMeshActor* A = Plain("Gen_L1_S1_Wall_01", FVector(0.0, 0.0, 50.0));
    Plain("Gen_L1_S1_Wall_02", FVector(300.0, 0.0, 50.0));
    Game().Step(1);
    EXPECT_EQ(RBLInstanceStaticScenery(GetWorld()), 0);
    EXPECT_TRUE(Holders(GetWorld()).empty());
    // The pieces do not start out Static, as the mobility row of the look test relies on. The call
    // therefore makes a candidate Static even when it ends up unmerged, and leaves it visible.
    EXPECT_EQ(A->GetStaticMeshComponent()->Mobility, EComponentMobility::Static);
    EXPECT_TRUE(A->GetStaticMeshComponent()->IsVisible());

    // The new pair gets the usual material and could merge, so the 0 below is due to the console
    // variable alone. The first pair is still in the level but stays ruled out by its material.
    Brick = FAssetRegistry::Find<UMaterialInterface>("/Game/RBL/Materials/MI_RBL_Brick.MI_RBL_Brick");
    Plain("Gen_L1_S1_Wall_03", FVector(600.0, 0.0, 50.0));
    Plain("Gen_L1_S1_Wall_04", FVector(900.0, 0.0, 50.0));
    FConsoleManager::Get().Find(RBLCVar::HISM)->SetInt(0);
    EXPECT_EQ(RBLInstanceStaticScenery(GetWorld()), 0);
    EXPECT_TRUE(Holders(GetWorld()).empty());
}
} // namespace
