// The procedural mesh builder: winding, normals, sections and slots, vertex channels.
#include "World/MeshBuilder.h"
#include "World/SkeletalMesh.h"
#include "World/StaticMesh.h"
#include "World/WorldModule.h"

#include "Core/Rotator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
class FMeshBuilderTest : public ::testing::Test
{
protected:
    // Runs before every test in the fixture, ahead of the NewObject calls that create the meshes.
    void SetUp() override { FWorldModule::Startup(); }
};

// Index is a position in the index buffer, not a vertex number. The result is widened to double
// for the area and direction sums.
FVector At(const UStaticMesh& Mesh, size_t Index)
{
    return Mesh.Positions[Mesh.Indices[Index]].ToDouble();
}

// Every triangle of the mesh with area is wound away from Inside and its corners' normals agree;
// returns the surface area.
double ExpectFacesOutOf(const UStaticMesh& Mesh, const FVector& Inside)
{
    double Area = 0.0;
    // Adding 2 to I, not subtracting 2 from the size, keeps an empty mesh from wrapping around the
    // unsigned type.
    for (size_t I = 0; I + 2 < Mesh.Indices.size(); I += 3)
    {
        const FVector A = At(Mesh, I);
        const FVector Cross = FVector::CrossProduct(At(Mesh, I + 1) - A, At(Mesh, I + 2) - A);
        // A triangle without area has no direction to compare, so it is skipped before the
        // normalising below.
        if (Cross.Size() < 1e-9)
        {
            continue;
        }
        // The cross product's length is the area of a parallelogram, which is twice that of the
        // triangle.
        Area += Cross.Size() * 0.5;
        const FVector Center = (A + At(Mesh, I + 1) + At(Mesh, I + 2)) / 3.0;
        // For a convex shape, an outward face points the same way as the line from an inner point
        // to the face's centre, so the dot product is positive.
        EXPECT_GT(Cross | (Center - Inside), 0.0) << "triangle " << I / 3 << " faces inward";
        for (size_t K = 0; K < 3; ++K)
        {
            // A dot product of 0.9999 allows about 0.8 degrees, so the shapes must be flat shaded:
            // normals averaged across a box edge would fail.
            EXPECT_GT(Mesh.Normals[Mesh.Indices[I + K]].ToDouble() | Cross.GetSafeNormal(), 0.9999)
                << "triangle " << I / 3;
        }
    }
    return Area;
}
} // namespace

TEST_F(FMeshBuilderTest, BoxesFaceOutwardWhetherTurnedOrNot)
{
    struct FCase
    {
        const char* Name;
        FQuat Rotation;
    };
    const FCase Cases[] = {
        {"plain", FQuat::Identity},
        {"yawed", FRotator(0.0, 35.0, 0.0).Quaternion()},
        {"tumbled", FRotator(20.0, -70.0, 110.0).Quaternion()},
    };
    const FVector Center(10.0, -4.0, 3.0);
    const FVector Half(2.0, 3.0, 5.0);
    for (const FCase& C : Cases)
    {
        FMeshBuilder Builder;
        Builder.AddBox(Center, Half, C.Rotation);
        UStaticMesh* Mesh = NewObject<UStaticMesh>();
        Builder.WriteTo(*Mesh);
        // Each of the six faces has its own four corners, because the faces need different
        // normals: 6 * 4 = 24 vertices and 6 * 2 = 12 triangles.
        EXPECT_EQ(Mesh->GetNumVertices(), 24) << C.Name;
        EXPECT_EQ(Mesh->GetNumTriangles(), 12) << C.Name;
        // With half sizes 2, 3 and 5 the sides are 4, 6 and 10, and the surface is 8 * (6 + 15 +
        // 10) = 248. Rotation must not change it.
        EXPECT_NEAR(ExpectFacesOutOf(*Mesh, Center), 8.0 * (2 * 3 + 3 * 5 + 2 * 5), 1e-3) << C.Name;
        for (const FVector3f& P : Mesh->Positions)
        {
            // Undoing the offset and the rotation brings every vertex back to a corner of the
            // unrotated box, where each coordinate is plus or minus the half size.
            const FVector Local = C.Rotation.UnrotateVector(P.ToDouble() - Center);
            EXPECT_NEAR(std::fabs(Local.X), Half.X, 1e-4) << C.Name;
            EXPECT_NEAR(std::fabs(Local.Y), Half.Y, 1e-4) << C.Name;
            EXPECT_NEAR(std::fabs(Local.Z), Half.Z, 1e-4) << C.Name;
        }
    }
}

TEST_F(FMeshBuilderTest, BeamsRunFromEndToEndWithTheirWidthAlongTheSide)
{
    FMeshBuilder Builder;
    // The side vector is neither unit length nor along an axis. It tilts the 6 by 2 cross-section
    // by about 16.7 degrees, so its extent along Y is about 5.75 + 0.57 = 6.32.
    Builder.AddBeam(FVector(0.0, 0.0, 0.0), FVector(40.0, 0.0, 0.0), FVector(0.0, 1.0, 0.3), 6.0, 2.0);
    UStaticMesh* Mesh = NewObject<UStaticMesh>();
    Builder.WriteTo(*Mesh);
    const FBox Box = Mesh->GetBoundingBox();
    EXPECT_NEAR(Box.Min.X, 0.0, 1e-4);
    EXPECT_NEAR(Box.Max.X, 40.0, 1e-4);
    // The side is kept square to the beam: Y carries the width, Z the height.
    EXPECT_NEAR(Box.Max.Y - Box.Min.Y, 6.0 * std::cos(std::atan(0.3)) + 2.0 * std::sin(std::atan(0.3)), 1e-3);
    ExpectFacesOutOf(*Mesh, FVector(20.0, 0.0, 0.0));
}

TEST_F(FMeshBuilderTest, CylindersAreClosedAndFaceOutward)
{
    constexpr int32_t Segments = 16;
    FMeshBuilder Builder;
    Builder.AddCylinder(FVector(0.0, 0.0, 0.0), FVector(0.0, 30.0, 0.0), 5.0, Segments);
    UStaticMesh* Mesh = NewObject<UStaticMesh>();
    Builder.WriteTo(*Mesh);
    EXPECT_EQ(Mesh->GetNumVertices(), 12 * Segments);
    // Neighbouring sides of the band are 22.5 degrees apart, so the normal check inside this
    // helper passes only if each side has its own flat normals.
    const double Area = ExpectFacesOutOf(*Mesh, FVector(0.0, 15.0, 0.0));
    // A polygon of 16 sides: 2 caps and the band.
    const double Side = 2.0 * 5.0 * std::sin(FMath::PI / Segments);
    // The distance from the centre to the middle of a side. Each cap is 16 triangles of half side
    // times apothem, about 76.5, and the band adds about 936.4, for a total near 1089.5.
    const double Apothem = 5.0 * std::cos(FMath::PI / Segments);
    EXPECT_NEAR(Area, 2.0 * (0.5 * Segments * Side * Apothem) + Segments * Side * 30.0, 1e-3);
    const FBox Box = Mesh->GetBoundingBox();
    EXPECT_NEAR(Box.Min.Y, 0.0, 1e-4);
    EXPECT_NEAR(Box.Max.Y, 30.0, 1e-4);
    EXPECT_NEAR(Box.Max.X, 5.0, 1e-4);
}

TEST_F(FMeshBuilderTest, PolygonsFaceTheirNormalWhateverTheCornerOrder)
{
    const FVector Square[4] = {FVector(0.0, 0.0, 0.0), FVector(10.0, 0.0, 0.0), FVector(10.0, 0.0, 10.0),
                               FVector(0.0, 0.0, 10.0)};
    for (const bool bReversed : {false, true})
    {
        FMeshBuilder Builder;
        if (bReversed)
        {
            Builder.AddPolygon({Square[3], Square[2], Square[1], Square[0]}, FVector(0.0, 1.0, 0.0));
        }
        else
        {
            Builder.AddPolygon({Square[0], Square[1], Square[2], Square[3]}, FVector(0.0, 1.0, 0.0));
        }
        UStaticMesh* Mesh = NewObject<UStaticMesh>();
        Builder.WriteTo(*Mesh);
        ASSERT_EQ(Mesh->GetNumTriangles(), 2);
        // The square lies in the plane Y = 0 and the reference point is behind it at Y = -1, so
        // both corner orders must give triangles facing +Y. The area is 10 * 10.
        EXPECT_NEAR(ExpectFacesOutOf(*Mesh, FVector(5.0, -1.0, 5.0)), 100.0, 1e-6);
        // The corners keep their order; only the triangles turn.
        EXPECT_EQ(Mesh->Positions[0].ToDouble(), bReversed ? Square[3] : Square[0]);
        for (const FVector3f& N : Mesh->Normals)
        {
            EXPECT_EQ(N.ToDouble(), FVector(0.0, 1.0, 0.0));
        }
    }
}

TEST_F(FMeshBuilderTest, SectionsAreWrittenInOrderAsTheirMaterialSlots)
{
    FMeshBuilder Builder;
    // Section 2 is filled before section 0 on purpose: the output must be sorted by section
    // number, not by the order of the calls.
    Builder.SetSection(2).AddBoxMinMax(FVector(0.0), FVector(1.0));
    Builder.SetSection(0).AddQuad(FVector(0, 0, 0), FVector(1, 0, 0), FVector(1, 1, 0), FVector(0, 1, 0));
    UStaticMesh* Mesh = NewObject<UStaticMesh>();
    Builder.WriteTo(*Mesh);
    ASSERT_EQ(Mesh->Sections.size(), 2u);
    EXPECT_EQ(Mesh->Sections[0].MaterialIndex, 0);
    EXPECT_EQ(Mesh->Sections[0].FirstIndex, 0u);
    EXPECT_EQ(Mesh->Sections[0].NumTriangles, 2u);
    EXPECT_EQ(Mesh->Sections[1].MaterialIndex, 2);
    // The quad's 2 triangles take indices 0 to 5, so the box starts at 6.
    EXPECT_EQ(Mesh->Sections[1].FirstIndex, 6u);
    EXPECT_EQ(Mesh->Sections[1].NumTriangles, 12u);
    EXPECT_EQ(Mesh->Indices[6], 4u); // the box's vertices follow the quad's
    // Without a slot list the mesh gets a single default material, even though its sections use
    // the numbers 0 and 2.
    ASSERT_EQ(Mesh->StaticMaterials.size(), 1u);
    EXPECT_EQ(Mesh->StaticMaterials[0].MaterialSlotName, FName("Material"));
    EXPECT_TRUE(Mesh->IsValidMesh());

    // Slots pick sections in their own order; a section no slot names is left out.
    Builder.SetSection(1).AddBoxMinMax(FVector(5.0), FVector(6.0));
    // Writing to the same mesh again replaces its contents. Section 1 is named by no slot, so the
    // vertices are the first box's 24 plus the quad's 4, and slot 7 names a section that was never
    // filled.
    Builder.WriteTo(*Mesh, {{2, nullptr, FName("Box")}, {0, nullptr, FName("Quad")}, {7, nullptr, FName("None")}});
    ASSERT_EQ(Mesh->Sections.size(), 3u);
    EXPECT_EQ(Mesh->GetNumVertices(), 28);
    EXPECT_EQ(Mesh->Sections[0].NumTriangles, 12u);
    // With a slot list, the material index is the position in that list: the quad was built as
    // section 0 but is now 1.
    EXPECT_EQ(Mesh->Sections[1].MaterialIndex, 1);
    EXPECT_EQ(Mesh->Sections[1].FirstIndex, 36u);
    EXPECT_EQ(Mesh->Sections[1].NumTriangles, 2u);
    // The unfilled section stays as an empty entry, which keeps sections and slots lined up by
    // position.
    EXPECT_EQ(Mesh->Sections[2].NumTriangles, 0u);
    ASSERT_EQ(Mesh->StaticMaterials.size(), 3u);
    EXPECT_EQ(Mesh->StaticMaterials[1].MaterialSlotName, FName("Quad"));
    // The left-out box reaches X = 6, so a maximum of 1 shows that it does not count towards the
    // bounds either.
    EXPECT_FLOAT_EQ(Mesh->GetBoundingBox().Max.X, 1.f);
}

TEST_F(FMeshBuilderTest, AppendKeepsSectionsAndOffsetsIndices)
{
    FMeshBuilder A;
    A.SetSection(1).AddBoxMinMax(FVector(0.0), FVector(1.0));
    FMeshBuilder B;
    B.SetSection(1).AddBoxMinMax(FVector(2.0), FVector(3.0));
    B.SetSection(0).AddBoxMinMax(FVector(4.0), FVector(5.0));
    A.Append(B);
    UStaticMesh* Mesh = NewObject<UStaticMesh>();
    A.WriteTo(*Mesh);
    // Three boxes of 24 vertices each; appending does not merge any of them.
    EXPECT_EQ(Mesh->GetNumVertices(), 72);
    ASSERT_EQ(Mesh->Sections.size(), 2u);
    EXPECT_EQ(Mesh->Sections[1].NumTriangles, 24u);
    // Section 0 is B's second box; section 1 holds A's box, then B's first.
    EXPECT_FLOAT_EQ(Mesh->Positions[Mesh->Indices[0]].X, 5.f);
    // A's box fills the first 36 indices of section 1, so offset 36 is the first corner of B's
    // box. A Z of 2 is possible only if B's indices were shifted past A's vertices.
    EXPECT_FLOAT_EQ(Mesh->Positions[Mesh->Indices[Mesh->Sections[1].FirstIndex + 36]].Z, 2.f);
    EXPECT_TRUE(Mesh->IsValidMesh());
}

TEST_F(FMeshBuilderTest, ColorsTangentsAndUVsAreWrittenOnlyWhenGiven)
{
    const FVector Quad[4] = {FVector(-20, 0, 10), FVector(20, 0, 10), FVector(20, 0, 30), FVector(-20, 0, 30)};
    UStaticMesh* Mesh = NewObject<UStaticMesh>();

    FMeshBuilder Plain;
    Plain.AddQuad(Quad[0], Quad[1], Quad[2], Quad[3]);
    Plain.WriteTo(*Mesh);
    EXPECT_TRUE(Mesh->Colors.empty());
    EXPECT_TRUE(Mesh->Tangents.empty());
    // Without a planar scale the coordinate is 0 although the corner's X is -20. Negative zero
    // compares equal to 0, hence the separate sign check.
    EXPECT_EQ(Mesh->UVs[0].X, 0.f);
    EXPECT_FALSE(std::signbit(Mesh->UVs[0].X)); // no negative zero from the planar rule

    FMeshBuilder Painted;
    Painted.SetPlanarUVScale(0.05f);
    // This vertex brings its own UV and tangent but comes before any colour is set, so each
    // channel is given by only some of the vertices.
    Painted.AddVertex(FVector(1, 0, 0), FVector(0, 0, 1), FVector2f(0.5f, 0.5f), FVector3f(1.f, 0.f, 0.f));
    Painted.SetColor(FColor(10, 20, 30, 40)).AddQuad(Quad[0], Quad[1], Quad[2], Quad[3]);
    Painted.WriteTo(*Mesh);
    ASSERT_EQ(Mesh->Colors.size(), 5u);
    // Once one vertex has a colour the channel covers all five, and the vertex added earlier is
    // filled in with white. In the same way, the quad's corners get zero tangents.
    EXPECT_EQ(Mesh->Colors[0], FColor::White);
    EXPECT_EQ(Mesh->Colors[1], FColor(10, 20, 30, 40));
    ASSERT_EQ(Mesh->Tangents.size(), 5u);
    EXPECT_EQ(Mesh->Tangents[0].X, 1.f);
    EXPECT_EQ(Mesh->Tangents[1].X, 0.f);
    // A UV given by hand is kept as it is; the planar scale applies only to corners without one.
    EXPECT_EQ(Mesh->UVs[0].X, 0.5f);
    // The quad faces along Y, so its UV comes from X and Z: -20 * 0.05 = -1 and 10 * 0.05 = 0.5.
    EXPECT_FLOAT_EQ(Mesh->UVs[1].X, -20.f * 0.05f);
    EXPECT_FLOAT_EQ(Mesh->UVs[1].Y, 10.f * 0.05f);
}

TEST_F(FMeshBuilderTest, SkeletalMeshesGetABonePerVertex)
{
    FMeshBuilder Builder;
    Builder.SetBone(3).AddBoxMinMax(FVector(0.0), FVector(1.0));
    // The bone set last applies to the vertices that follow, so the box keeps bone 3 and these
    // three get bone 5. The returned index is 24, just after the box's vertices.
    const uint32_t First = Builder.SetBone(5).AddVertex(FVector(0, 0, 2), FVector(0, 0, 1));
    Builder.AddVertex(FVector(1, 0, 2), FVector(0, 0, 1));
    Builder.AddVertex(FVector(1, 1, 2), FVector(0, 0, 1));
    Builder.AddTriangle(First, First + 1, First + 2);
    USkeletalMesh* Mesh = NewObject<USkeletalMesh>();
    // Set before WriteTo, which must use the mesh's existing slot and not replace it with a
    // default one.
    Mesh->Materials = {FMeshMaterialSlot{nullptr, FName("Skin")}};
    Builder.WriteTo(*Mesh);
    ASSERT_EQ(Mesh->SkinWeights.size(), 27u);
    EXPECT_EQ(Mesh->SkinWeights[0].InfluenceBones[0], 3);
    EXPECT_EQ(Mesh->SkinWeights[24].InfluenceBones[0], 5);
    EXPECT_EQ(Mesh->SkinWeights[24].InfluenceWeights[0], 1.f);
    // The loose triangle is the last one added and ends at First + 2 = 26.
    EXPECT_EQ(Mesh->Indices.back(), 26u);
    ASSERT_EQ(Mesh->Sections.size(), 1u);
    // A change of bone does not start a new section: the box's 12 triangles and the loose one
    // share it.
    EXPECT_EQ(Mesh->Sections[0].NumTriangles, 13u);
    ASSERT_EQ(Mesh->Materials.size(), 1u);
    EXPECT_EQ(Mesh->Materials[0].MaterialSlotName, FName("Skin"));
}
