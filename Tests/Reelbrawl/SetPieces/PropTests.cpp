/*
 * Checks breakable props from placement to reset: which thin glass cubes count as panes, what
 * hits, blades, flying bodies and direct breaks do to them, and how a reset makes them whole
 * again. Stages are described as JSON entries built by the helper at the top; the fixture opens
 * one, fixes the time scale and finds props by name. The tests then call the prop's methods
 * directly and read its state back, stepping the game where debris has to move or expire. The
 * impulse function is tested alone, without a stage. The last tests build tables out of static
 * mesh actors and measure them in the frame they were placed in.
 */
#include "SetPieceFixture.h"

#include "SceneFlow/RBLConsoleVariables.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "SetPieces/RBLEdgeGlass.h"
#include "SetPieces/RBLGlassBudget.h"
#include "SetPieces/RBLProp.h"
#include "SetPieces/RBLSliceDebris.h"

#include "Physics/BlastMesh.h"
#include "Physics/BlastMeshComponent.h"

#include "Render/ParticleSystemComponent.h"

#include "World/ActorIterator.h"
#include "World/AssetRegistry.h"
#include "World/PhysicsBody.h"
#include "World/PhysicsTypes.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshActor.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/CommandLine.h"
#include "Core/ConsoleManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// A prop of the engine cube as the map files place it.
std::string PropJson(const std::string& Name, const FVector& Location, const FVector& Scale,
                     const std::string& Properties = "")
{
    // The entry has to fit in 512 bytes with its terminator: snprintf drops the rest, which would
    // leave the JSON unclosed. Name and Properties go in as they are, without escaping, so quotes
    // inside Properties must already form valid JSON.
    char Buffer[512];
    // The entry ends in a comma so that several can be joined with + in one stage description.
    std::snprintf(Buffer, sizeof(Buffer),
                  "{\"class\": \"RBLProp\", \"name\": \"%s\", \"location\": [%g, %g, %g], \"scale\": [%g, %g, %g],"
                  " \"properties\": {%s}, \"components\": {\"Mesh\": {\"StaticMesh\": "
                  "\"/Engine/BasicShapes/Cube.Cube\"}}},",
                  Name.c_str(), Location.X, Location.Y, Location.Z, Scale.X, Scale.Y, Scale.Z, Properties.c_str());
    return Buffer;
}

const std::string Glass = "\"Surface\": \"Glass\"";

// Shared helpers for the prop tests. It opens no stage by itself, so a test calls OpenProps or
// OpenStage before it looks for a prop or sets the time scale.
class FPropTest : public FSetPieceTest
{
protected:
    // The stage with a 50 cm crate, an upright pane 1 x 100 x 200 cm, a pane lying flat and a
    // crate of glass that is no pane; the scene runs at Scale.
    void OpenProps(float Scale = 1.f, const std::string& Extra = "")
    {
        // The engine cube is 100 cm wide, so scale times 100 gives the size: 0.5 is a 50 cm crate,
        // and 0.01 x 1 x 2 is a pane 1 x 100 x 200 cm. Locations are centres, so the crate at Z 25
        // and the pane at Z 100 both stand on Z 0. Extra is added after these entries and needs
        // the same comma at its end.
        OpenStage(false, PropJson("Crate", FVector(300.0, 0.0, 25.0), FVector(0.5), "\"Surface\": \"Wood\"") +
                             PropJson("Pane", FVector(600.0, 0.0, 100.0), FVector(0.01, 1.0, 2.0), Glass) +
                             PropJson("FlatPane", FVector(900.0, 0.0, 90.0), FVector(1.0, 1.0, 0.01), Glass) +
                             PropJson("GlassBox", FVector(1200.0, 0.0, 25.0), FVector(0.5), Glass) + Extra);
        SetScale(Scale);
    }
    void SetScale(float Scale)
    {
        // The step after this makes the world run a frame under the new scale before the test
        // reads anything. A test that counts frames or seconds has to allow for that extra frame.
        Time()->ForcedTimeScale = Scale;
        Game().Step(1);
    }
    URBLTimeSubsystem* Time() const { return URBLTimeSubsystem::Get(GetWorld()); }
    ARBLProp* Prop(const char* Name) const
    {
        // Searches by exact name and gives null when nothing matches. Several tests use the result
        // without a check, so renaming an entry in the JSON means renaming it there too.
        for (TActorIterator<ARBLProp> It(GetWorld()); It; ++It)
        {
            if (It->GetName() == Name)
            {
                return *It;
            }
        }
        return nullptr;
    }
    static FHitResult HitAt(const FVector& Point)
    {
        // Just the impact point is filled in; the hit's direction is a separate argument of
        // TakeHit.
        FHitResult Hit;
        Hit.ImpactPoint = Point;
        return Hit;
    }
    static std::vector<FPhysicsBody> Fragments(ARBLProp& Prop)
    {
        std::vector<FPhysicsBody> Bodies;
        for (int32_t Actor : Prop.Blast->GetActorIndices())
        {
            FPhysicsBody Body(Prop.Blast, Prop.Blast->GetActorBody(Actor));
            if (Body.IsValid())
            {
                Bodies.push_back(Body);
            }
        }
        return Bodies;
    }
};

TEST_F(FPropTest, AThinGlassCubeIsAPaneAndAnyOtherLooksForItsFracturedTwin)
{
    OpenProps();
    ARBLProp* Pane = Prop("Pane");
    ARBLProp* Crate = Prop("Crate");
    ARBLProp* Box = Prop("GlassBox");
    ASSERT_TRUE(Pane && Crate && Box);
    EXPECT_TRUE(Pane->bIsPane);
    // Scale 0.01 x 1 x 2 of the 100 cm cube.
    EXPECT_TRUE(Pane->PaneSize.Equals(FVector(1.0, 100.0, 200.0), 1e-6));
    EXPECT_FALSE(Pane->Mesh->IsVisible()); // an invisible collider
    EXPECT_EQ(Pane->Mesh->GetCollisionEnabled(), ECollisionEnabled::QueryAndPhysics);
    EXPECT_TRUE(Pane->GlassEdges->IsVisible());
    EXPECT_TRUE(Pane->bHasSheen);
    EXPECT_TRUE(Pane->GlassSheen->IsVisible());
    EXPECT_EQ(Pane->BlastAsset, nullptr);
    EXPECT_EQ(Pane->GetImpactFX(), nullptr);
    // The edge frame spans the pane: 100 x 200 cm, no turn for a pane thin along X.
    EXPECT_TRUE(Pane->GlassEdges->GetComponentTransform().GetScale3D().Equals(FVector(1.0, 1.0, 2.0), 1e-6));

    // The glass box has the right surface and mesh but is 50 cm thick, so it goes the same way as
    // the wooden crate: visible mesh, no glass edges and a fractured twin.
    for (ARBLProp* Solid : {Crate, Box})
    {
        EXPECT_FALSE(Solid->bIsPane);
        EXPECT_TRUE(Solid->Mesh->IsVisible());
        EXPECT_FALSE(Solid->GlassEdges->IsVisible());
        ASSERT_NE(Solid->BlastAsset, nullptr);
        EXPECT_EQ(Solid->BlastAsset->GetName(), "BM_Cube");
        EXPECT_GE(Solid->BlastAsset->GetChunkCount(), 8);
    }
    EXPECT_NE(Crate->GetImpactFX(), nullptr);
    // Both solids have the same mesh and size, so it is the surface that gives them different
    // effects.
    EXPECT_NE(Crate->GetImpactFX(), Box->GetImpactFX());
    // A flat pane turns its edges a quarter about Y.
    ARBLProp* Flat = Prop("FlatPane");
    EXPECT_TRUE(Flat->bIsPane);
    EXPECT_TRUE(FQuat(Flat->GlassEdges->GetRelativeRotation()).Equals(RBLPaneRotation(Flat->PaneSize), 1e-6));

    // Without the sheen a pane shows its edges alone, also once back in the scene.
    FConsoleVariable* Var = FConsoleManager::Get().Find(RBLCVar::GlassSheen);
    ASSERT_NE(Var, nullptr);
    // The variable is 0 just while the pane is rebuilt and is back at 1 before the checks. That
    // shows the choice is stored in bHasSheen at the rebuild: showing the pane later, with the
    // variable on again, does not bring the sheen back. Setting it back also keeps the change from
    // reaching later code that reads the same variable.
    Var->SetInt(0);
    Pane->RebuildGlassPane();
    Var->SetInt(1);
    EXPECT_FALSE(Pane->bHasSheen);
    Pane->SetSceneActive(true);
    EXPECT_FALSE(Pane->GlassSheen->IsVisible());
    EXPECT_TRUE(Pane->GlassEdges->IsVisible());
}

// A pane needs all of: edge glass allowed, the glass surface, the engine's cube and a pane's shape.
// Taking away any one leaves a solid prop that shows its mesh; a broken prop shows neither.
TEST_F(FPropTest, EachPaneRuleAloneKeepsAThinCubeSolid)
{
    OpenProps();
    ARBLProp* Pane = Prop("Pane");
    ASSERT_NE(Pane, nullptr);
    // Fetched before the loop, which replaces the prop's mesh in each case and needs the cube
    // again for later ones.
    UStaticMesh* Cube = Pane->Mesh->GetStaticMesh();
    UStaticMesh* Cylinder = LoadObject<UStaticMesh>(nullptr, "/Engine/BasicShapes/Cylinder.Cylinder");
    ASSERT_NE(Cylinder, nullptr);
    // One combination of the rule's inputs and whether it makes a pane. bPane and bBroken are
    // separate: a broken pane is still recognised as a pane, though none of its parts show.
    struct FCase
    {
        const char* What;
        bool bUseEdgeGlass;
        ERBLSurface Surface;
        UStaticMesh* StaticMesh;
        bool bBroken;
        bool bPane;
    };
    const FCase Cases[] = {
        {"a thin glass cube", true, ERBLSurface::Glass, Cube, false, true},
        {"edge glass turned off", false, ERBLSurface::Glass, Cube, false, false},
        {"wood", true, ERBLSurface::Wood, Cube, false, false},
        {"a thin glass cylinder", true, ERBLSurface::Glass, Cylinder, false, false},
        {"no mesh", true, ERBLSurface::Glass, nullptr, false, false},
        {"a broken pane", true, ERBLSurface::Glass, Cube, true, true},
        {"a broken solid", true, ERBLSurface::Wood, Cube, true, false},
    };
    for (const FCase& Case : Cases)
    {
        Pane->bUseEdgeGlass = Case.bUseEdgeGlass;
        Pane->Surface = Case.Surface;
        Pane->Mesh->SetStaticMesh(Case.StaticMesh);
        // The flag is set directly instead of calling Break, so the case tests what a rebuild
        // shows without making shards or chunks.
        Pane->bBroken = Case.bBroken;
        Pane->RebuildGlassPane();
        EXPECT_EQ(Pane->bIsPane, Case.bPane) << Case.What;
        // Rebuilt, and shown again in the scene: the same parts show.
        for (const char* When : {"rebuilt", "shown"})
        {
            // The first pass looks at the state left by RebuildGlassPane, the second at the state
            // after the SetSceneActive call that ends the first pass. Bringing a prop back into
            // the scene must not show parts that the rebuild hid.
            EXPECT_EQ(Pane->GlassEdges->IsVisible(), Case.bPane && !Case.bBroken) << Case.What << ", " << When;
            // This reads the component's visibility flag, so the case without a mesh also expects
            // true: it is neither a pane nor broken, even though there is nothing to draw.
            EXPECT_EQ(Pane->Mesh->IsVisible(), !Case.bPane && !Case.bBroken) << Case.What << ", " << When;
            EXPECT_EQ(Pane->GlassSheen->IsVisible(), Case.bPane && !Case.bBroken) << Case.What << ", " << When;
            Pane->SetSceneActive(true);
        }
    }
}

TEST_F(FPropTest, HitsCountDownToTheBreak)
{
    struct FCase
    {
        int32_t Health;
        int32_t HitsToBreak;
    };
    // Health 0 and -2 behave like 1: the first hit breaks the prop. With health 3 the loop below
    // makes two hits that answer false, and the third answers true.
    for (const FCase& Case : {FCase{3, 3}, FCase{1, 1}, FCase{0, 1}, FCase{-2, 1}})
    {
        // Each case opens the stage anew, so the crate has to be looked up again; a pointer from
        // the case before must not be kept.
        OpenProps();
        ARBLProp* Crate = Prop("Crate");
        Crate->BreakHealth = Case.Health;
        // The reset copies BreakHealth into HitsLeft, so it has to come after the health is
        // changed or the old count would still apply.
        Crate->ResetToHome();
        for (int32_t Hit = 1; Hit < Case.HitsToBreak; ++Hit)
        {
            EXPECT_FALSE(Crate->TakeHit(HitAt(FVector(300.0, 0.0, 25.0)), FVector(1.0, 0, 0))) << Case.Health;
        }
        EXPECT_TRUE(Crate->TakeHit(HitAt(FVector(300.0, 0.0, 25.0)), FVector(1.0, 0, 0))) << Case.Health;
        EXPECT_TRUE(Crate->bBroken);
        // A broken prop answers true and stays as it is.
        EXPECT_TRUE(Crate->TakeHit(HitAt(FVector::ZeroVector), FVector(1.0, 0, 0)));
    }
}

TEST_F(FPropTest, PropsThatCannotBreakIgnoreHitsBreaksAndBlades)
{
    OpenProps();
    ARBLProp* Crate = Prop("Crate");
    // Runs all three ways of breaking against the crate in its current state. One hit is left, so
    // a hit that was counted by mistake would break it at once. Break returns nothing, which is
    // why its effect is read from bBroken at the end.
    const auto Untouched = [&](const char* Why)
    {
        Crate->BreakHealth = 1;
        Crate->HitsLeft = 1;
        EXPECT_FALSE(Crate->TakeHit(HitAt(FVector(300.0, 0.0, 25.0)), FVector(1.0, 0, 0))) << Why;
        EXPECT_EQ(Crate->HitsLeft, 1) << Why << ": the hit is not counted";
        Crate->Break(FVector(300.0, 0.0, 25.0), FVector(1.0, 0, 0));
        EXPECT_FALSE(Crate->CutWithBlade(FVector(300.0, 0.0, 25.0), FVector(0.0, 0.3, 1.0), FVector(200.0, 0, 0)))
            << Why;
        EXPECT_FALSE(Crate->bBroken) << Why;
    };
    // Each obstacle is lifted before the next is set, so every refusal comes from one cause alone.
    Crate->bBreakable = false;
    Untouched("not breakable");
    Crate->bBreakable = true;
    Crate->SetCut(true);
    Untouched("cut by the director");
    Crate->SetCut(false);
    // Hidden with another setup of a generated location: out of play.
    Crate->SetInPlay(false);
    Untouched("out of play");
    Crate->SetInPlay(true);
    // With all three obstacles gone the same hit works, so the refusals above came from the state
    // and not from the arguments. HitsLeft is still 1 from the last round.
    EXPECT_TRUE(Crate->TakeHit(HitAt(FVector(300.0, 0.0, 25.0)), FVector(1.0, 0, 0)));
    // Whole again, the same blade cuts it.
    Crate->ResetToHome();
    EXPECT_TRUE(Crate->CutWithBlade(FVector(300.0, 0.0, 25.0), FVector(0.0, 0.3, 1.0), FVector(200.0, 0, 0)));
}

// A break happens once per take, and only to a pane or a prop with a fractured twin: a ball of the
// engine's sphere (no "BM_Sphere") stays whole, with or without a mesh at all.
TEST_F(FPropTest, ABreakHappensOnceAndNeedsAPaneOrATwin)
{
    OpenProps(1.f, R"({"class": "RBLProp", "name": "Ball", "location": [300, 300, 50], "properties": {},
        "components": {"Mesh": {"StaticMesh": "/Engine/BasicShapes/Sphere.Sphere"}}},
        {"class": "RBLProp", "name": "Bare", "location": [300, -300, 50], "properties": {}},)");
    ARBLProp* Crate = Prop("Crate");
    Crate->Break(FVector(300.0, 0.0, 25.0), FVector(1.0, 0, 0));
    ASSERT_TRUE(Crate->bBroken);
    // Time has to pass between the two breaks: a second break that started over would then show as
    // a different DebrisTime.
    Game().Step(30);
    const float Debris = Crate->DebrisTime;
    EXPECT_GT(Debris, 0.f);
    Crate->Break(FVector(300.0, 0.0, 25.0), FVector(1.0, 0, 0));
    EXPECT_FLOAT_EQ(Crate->DebrisTime, Debris) << "a second break starts nothing anew";

    for (const char* Name : {"Ball", "Bare"})
    {
        // Neither the sphere nor the prop without a mesh has a fractured twin, and neither is a
        // pane, so Break has nothing to turn them into. They must not start ticking either.
        ARBLProp* P = Prop(Name);
        ASSERT_NE(P, nullptr) << Name;
        EXPECT_EQ(P->BlastAsset, nullptr) << Name;
        P->Break(P->GetActorLocation(), FVector(1.0, 0, 0));
        EXPECT_FALSE(P->bBroken) << Name;
        EXPECT_FALSE(P->IsActorTickEnabled()) << Name;
    }
}

TEST_F(FPropTest, APaneShattersTheSameWayEveryTake)
{
    OpenProps();
    ARBLProp* Pane = Prop("Pane");
    Pane->Break(FVector(600.0, 10.0, 120.0), FVector(1.0, 0.2, 0.0));
    ASSERT_TRUE(Pane->bBroken);
    EXPECT_EQ(Pane->Mesh->GetCollisionEnabled(), ECollisionEnabled::NoCollision);
    EXPECT_FALSE(Pane->GlassEdges->IsVisible());
    EXPECT_FALSE(Pane->GlassSheen->IsVisible());
    ASSERT_EQ(Pane->GlassShards->Shards.size(), 24u);
    EXPECT_FLOAT_EQ(Pane->GlassShards->Duration, 3.f); // DebrisSeconds 6, clamped
    EXPECT_TRUE(Pane->IsActorTickEnabled());
    // A copy, since the reset empties the component's shards and the second break fills them
    // again.
    const std::vector<FRBLGlassShard> First = Pane->GlassShards->Shards;

    Pane->ResetToHome();
    EXPECT_FALSE(Pane->bBroken);
    EXPECT_TRUE(Pane->GlassEdges->IsVisible());
    EXPECT_EQ(Pane->Mesh->GetCollisionEnabled(), ECollisionEnabled::QueryAndPhysics);
    // The budget of live shards belongs to the world and is shared by its panes, so a reset has to
    // hand this pane's 24 back.
    EXPECT_EQ(GetWorld()->GetSubsystem<URBLGlassBudget>()->LiveShards, 0);
    Pane->Break(FVector(600.0, 10.0, 120.0), FVector(1.0, 0.2, 0.0));
    ASSERT_EQ(Pane->GlassShards->Shards.size(), 24u);
    for (size_t I = 0; I < First.size(); ++I)
    {
        // Compared without a tolerance: the same pane, point and direction must give identical
        // velocities. Anything in the shatter that depended on time or on earlier breaks would
        // fail here.
        EXPECT_EQ(Pane->GlassShards->Shards[I].Velocity, First[I].Velocity);
    }
    // The shards run out after their 3 s and the pane stops ticking.
    Game().StepSeconds(3.1);
    EXPECT_TRUE(Pane->GlassShards->Shards.empty());
    EXPECT_FALSE(Pane->IsActorTickEnabled());
}

TEST_F(FPropTest, AFlatPaneDropsItsShardsThroughLeaningWithTheHit)
{
    OpenProps();
    ARBLProp* Flat = Prop("FlatPane");
    Flat->Break(FVector(900.0, 0.0, 90.0), FVector(1.0, 0.0, -0.2));
    ASSERT_EQ(Flat->GlassShards->Shards.size(), 24u);
    double MeanX = 0.0;
    for (const FRBLGlassShard& Shard : Flat->GlassShards->Shards)
    {
        EXPECT_LT(Shard.Velocity.Z, -40.0);
        // Dividing each term by 24 gives the mean, as the size was asserted above.
        MeanX += Shard.Velocity.X / 24.0;
    }
    // Along the hit: 0.35 of the horizontal direction, before the spread away from the impact.
    EXPECT_GT(MeanX, 40.0);
}

// Only a pane whose height is above neither of its other sides lies flat: its shards are sent along
// unit(0.35 x the hit's horizontal unit - up); a standing pane, however it faces, along the hit.
TEST_F(FPropTest, OnlyAPaneLyingFlatSendsItsShardsDown)
{
    // Wide and Side are 100 cm high and 200 cm long, so their height is below one side but above
    // the 1 cm thickness. They still count as standing; a rule that compared height with the
    // longest side alone would take them for flat. FlatPane, 100 x 100 x 1 cm, is above neither.
    OpenProps(1.f, PropJson("Wide", FVector(600.0, 400.0, 60.0), FVector(0.01, 2.0, 1.0), Glass) +
                       PropJson("Side", FVector(600.0, -400.0, 60.0), FVector(2.0, 0.01, 1.0), Glass));
    const FVector Hit(1.0, 0.3, 0.0);
    // For this hit the unit vector is about (0.958, 0.287, 0). Times 0.35, less the up vector and
    // made unit again, it is about (0.316, 0.095, -0.944): mostly down, leaning with the hit.
    const FVector Down = (Hit.GetSafeNormal() * 0.35 - FVector(0.0, 0.0, 1.0)).GetSafeNormal();
    struct FCase
    {
        const char* Name;
        bool bFlat;
    };
    for (const FCase& Case :
         {FCase{"Pane", false}, FCase{"Wide", false}, FCase{"Side", false}, FCase{"FlatPane", true}})
    {
        ARBLProp* P = Prop(Case.Name);
        ASSERT_TRUE(P && P->bIsPane) << Case.Name;
        const FVector Origin = P->GetActorLocation();
        P->Break(Origin, Hit);
        // Copied so that the direct Shatter call on the same component can be compared with what
        // Break made. That call uses the same size, origin, duration and name seed, which leaves
        // the direction as the one thing under test.
        const std::vector<FRBLGlassShard> Made = P->GlassShards->Shards;
        ASSERT_EQ(Made.size(), 24u) << Case.Name;
        // The same shatter asked for directly, with the direction the rule gives.
        ASSERT_EQ(P->GlassShards->Shatter(P->PaneSize, Origin, Case.bFlat ? Down : Hit, P->DebrisSeconds,
                                          RBLPaneSeed(P->GetName())),
                  24)
            << Case.Name;
        for (size_t I = 0; I < Made.size(); ++I)
        {
            EXPECT_TRUE(P->GlassShards->Shards[I].Velocity.Equals(Made[I].Velocity, 1e-9)) << Case.Name << " " << I;
        }
        P->GlassShards->ClearShards();
    }
}

TEST_F(FPropTest, AnExhaustedBudgetStillBreaksThePaneButShowsNothing)
{
    OpenProps();
    // Set by hand to stand for a full budget: 192 is eight panes of 24 shards.
    GetWorld()->GetSubsystem<URBLGlassBudget>()->LiveShards = 192;
    ARBLProp* Pane = Prop("Pane");
    Pane->Break(FVector(600.0, 0.0, 100.0), FVector(1.0, 0, 0));
    EXPECT_TRUE(Pane->bBroken);
    EXPECT_TRUE(Pane->GlassShards->Shards.empty());
    // With no shards to move there is nothing to tick for, yet the pane is broken and stays so
    // until a reset.
    EXPECT_FALSE(Pane->IsActorTickEnabled());
}

TEST(PropChunkImpulse, GoldenStrengthsAndSpinSigns)
{
    // One chunk number with its expected strength and its spin at full speed. H 0 means that no
    // strength is listed, and the check against the formula is left out.
    struct FCase
    {
        int32_t Actor;
        float H;
        double SpinX;
        double SpinZ;
    };
    // The strength runs from 0.65 up to 1.35: the fraction of the chunk number times 0.6180339,
    // stretched by 0.7 and raised by 0.65. Chunk 1 gives 0.618 x 0.7 + 0.65 = 1.083, chunk 3 gives
    // 0.854 x 0.7 + 0.65 = 1.248.
    const float H1 = (0.6180339f - std::floor(0.6180339f)) * 0.7f + 0.65f;
    for (const FCase& Case : {FCase{0, 0.65f, -5.28, -6.82}, FCase{1, H1, 5.28, 6.82}, FCase{3, 0.0f, 5.28, -6.82}})
    {
        FVector Linear;
        FVector Angular;
        // Straight above the centre, broken along +Y, at half speed.
        RBLChunkImpulse(FVector(0.0, 0.0, 0.0), FVector(0.0, 1.0, 0.0), 0.5f, Case.Actor, FVector(0.0, 0.0, 10.0),
                        Linear, Angular);
        const float Golden = Case.Actor * 0.6180339f;
        const double H = (Golden - std::floor(Golden)) * 0.7f + 0.65f;
        if (Case.H > 0.f)
        {
            EXPECT_NEAR(H, Case.H, 1e-6);
        }
        EXPECT_NEAR(Linear.X, 0.0, 1e-9);
        // The body sits straight above the centre and the break points along +Y, so the parts of
        // the kick fall on separate axes: Y holds the push along the break, Z the outward push and
        // the lift. Chunk 0 at half speed gets 0.5 x 330 x 0.65 = 107.25.
        EXPECT_NEAR(Linear.Y, 0.5 * 330.0 * H, 1e-4);
        // The outward 260 is scaled by the strength but the lift of 240 is not: chunk 0 gets 0.5 x
        // (169 + 240) = 204.5.
        EXPECT_NEAR(Linear.Z, 0.5 * (260.0 * H + 240.0), 1e-4);
        // The spins about X and Z have a fixed size and a sign that depends on the chunk, while
        // the spin about Y grows with the strength. All three scale with the speed.
        EXPECT_NEAR(Angular.X, 0.5 * Case.SpinX, 1e-9);
        EXPECT_NEAR(Angular.Y, 0.5 * 3.74 * H, 1e-6);
        EXPECT_NEAR(Angular.Z, 0.5 * Case.SpinZ, 1e-9);
    }
    EXPECT_NEAR(H1, 1.0826, 1e-4);
    // A body at the centre gets no outward part.
    FVector Linear;
    FVector Angular;
    // The body is 0.00001 cm from the centre, too near to give a usable outward direction.
    RBLChunkImpulse(FVector(5.0, 5.0, 5.0), FVector(1.0, 0.0, 0.0), 1.f, 0, FVector(5.0, 5.0, 5.00001), Linear,
                    Angular);
    EXPECT_NEAR(Linear.X, 330.0 * 0.65, 1e-3);
    // With an outward part this would be 240 + 260 x 0.65 = 409.
    EXPECT_NEAR(Linear.Z, 240.0, 1e-3);
}

TEST_F(FPropTest, ACrateBurstsIntoChunksThatKeepPaceWithTheScene)
{
    OpenProps();
    ARBLProp* Crate = Prop("Crate");
    Crate->DebrisSeconds = 2.f;
    // The direction has length 2 on purpose. The kicks below are worked out from a unit vector, so
    // Break must normalise it and a longer direction must not throw the chunks faster.
    Crate->Break(FVector(300.0, 0.0, 25.0), FVector(2.0, 0.0, 0.0));
    ASSERT_TRUE(Crate->bBroken);
    EXPECT_FALSE(Crate->Mesh->IsVisible());
    EXPECT_EQ(Crate->Mesh->GetCollisionEnabled(), ECollisionEnabled::NoCollision);
    EXPECT_TRUE(Crate->Blast->IsVisible());
    EXPECT_TRUE(Crate->BreakFX->IsActive());
    std::vector<FPhysicsBody> Bodies = Fragments(*Crate);
    ASSERT_GE(Bodies.size(), 8u);
    // Every fragment got its kick: outward, along the hit, upward, and gravity is the prop's.
    const FVector Center(300.0, 0.0, 25.0);
    for (size_t I = 0; I < Bodies.size(); ++I)
    {
        const int32_t Actor = Crate->Blast->GetActorIndices()[I];
        FVector Linear;
        FVector Angular;
        // The velocities are compared before the game is stepped, while the bodies still have
        // exactly the kick that Break gave them.
        RBLChunkImpulse(Center, FVector(1.0, 0.0, 0.0), 1.f, Actor, Bodies[I].GetCenterOfMass(), Linear, Angular);
        EXPECT_TRUE(Bodies[I].GetLinearVelocity().Equals(Linear, 1e-3)) << I;
        EXPECT_TRUE(Bodies[I].GetAngularVelocityInRadians().Equals(Angular, 1e-3)) << I;
    }
    EXPECT_FALSE(Crate->Blast->IsGravityEnabled());

    Game().Step(3);
    Bodies = Fragments(*Crate);
    std::vector<FVector> Before;
    for (const FPhysicsBody& Body : Bodies)
    {
        Before.push_back(Body.GetLinearVelocity());
    }
    // The scene slows to half: the chunks' speeds halve.
    SetScale(0.5f);
    Game().Step(1);
    for (size_t I = 0; I < Bodies.size(); ++I)
    {
        const FVector Now = Bodies[I].GetLinearVelocity();
        // X and Y are compared but not Z, which gravity changes from frame to frame. The margin is
        // 5 percent of the old speed plus 2 cm/s: a chunk at 200 must now be at 100, give or take
        // 12.
        EXPECT_NEAR(Now.X, Before[I].X * 0.5, std::fabs(Before[I].X) * 0.05 + 2.0) << I;
        EXPECT_NEAR(Now.Y, Before[I].Y * 0.5, std::fabs(Before[I].Y) * 0.05 + 2.0) << I;
    }
    EXPECT_FLOAT_EQ(Crate->ChunkTimeScale, 0.5f);

    // The chunks stay 2 s of scene time: 4 s at half speed.
    Game().StepSeconds(3.0);
    // Half speed for 3 s is 1.5 s of scene time, short of the 2 s. After the next 1.5 s it is 2.25
    // s and the chunks are gone.
    EXPECT_TRUE(Crate->Blast->GetBlastMesh() != nullptr);
    Game().StepSeconds(1.5);
    EXPECT_EQ(Crate->Blast->GetBlastMesh(), nullptr);
    EXPECT_FALSE(Crate->Blast->IsVisible());
    EXPECT_FALSE(Crate->IsActorTickEnabled());
    // Clearing the chunks away does not mend the crate; that takes the reset.
    EXPECT_TRUE(Crate->bBroken);

    // The take reset puts it back whole.
    Crate->ResetToHome();
    EXPECT_FALSE(Crate->bBroken);
    EXPECT_TRUE(Crate->Mesh->IsVisible());
    EXPECT_EQ(Crate->Mesh->GetCollisionEnabled(), ECollisionEnabled::QueryAndPhysics);
    EXPECT_EQ(Crate->HitsLeft, Crate->BreakHealth);
}

TEST_F(FPropTest, ABladeCutsACrateAndBreaksAPane)
{
    OpenProps();
    ARBLProp* Crate = Prop("Crate");
    EXPECT_TRUE(Crate->CutWithBlade(FVector(300.0, 0.0, 25.0), FVector(0.0, 0.3, 1.0), FVector(200.0, 0.0, 0.0)));
    EXPECT_TRUE(Crate->bBroken);
    EXPECT_FALSE(Crate->Mesh->IsVisible());
    EXPECT_EQ(Crate->Blast->GetBlastMesh(), nullptr); // cut, not fractured
    int32_t Debris = 0;
    for (TActorIterator<ARBLSliceDebris> It(GetWorld()); It; ++It)
    {
        ++Debris;
    }
    // A cut leaves a single debris actor in the world for the whole crate.
    EXPECT_EQ(Debris, 1);
    // Cut already, the crate is not cut again.
    EXPECT_FALSE(Crate->CutWithBlade(FVector(300.0, 0.0, 25.0), FVector(0.0, 1.0, 0.0), FVector(200.0, 0.0, 0.0)));
    int32_t After = 0;
    for (TActorIterator<ARBLSliceDebris> It(GetWorld()); It; ++It)
    {
        ++After;
    }
    // The refused cut must add no debris. Note that CutWithBlade answers false on a broken prop,
    // where TakeHit answers true.
    EXPECT_EQ(After, 1);
    Crate->ResetToHome();
    EXPECT_TRUE(Crate->Mesh->IsVisible());

    // A zero plane makes no halves: the crate fractures instead.
    EXPECT_TRUE(Crate->CutWithBlade(FVector(300.0, 0.0, 25.0), FVector::ZeroVector, FVector(200.0, 0.0, 0.0)));
    // The fractured mesh is there, so the failed cut fell back to an ordinary break and still
    // answered true.
    EXPECT_NE(Crate->Blast->GetBlastMesh(), nullptr);

    ARBLProp* Pane = Prop("Pane");
    EXPECT_TRUE(Pane->CutWithBlade(FVector(600.0, 0.0, 100.0), FVector(0.0, 0.0, 1.0), FVector(0.0, 100.0, 0.0)));
    // A pane is never sliced here: the blade shatters it into the same 24 shards as a hit.
    EXPECT_EQ(Pane->GlassShards->Shards.size(), 24u);
}

TEST_F(FPropTest, AFlyingBodyBreaksThePanesItMeets)
{
    OpenProps(1.f, PropJson("PaneB", FVector(700.0, 0.0, 100.0), FVector(0.01, 1.0, 2.0), Glass) +
                       PropJson("PaneAside", FVector(650.0, 110.0, 100.0), FVector(0.01, 1.0, 2.0), Glass) +
                       PropJson("PaneAcross", FVector(-500.0, 400.0, 100.0), FVector(1.0, 0.01, 2.0), Glass));
    // The crate is passed as the first argument and is not broken by the flight; passing null
    // instead gives 0.
    ARBLProp* Probe = Prop("Crate");
    EXPECT_EQ(RBLBreakGlassAlong(nullptr, FVector(550.0, 0.0, 100.0), FVector(1.0, 0.0, 0.0), 280.f), 0);
    // A flight straight along Y.
    EXPECT_EQ(RBLBreakGlassAlong(Probe, FVector(-500.0, 250.0, 100.0), FVector(0.0, 1.0, 0.0), 280.f), 1);
    EXPECT_TRUE(Prop("PaneAcross")->bBroken);
    EXPECT_EQ(RBLBreakGlassAlong(Probe, FVector(550.0, 0.0, 100.0), FVector(0.0, 0.0, 1.0), 300.f), 0);
    EXPECT_EQ(RBLBreakGlassAlong(Probe, FVector(550.0, 0.0, 100.0), FVector(1.0, 0.0, 0.0), 0.f), 0);
    EXPECT_EQ(RBLBreakGlassAlong(Probe, FVector(550.0, 0.0, 100.0), FVector(1.0, 0.0, -0.5), 280.f), 2);
    EXPECT_TRUE(Prop("Pane")->bBroken);
    EXPECT_TRUE(Prop("PaneB")->bBroken);
    // Its near edge is at Y 110 - 50 = 60, outside the sweep's half width of 45. The flat pane
    // starts at X 850, past the end of the flight at 550 + 280 = 830.
    EXPECT_FALSE(Prop("PaneAside")->bBroken);
    EXPECT_FALSE(Prop("FlatPane")->bBroken); // beyond the first 280 cm
    EXPECT_FALSE(Prop("Crate")->bBroken);    // only panes
    // The same stretch again finds no whole pane, so nothing is counted twice.
    EXPECT_EQ(RBLBreakGlassAlong(Probe, FVector(550.0, 0.0, 100.0), FVector(1.0, 0.0, 0.0), 280.f), 0);
}

// Counts the static mesh actors other than the stage's floor, which is recognised by its exact
// name. The result includes hidden actors, such as a table's collider; OutVisible gets the number
// of those shown. It must not be null and is set to zero first, so one variable can serve several
// calls.
int32_t CountMeshActors(UWorld* World, int32_t* OutVisible)
{
    int32_t Count = 0;
    *OutVisible = 0;
    for (TActorIterator<AStaticMeshActor> It(World); It; ++It)
    {
        if (It->GetName() != "Floor")
        {
            ++Count;
            *OutVisible += It->IsHidden() ? 0 : 1;
        }
    }
    return Count;
}

// A body flying 400 cm along +X from (0, -1000, 100) sweeps a box 90 cm wide and 170 cm tall: each
// edge has a pane 5 cm inside it, which breaks, and one 5 cm outside, which does not. A crate in the
// way and a pane already broken are not counted.
TEST_F(FPropTest, AFlyingBodySweepsABoxNinetyWideAndOneSeventyTall)
{
    // The box spans Y -1045 to -955, reaches up to Z 185 and ends at X 400. The panes are 100 x
    // 200 cm, so the edge nearest the box is what counts: SideIn ends at Y -1040 and SideOut
    // begins at -950; HighIn starts at Z 180 and HighOut at 190. FarIn and FarOut stand at X 395
    // and 405.
    const std::string Lane =
        PropJson("SideIn", FVector(200.0, -1090.0, 100.0), FVector(0.01, 1.0, 2.0), Glass) +
        PropJson("SideOut", FVector(200.0, -900.0, 100.0), FVector(0.01, 1.0, 2.0), Glass) +
        PropJson("HighIn", FVector(250.0, -1000.0, 280.0), FVector(0.01, 1.0, 2.0), Glass) +
        PropJson("HighOut", FVector(300.0, -1000.0, 290.0), FVector(0.01, 1.0, 2.0), Glass) +
        PropJson("FarIn", FVector(395.0, -1000.0, 100.0), FVector(0.01, 1.0, 2.0), Glass) +
        PropJson("FarOut", FVector(405.0, -1000.0, 100.0), FVector(0.01, 1.0, 2.0), Glass) +
        PropJson("LaneCrate", FVector(100.0, -1000.0, 25.0), FVector(0.5), "\"Surface\": \"Wood\"") +
        PropJson("Broken", FVector(50.0, -1000.0, 100.0), FVector(0.01, 1.0, 2.0), Glass);
    OpenProps(1.f, Lane);
    Prop("Broken")->Break(FVector(50.0, -1000.0, 100.0), FVector(1.0, 0, 0));
    ASSERT_TRUE(Prop("Broken")->bBroken);
    // The three are SideIn, HighIn and FarIn. The crate and the pane broken beforehand both lie in
    // the box, so counting either would give more.
    EXPECT_EQ(RBLBreakGlassAlong(Prop("Crate"), FVector(0.0, -1000.0, 100.0), FVector(1.0, 0.0, 0.0), 400.f), 3);
    for (const char* Name : {"SideIn", "HighIn", "FarIn"})
    {
        EXPECT_TRUE(Prop(Name)->bBroken) << Name;
    }
    for (const char* Name : {"SideOut", "HighOut", "FarOut", "LaneCrate"})
    {
        EXPECT_FALSE(Prop(Name)->bBroken) << Name;
    }
    // No length, or less: nothing, even starting inside a pane.
    for (const float Length : {0.f, -50.f})
    {
        // The start is the centre of SideOut, which the sweep above left whole, so a stray break
        // would show in the check below.
        EXPECT_EQ(RBLBreakGlassAlong(Prop("Crate"), FVector(200.0, -900.0, 100.0), FVector(1.0, 0, 0), Length), 0);
    }
    EXPECT_FALSE(Prop("SideOut")->bBroken);
}

TEST_F(FPropTest, ThePropsTableTilesItsMeshAlongItsLength)
{
    OpenStage(false);
    // Turned and moved, so that a table laid out along the world's axes or at its origin would
    // fail the measurements.
    const FTransform At(FRotator(0.0, 30.0, 0.0), FVector(100.0, 50.0, 0.0));
    RBLSpawnPropsTable(GetWorld(), At, 60.f, 250.f, 90.f);
    int32_t Visible = 0;
    EXPECT_EQ(CountMeshActors(GetWorld(), &Visible), 4); // the collider and three tiles
    EXPECT_EQ(Visible, 3);
    // Each tile is 250 / 3 cm long; together they span the table along its local Y.
    FBox Tiles;
    for (TActorIterator<AStaticMeshActor> It(GetWorld()); It; ++It)
    {
        if (It->GetName() != "Floor" && !It->IsHidden())
        {
            const FBox Box = It->GetStaticMeshComponent()->GetStaticMesh()->GetBoundingBox();
            const FTransform T = It->GetActorTransform();
            // The three bits of C pick the maximum or minimum on X, Y and Z, which visits all
            // eight corners: C = 5 is maximum X, minimum Y, maximum Z.
            for (int32_t C = 0; C < 8; ++C)
            {
                const FVector Corner(C & 1 ? Box.Max.X : Box.Min.X, C & 2 ? Box.Max.Y : Box.Min.Y,
                                     C & 4 ? Box.Max.Z : Box.Min.Z);
                // Each corner goes from the mesh to the world and then into the table's own frame.
                // Measured in the world, the 30 degree turn would make the box larger than the
                // table.
                Tiles += At.InverseTransformPosition(T.TransformPosition(Corner));
            }
            EXPECT_NEAR(It->GetActorScale3D().Y * Box.GetSize().Y, 250.0 / 3.0, 1e-6);
        }
    }
    EXPECT_TRUE(Tiles.Min.Equals(FVector(-30.0, -125.0, 0.0), 1e-6));
    EXPECT_TRUE(Tiles.Max.Equals(FVector(30.0, 125.0, 90.0), 1e-6));
}

TEST_F(FPropTest, TheArmorysTableStandsAheadOfTheMarkAndToItsLeftInAScene)
{
    OpenStage(true);
    Game().Step(2); // the scene start lays out the armoury
    ASSERT_NE(GameMode(), nullptr);
    const FTransform Mark = GameMode()->StartMark;
    // A scene's table: 140 deep, 150 long, 90 high, centred 75 cm ahead and 85 cm to the left.
    FBox Table;
    int32_t Tiles = 0;
    for (TActorIterator<AStaticMeshActor> It(GetWorld()); It; ++It)
    {
        // The hidden collider is left out, so the box measures the visible tiles alone.
        if (It->GetName() == "Floor" || It->IsHidden())
        {
            continue;
        }
        ++Tiles;
        const FBox Box = It->GetStaticMeshComponent()->GetStaticMesh()->GetBoundingBox();
        const FTransform T = It->GetActorTransform();
        for (int32_t C = 0; C < 8; ++C)
        {
            const FVector Corner(C & 1 ? Box.Max.X : Box.Min.X, C & 2 ? Box.Max.Y : Box.Min.Y,
                                 C & 4 ? Box.Max.Z : Box.Min.Z);
            // Measured from the start mark, so the result does not depend on where the mark stands
            // or which way it faces.
            Table += Mark.InverseTransformPosition(T.TransformPosition(Corner));
        }
    }
    EXPECT_EQ(Tiles, 2); // 150 cm of a 100 cm table mesh
    // X runs 75 - 70 to 75 + 70, and Y -85 - 75 to -85 + 75; left of the mark is negative Y.
    EXPECT_TRUE(Table.Min.Equals(FVector(5.0, -160.0, 0.0), 1e-4))
        << Table.Min.X << " " << Table.Min.Y << " " << Table.Min.Z;
    EXPECT_TRUE(Table.Max.Equals(FVector(145.0, -10.0, 90.0), 1e-4))
        << Table.Max.X << " " << Table.Max.Y << " " << Table.Max.Z;
}

TEST_F(FPropTest, A240CmTableTakesTwoTilesAndNoSizeNoTable)
{
    OpenStage(false);
    RBLSpawnPropsTable(GetWorld(), FTransform::Identity, 60.f, 240.f, 90.f);
    int32_t Visible = 0;
    // 240 cm over the 100 cm mesh is 2.4, which gives two tiles, and the collider makes three
    // actors. The 250 cm table above, at 2.5, takes three tiles.
    EXPECT_EQ(CountMeshActors(GetWorld(), &Visible), 3);
    // A table of no length and a null world are both accepted and add nothing. The first table is
    // still standing, so the count stays at three.
    RBLSpawnPropsTable(GetWorld(), FTransform::Identity, 60.f, 0.f, 90.f);
    RBLSpawnPropsTable(nullptr, FTransform::Identity, 60.f, 100.f, 90.f);
    EXPECT_EQ(CountMeshActors(GetWorld(), &Visible), 3);
}

class FPlainTablesTest : public FPropTest
{
protected:
    // This replaces the fixture's whole command line rather than adding to it, so every switch the
    // test needs has to be listed.
    std::string GetCommandLine() const override { return "-RBLNoLogos -RBLPlainTables"; }
};

TEST_F(FPlainTablesTest, PlainTablesAreOneWoodenBox)
{
    OpenStage(false);
    RBLSpawnPropsTable(GetWorld(), FTransform(FVector(0.0, 0.0, 0.0)), 60.f, 250.f, 90.f);
    int32_t Visible = 0;
    // The box is both what is seen and what is collided with, so there is no hidden collider
    // beside it.
    ASSERT_EQ(CountMeshActors(GetWorld(), &Visible), 1);
    EXPECT_EQ(Visible, 1);
    for (TActorIterator<AStaticMeshActor> It(GetWorld()); It; ++It)
    {
        if (It->GetName() != "Floor")
        {
            // The size over the cube's 100 cm: 60 x 250 x 90. The cube's origin is its centre, so
            // the box is raised by half its height, 45 cm, to stand on the floor.
            EXPECT_TRUE(It->GetActorScale3D().Equals(FVector(0.6, 2.5, 0.9), 1e-9));
            EXPECT_TRUE(It->GetActorLocation().Equals(FVector(0.0, 0.0, 45.0), 1e-9));
            EXPECT_NE(It->GetStaticMeshComponent()->GetMaterial(0), nullptr);
        }
    }
}
} // namespace
