// The asset registry, the basic shapes and the material data classes.
#include "Support/GameTestWorld.h"

#include "World/AssetRegistry.h"
#include "World/BasicShapes.h"
#include "World/Material.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/StaticMesh.h"
#include "World/WorldModule.h"

#include <cmath>
#include <string>

namespace
{
// Checks the asset registry, the geometry of the built-in shapes and the way material parameters
// are inherited. SetUp starts the world module, which makes the engine shapes available, and
// TearDown resets the registry, dropping the assets and providers a test added while the engine
// shapes stay. Tests can therefore reuse paths under /Game/Test without seeing one another's
// assets. The registry is static state shared by the whole process, so the reset after each test
// is what keeps them independent.
class FAssetTest : public ::testing::Test
{
protected:
    void SetUp() override { FWorldModule::Startup(); }
    void TearDown() override { FAssetRegistry::ResetForTests(); }
};
} // namespace

TEST_F(FAssetTest, BasicShapesHaveExactLocalBounds)
{
    struct FCase
    {
        std::string_view Path;
        FVector Min;
        FVector Max;
    };
    // The first four shapes fill the same 100-unit cube around the origin. The plane has no
    // thickness, with Z equal to 0 at both ends, and its box must still count as valid.
    const FCase Cases[] = {
        {FBasicShapes::CubePath, FVector(-50.0), FVector(50.0)},
        {FBasicShapes::SpherePath, FVector(-50.0), FVector(50.0)},
        {FBasicShapes::CylinderPath, FVector(-50.0), FVector(50.0)},
        {FBasicShapes::ConePath, FVector(-50.0), FVector(50.0)},
        {FBasicShapes::PlanePath, FVector(-50.0, -50.0, 0.0), FVector(50.0, 50.0, 0.0)},
    };
    for (const FCase& C : Cases)
    {
        const UStaticMesh* Mesh = FAssetRegistry::Find<UStaticMesh>(C.Path);
        ASSERT_NE(Mesh, nullptr) << C.Path;
        const FBox Box = Mesh->GetBoundingBox();
        ASSERT_TRUE(Box.IsValid()) << C.Path;
        EXPECT_EQ(Box.Min, C.Min) << C.Path;
        EXPECT_EQ(Box.Max, C.Max) << C.Path;
        // The positions reach exactly those bounds.
        FBox FromVertices;
        for (const FVector3f& P : Mesh->Positions)
        {
            FromVertices += P.ToDouble();
        }
        // A tolerance of 0.0 is workable because 50 is exact in both float and double, so
        // converting the positions loses nothing.
        EXPECT_TRUE(FromVertices.Equals(Box, 0.0)) << C.Path;
        EXPECT_TRUE(Mesh->IsValidMesh()) << C.Path;
        EXPECT_EQ(Mesh->GetNumMaterials(), 1) << C.Path;
        EXPECT_FALSE(Mesh->AggGeom.IsEmpty()) << C.Path;
    }
}

TEST_F(FAssetTest, BasicShapeTrianglesFaceOutward)
{
    for (std::string_view Path : {FBasicShapes::CubePath, FBasicShapes::SpherePath, FBasicShapes::CylinderPath,
                                  FBasicShapes::ConePath, FBasicShapes::PlanePath})
    {
        const UStaticMesh* Mesh = FAssetRegistry::Find<UStaticMesh>(Path);
        ASSERT_NE(Mesh, nullptr);
        int Wrong = 0;
        // Writing the test as I + 2 < size avoids subtracting from an unsigned size, which would
        // wrap around for a mesh with fewer than two indices.
        for (size_t I = 0; I + 2 < Mesh->Indices.size(); I += 3)
        {
            const FVector A = Mesh->Positions[Mesh->Indices[I]].ToDouble();
            const FVector B = Mesh->Positions[Mesh->Indices[I + 1]].ToDouble();
            const FVector C = Mesh->Positions[Mesh->Indices[I + 2]].ToDouble();
            // ^ is the cross product and | the dot product. For A (0, 0, 0), B (1, 0, 0) and C (0,
            // 1, 0) this gives (0, 0, 1), so the order of the corners decides which side is the
            // front.
            const FVector N = (B - A) ^ (C - A);
            const FVector Centroid = (A + B + C) / 3.0;
            // Convex shapes around the origin (the plane faces +Z).
            const FVector Out = Path == FBasicShapes::PlanePath ? FVector(0.0, 0.0, 1.0) : Centroid;
            const FVector VertexNormal = Mesh->Normals[Mesh->Indices[I]].ToDouble();
            // Using <= also counts a triangle with no area as wrong, since its N is zero. The
            // second half catches stored normals that disagree with the winding.
            if ((N | Out) <= 0.0 || (N | VertexNormal) <= 0.0)
            {
                ++Wrong;
            }
        }
        EXPECT_EQ(Wrong, 0) << Path;
        for (const FVector3f& N : Mesh->Normals)
        {
            EXPECT_NEAR(N.Size(), 1.f, 1e-5f) << Path;
        }
    }
}

TEST_F(FAssetTest, TypedLookupIsQuietAndPathsResolve)
{
    UStaticMesh* Cube = FAssetRegistry::Find<UStaticMesh>("/Engine/BasicShapes/Cube.Cube");
    ASSERT_NE(Cube, nullptr);
    // The short form without the object name must lead to the same object, not to a second copy.
    EXPECT_EQ(FAssetRegistry::Find<UStaticMesh>("/Engine/BasicShapes/Cube"), Cube);
    EXPECT_EQ(LoadObject<UStaticMesh>(nullptr, "/Engine/BasicShapes/Cube.Cube"), Cube);
    EXPECT_EQ(FAssetRegistry::Find<UMaterial>("/Engine/BasicShapes/Cube.Cube"), nullptr) << "wrong type: null";
    EXPECT_EQ(FAssetRegistry::Find<UStaticMesh>("/Game/RBL/Meshes/SM_Missing.SM_Missing"), nullptr);
    EXPECT_TRUE(FAssetRegistry::Exists("/Engine/BasicShapes/Sphere.Sphere"));
    EXPECT_FALSE(FAssetRegistry::Exists("/Engine/BasicShapes/Torus.Torus"));
    EXPECT_EQ(FAssetRegistry::GetAssetPath(Cube), "/Engine/BasicShapes/Cube.Cube");
    EXPECT_EQ(Cube->GetPathName(), "/Engine/BasicShapes/Cube.Cube");
    // The short form gets its last segment repeated after a dot; a path that already has it comes
    // back unchanged, so resolving twice does no harm.
    EXPECT_EQ(FAssetRegistry::GetResolvedPath("/Game/RBL/Sounds/SW_Hit"), "/Game/RBL/Sounds/SW_Hit.SW_Hit");
    EXPECT_EQ(FAssetRegistry::GetResolvedPath("/Game/RBL/Sounds/SW_Hit.SW_Hit"), "/Game/RBL/Sounds/SW_Hit.SW_Hit");
    ConstructorHelpers::FObjectFinder<UStaticMesh> Finder("/Engine/BasicShapes/Plane.Plane");
    EXPECT_TRUE(Finder.Succeeded());
}

TEST_F(FAssetTest, UnsafePathsAreRefused)
{
    // The entries break different rules: dot segments, a missing leading slash, an empty segment,
    // a backslash, a drive letter, too few segments, an empty object name, a second dot, a slash
    // after the dot, and the empty string.
    const char* Refused[] = {
        "/Game/../Secrets.Secrets",
        "/Game/RBL/./X.X",
        "Game/RBL/X.X",
        "/Game//X.X",
        "/Game/RBL\\X.X",
        "C:/Game/X.X",
        "/X",
        "/Game/X.",
        "/Game/X.Y.Z",
        "/Game/X.Y/Z",
        "",
        "/Game/RBL/..",
    };
    for (const char* Path : Refused)
    {
        EXPECT_FALSE(FAssetRegistry::IsValidPath(Path)) << Path;
        EXPECT_EQ(FAssetRegistry::GetResolvedPath(Path), "") << Path;
        EXPECT_EQ(FAssetRegistry::Find(Path), nullptr) << Path;
        // Creation is tried as well as lookup, so that no asset can be registered under a path
        // that lookups would refuse.
        EXPECT_EQ(FAssetRegistry::CreateAsset<UStaticMesh>(Path), nullptr) << Path;
    }
}

TEST_F(FAssetTest, ProvidersMakeGeneratedAssetsOnFirstLookup)
{
    int Calls = 0;
    // The provider answers for paths under this prefix. It captures Calls by reference, so it must
    // be gone before the test returns; the reset further down sees to that.
    FAssetRegistry::RegisterProvider("/Game/Test/Generated/",
                                     [&Calls](UObject* Outer, const std::string& Path)
                                     {
                                         ++Calls;
                                         if (Path.find("Missing") != std::string::npos)
                                         {
                                             // Both returns are cast to UObject* because a lambda
                                             // without a declared return type needs the same type
                                             // from each return statement.
                                             return static_cast<UObject*>(nullptr);
                                         }
                                         UStaticMesh* Mesh =
                                             NewObject<UStaticMesh>(Outer, FName(FPackageName::GetShortName(Path)));
                                         FBasicShapes::BuildCube(*Mesh);
                                         return static_cast<UObject*>(Mesh);
                                     });
    UStaticMesh* Made = FAssetRegistry::Find<UStaticMesh>("/Game/Test/Generated/SM_Box");
    ASSERT_NE(Made, nullptr);
    // Asks with the full form after creation by the short form, so a registry that stored the two
    // separately would call the provider again and raise Calls to 2.
    EXPECT_EQ(FAssetRegistry::Find<UStaticMesh>("/Game/Test/Generated/SM_Box.SM_Box"), Made);
    EXPECT_EQ(Calls, 1) << "made once, then found";
    EXPECT_EQ(FAssetRegistry::Find("/Game/Test/Generated/Missing"), nullptr);
    EXPECT_EQ(FAssetRegistry::Find("/Game/Test/Elsewhere/SM_Box"), nullptr);
    EXPECT_TRUE(FPackageName::DoesPackageExist("/Game/Test/Generated/SM_Box"));

    FAssetRegistry::ResetForTests();
    // Uses a name not asked for before, so only a provider that was still registered could produce
    // it.
    EXPECT_EQ(FAssetRegistry::Find("/Game/Test/Generated/SM_Other"), nullptr) << "providers of tests are reset";
    EXPECT_NE(FAssetRegistry::Find<UStaticMesh>(FBasicShapes::CubePath), nullptr) << "engine shapes stay";
}

TEST_F(FAssetTest, ReplacingAnAssetKeepsOldPointersAlive)
{
    UMaterial* First = FAssetRegistry::CreateAsset<UMaterial>("/Game/Test/M_Replace");
    ASSERT_NE(First, nullptr);
    // Gives the first asset a value of its own, which is read back after the replacement to show
    // that the old object is still intact.
    First->SetScalarParameterDefault("Opacity", 0.5f);
    UMaterial* Second = FAssetRegistry::CreateAsset<UMaterial>("/Game/Test/M_Replace");
    EXPECT_EQ(FAssetRegistry::Find<UMaterial>("/Game/Test/M_Replace"), Second);
    float Value = 0.f;
    EXPECT_TRUE(First->GetScalarParameterValue("Opacity", Value));
    EXPECT_FLOAT_EQ(Value, 0.5f);
    // A pointer kept from before (a constructor's once-per-process lookup) still writes by its path,
    // which now reads back as the current asset; so does one kept across a test's reset.
    EXPECT_EQ(FAssetRegistry::GetAssetPath(First), "/Game/Test/M_Replace.M_Replace");
    FAssetRegistry::ResetForTests();
    EXPECT_EQ(FAssetRegistry::Find<UMaterial>("/Game/Test/M_Replace"), nullptr);
    // The asset can no longer be found, yet the old pointer still reports the path it was
    // registered under.
    EXPECT_EQ(FAssetRegistry::GetAssetPath(Second), "/Game/Test/M_Replace.M_Replace");
}

TEST_F(FAssetTest, MaterialParametersFollowTheParentChain)
{
    UMaterial* Base = FAssetRegistry::CreateAsset<UMaterial>("/Game/Test/M_Base");
    Base->BlendMode = BLEND_Translucent;
    Base->SetVectorParameterDefault("Color", FLinearColor(1.f, 0.f, 0.f, 1.f));
    Base->SetScalarParameterDefault("Opacity", 1.f);
    UMaterialInstanceDynamic* Mid = UMaterialInstanceDynamic::Create(Base, nullptr);
    ASSERT_NE(Mid, nullptr);
    // The chain is now Base, then Mid, then Child. A lookup on Child takes the nearest value:
    // Opacity comes from Mid, Color from Base.
    UMaterialInstanceDynamic* Child = UMaterialInstanceDynamic::Create(Mid, nullptr);
    Mid->SetScalarParameterValue("Opacity", 0.25f);

    float Opacity = 0.f;
    FLinearColor Color;
    EXPECT_TRUE(Child->GetScalarParameterValue("Opacity", Opacity));
    EXPECT_FLOAT_EQ(Opacity, 0.25f);
    EXPECT_TRUE(Child->GetVectorParameterValue("Color", Color));
    EXPECT_FLOAT_EQ(Color.R, 1.f);
    EXPECT_FALSE(Child->GetScalarParameterValue("FillTop", Opacity)) << "unknown names are not found";
    EXPECT_EQ(Child->GetMaterial(), Base);
    EXPECT_TRUE(Child->IsTranslucent());

    // The serial lets a holder of Child notice a change without comparing values, so it has to
    // move even when only a parent was edited.
    const uint64_t Before = Child->GetStateSerial();
    Mid->SetScalarParameterValue("Opacity", 0.5f);
    EXPECT_NE(Child->GetStateSerial(), Before) << "a parent change is visible to the child";
    Child->SetScalarParameterValue("Opacity", 0.75f);
    EXPECT_FLOAT_EQ(Child->GetScalarParameterValue("Opacity"), 0.75f);
    // Clearing removes Child's own 0.75 and uncovers Mid's current 0.5, not the 1.0 set on Base.
    Child->ClearParameterValues();
    EXPECT_FLOAT_EQ(Child->GetScalarParameterValue("Opacity"), 0.5f);
    // Mid is already Child's parent, and a loop would leave a lookup of an unknown name without an
    // end to the chain.
    EXPECT_FALSE(Mid->SetParent(Child)) << "a cycle is refused";
    EXPECT_EQ(UMaterialInstanceDynamic::Create(nullptr, nullptr), nullptr);
}
