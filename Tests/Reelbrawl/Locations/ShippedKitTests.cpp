/*
 * Compares the shipped kit data with what the loaders make of it. The first test generates plans
 * over a range of themes and shapes, pools the slots they name, and resolves each slot in each
 * theme down to loaded meshes and materials. The second reads the JSON files directly and compares
 * entry counts with the loaded kits, so an entry that a loader skipped shows up as a difference.
 */
#include "SetTestFixture.h"

#include "Locations/RBLBackdropKit.h"
#include "Locations/RBLBackdropScenes.h"
#include "Locations/RBLFilmCrew.h"
#include "Locations/RBLKitFiles.h"
#include "Locations/RBLPlanGeneration.h"
#include "Locations/RBLPlanVocabulary.h"
#include "Locations/RBLSetDecor.h"
#include "Locations/RBLThemeKits.h"

#include "World/MaterialInterface.h"
#include "World/StaticMesh.h"

#include "Core/Json.h"

#include <gtest/gtest.h>

#include <set>

// The kits shipped in Content/RBL/Data name only content that exists: every slot the generator
// uses resolves in every theme, and no kit entry is dropped for a mesh, twin or material missing.
namespace
{
// A missing section or key counts as 0, so a theme without a list of its own adds nothing to an
// expected total.
size_t CountArray(const FJson* Section, const char* Key)
{
    const FJson* Array = Section ? FJsonUtil::GetArrayField(*Section, Key) : nullptr;
    return Array ? Array->size() : 0;
}
} // namespace

using FShippedKits = FSetTest;

TEST_F(FShippedKits, EverySlotOfEveryThemeResolvesToContentThatLoads)
{
    // Put in by hand because the loops below gather only slots named by shell pieces and props.
    std::set<std::string> Slots = {"Stair_Flight"};
    for (int32_t Theme = 0; Theme < 7; ++Theme)
    {
        for (int32_t Shape = -1; Shape <= 4; ++Shape)
        {
            FRBLGenParams Params;
            // Each pair gets its own seed, from 2 (theme 0, shape -1) to 73 (theme 6, shape 4).
            // The factor 11 exceeds the six shape values, so no two pairs share one.
            Params.seed = 3 + Theme * 11 + Shape;
            Params.theme = static_cast<ERBLTheme>(Theme);
            // Depth stays within 1 to 5; the + 1 offsets shape -1, keeping the remainder from
            // going negative. Theme 6 with shape 4 gives 1 + 11 % 5 = 2.
            Params.depth = 1 + (Theme + Shape + 1) % 5;
            Params.shape = Shape;
            FRBLLocationPlan Plan;
            RBLGeneratePlan(Plan, Params);
            for (const FRBLPlanPiece& Piece : Plan.shell)
            {
                Slots.insert(Piece.slot);
            }
            for (const FRBLPlanSetup& Setup : Plan.setups)
            {
                for (const FRBLPlanActor& Actor : Setup.actors)
                {
                    // rfind with position 0 can match only at the start, so this leaves out props
                    // whose slot begins with Shut_.
                    if (Actor.type == ERBLPlanActorType::Prop && Actor.slot.rfind("Shut_", 0) != 0)
                    {
                        Slots.insert(Actor.slot);
                    }
                }
            }
        }
    }
    // Guards against an empty pass: with few slots gathered, the loops below would succeed while
    // checking little.
    ASSERT_GT(Slots.size(), 40u);
    for (int32_t Theme = 0; Theme < 7; ++Theme)
    {
        // The pool is shared, so a theme must also resolve slots that only another theme's plans
        // used.
        for (const std::string& Slot : Slots)
        {
            const FRBLKitPieceDesc Desc = RBLFindKitPiece(static_cast<uint8_t>(Theme), Slot);
            const std::string Where = std::string(RBLThemeName(Theme)) + "/" + Slot;
            const UStaticMesh* Mesh = RBLLoadKitAsset<UStaticMesh>(Desc.Mesh);
            ASSERT_NE(Mesh, nullptr) << Where << ": " << Desc.Mesh;
            if (Desc.Material.empty())
            {
                // The mesh's own named slots carry its materials.
                ASSERT_GT(Mesh->GetNumMaterials(), 0) << Where;
                for (int32_t Slot = 0; Slot < Mesh->GetNumMaterials(); ++Slot)
                {
                    EXPECT_NE(Mesh->GetMaterial(Slot), nullptr) << Where << " slot " << Slot;
                }
            }
            else
            {
                EXPECT_NE(RBLLoadKitAsset<UMaterialInterface>(Desc.Material), nullptr)
                    << Where << ": " << Desc.Material;
            }
            for (const std::string& Variant : Desc.Variants)
            {
                EXPECT_NE(RBLLoadKitAsset<UStaticMesh>(Variant), nullptr) << Where << ": " << Variant;
            }
            // A piece meant to break has its fractured twin.
            if (Desc.Box || Desc.Flight)
            {
                EXPECT_TRUE(RBLHasBreakableTwin(Desc.Mesh)) << Where;
            }
        }
    }
    for (const char* Key : {"day", "dusk", "night"})
    {
        // An empty list would make the loop below pass without a check, so it fails first.
        ASSERT_FALSE(RBLFindKitSkies(Key).empty()) << Key;
        for (const FRBLSkyPiece& Sky : RBLFindKitSkies(Key))
        {
            EXPECT_NE(RBLLoadKitAsset<UStaticMesh>(Sky.Mesh), nullptr) << Key;
            EXPECT_NE(RBLLoadKitAsset<UMaterialInterface>(Sky.Material), nullptr) << Key;
        }
    }
}

TEST_F(FShippedKits, NoEntryOfTheDressingKitsIsDropped)
{
    FJson Decor;
    ASSERT_TRUE(RBLReadKitFile("RBL/Data/DecorKit.json", Decor));
    const FJson* Shared = FJsonUtil::GetObjectField(Decor, "shared");
    const FJson* Outside = FJsonUtil::GetObjectField(Decor, "outside");
    FJson Crew;
    ASSERT_TRUE(RBLReadKitFile("RBL/Data/CrewKit.json", Crew));
    for (int32_t Theme = 0; Theme < 7; ++Theme)
    {
        const char* Name = RBLThemeName(Theme);
        FRBLDecorKit Kit;
        ASSERT_TRUE(RBLLoadDecorKit(Kit, Name)) << Name;
        const FJson* Own = FJsonUtil::GetObjectField(*FJsonUtil::GetObjectField(Decor, "themes"), Name);
        // Equality catches a single dropped entry: 4 own and 3 shared entries must load as 7.
        // Floor below has no shared part, and Outside is held to the same list for each theme.
        EXPECT_EQ(Kit.Wall.size(), CountArray(Own, "wall") + CountArray(Shared, "wall")) << Name;
        EXPECT_EQ(Kit.Floor.size(), CountArray(Own, "floor")) << Name;
        EXPECT_EQ(Kit.Ceiling.size(), CountArray(Own, "ceiling") + CountArray(Shared, "ceiling")) << Name;
        EXPECT_EQ(Kit.Outside.size(), CountArray(Outside, "wall")) << Name;

        FRBLCrewKit CrewKit;
        ASSERT_TRUE(RBLLoadCrewKit(CrewKit, Name)) << Name;
        EXPECT_EQ(CrewKit.FailedMeshes, 0) << Name;
        EXPECT_EQ(CrewKit.NotBreakable, 0) << Name;
        EXPECT_EQ(CrewKit.Roadside.size(), CountArray(FJsonUtil::GetObjectField(Crew, "roadside"), Name)) << Name;
        EXPECT_FALSE(CrewKit.Lights.empty() || CrewKit.Village.empty() || CrewKit.Street.empty() ||
                     CrewKit.Roof.empty())
            << Name;
    }

    FJson Scenes;
    ASSERT_TRUE(RBLReadKitFile("RBL/Data/BackdropScenes.json", Scenes));
    // The meshes section is an object, so its size is taken directly; CountArray reads arrays.
    EXPECT_EQ(RBLGetBackdropMeshes().size(), FJsonUtil::GetObjectField(Scenes, "meshes")->size());
    EXPECT_EQ(RBLGetBackdropScenes().size(), CountArray(&Scenes, "scenes"));
    EXPECT_TRUE(RBLGetBackdropSceneProblems().empty());

    FJson City;
    ASSERT_TRUE(RBLReadKitFile("RBL/Data/BackdropKit.json", City));
    FRBLLocationPlan Plan;
    for (int32_t Theme = 0; Theme < 7; ++Theme)
    {
        Plan.theme = static_cast<ERBLTheme>(Theme);
        const FRBLBackdropKit* Kit = RBLGetBackdropKit(Plan);
        ASSERT_NE(Kit, nullptr);
        const FJson* Themes = FJsonUtil::GetObjectField(City, "themes");
        const FJson* Entry = FJsonUtil::GetObjectField(*Themes, RBLThemeName(Theme));
        // A theme without an entry of its own is held to the default one, the same fallback the
        // loaded kit must show.
        Entry = Entry ? Entry : FJsonUtil::GetObjectField(*Themes, "default");
        EXPECT_EQ(Kit->City.size(), CountArray(Entry, "city")) << RBLThemeName(Theme);
        EXPECT_EQ(Kit->Skyline.size(), CountArray(Entry, "skyline")) << RBLThemeName(Theme);
        EXPECT_EQ(Kit->Horizons.size(), CountArray(Entry, "horizon")) << RBLThemeName(Theme);
    }
}
