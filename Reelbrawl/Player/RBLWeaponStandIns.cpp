/*
 * Builds simple weapon models in code and registers them under the asset paths that the weapon
 * tables give. RBLRegisterWeaponStandIns drives the work: it prepares the gun material, then walks
 * the weapon kinds and asks the tables for a gun path and an item path. A gun path leads to a
 * skeletal mesh with a single bone, filled by BuildGun; an item path leads to a static mesh filled
 * by BuildItem. Both builders append boxes, cylinders and beams, in cm, to a mesh builder whose
 * content is then written into the asset.
 */
#include "Player/RBLPlayerStandIns.h"

#include "Player/RBLWeaponTables.h"

#include "World/AssetRegistry.h"
#include "World/BasicShapes.h"
#include "World/Material.h"
#include "World/MeshBuilder.h"
#include "World/SkeletalMesh.h"
#include "World/StaticMesh.h"

namespace
{
// Guns lie along +Y with the origin at the foot of the grip (the hand's gun offsets turn them onto
// the hand's +X); their muzzles sit where the hand's muzzle points put them. Sizes are those of the
// real guns, so a pistol, the Uzi and the compact SMG stay under 45 cm and the long guns are well
// above it.
void BuildGun(ERBLWeapon Kind, FMeshBuilder& B)
{
    B.SetColor(FColor(255, 255, 255, 255)); // tinted by the gun material
    switch (Kind)
    {
    // The slide runs from -3 to 26 along Y, so the longest side is 29 cm. ClatterOnImpact compares
    // that side with 45 cm to choose between the small and the large drop sound, so resizing a gun
    // across that mark changes how it sounds.
    case ERBLWeapon::Pistol:
        B.AddBoxMinMax(FVector(-1.4, -1.0, 0.0), FVector(1.4, 3.5, 8.0));
        B.AddBoxMinMax(FVector(-1.5, -3.0, 7.0), FVector(1.5, 26.0, 11.5));
        B.AddBoxMinMax(FVector(-0.6, 3.5, 5.0), FVector(0.6, 7.0, 7.0));
        break;
    case ERBLWeapon::Uzi:
        B.AddBoxMinMax(FVector(-2.0, -3.0, -2.0), FVector(2.0, 19.0, 5.0));
        B.AddBoxMinMax(FVector(-1.5, -1.0, -16.0), FVector(1.5, 4.0, -2.0));
        B.AddCylinder(FVector(0.0, 19.0, 2.0), FVector(0.0, 21.0, 2.0), 0.8);
        break;
    // From the stock at -34 to the muzzle at 60 it is 94 cm long, well into the large sound.
    case ERBLWeapon::Shotgun:
        B.AddBoxMinMax(FVector(-1.4, -1.0, 0.0), FVector(1.4, 4.0, 7.0));
        B.AddBoxMinMax(FVector(-2.0, -6.0, 6.0), FVector(2.0, 14.0, 13.5));
        B.AddCylinder(FVector(0.0, 14.0, 12.0), FVector(0.0, 60.0, 12.0), 1.4);
        B.AddCylinder(FVector(0.0, 14.0, 9.0), FVector(0.0, 52.0, 9.0), 1.3);
        B.AddBoxMinMax(FVector(-2.3, 25.0, 7.5), FVector(2.3, 42.0, 10.8));
        B.AddBoxMinMax(FVector(-1.8, -34.0, 2.0), FVector(1.8, -6.0, 11.0));
        break;
    case ERBLWeapon::Sniper:
        B.AddBoxMinMax(FVector(-1.5, 2.0, 0.0), FVector(1.5, 7.0, 9.0));
        B.AddBoxMinMax(FVector(-2.0, -6.0, 7.0), FVector(2.0, 26.0, 14.0));
        B.AddCylinder(FVector(0.0, 26.0, 11.0), FVector(0.0, 79.0, 11.0), 1.3);
        B.AddCylinder(FVector(0.0, 2.0, 17.5), FVector(0.0, 26.0, 17.5), 2.2);
        B.AddBoxMinMax(FVector(-1.8, -38.0, 2.0), FVector(1.8, -6.0, 13.0));
        B.AddBoxMinMax(FVector(2.0, 0.0, 11.0), FVector(6.0, 1.6, 12.4));
        break;
    case ERBLWeapon::MissileLauncher:
        // The tube is centred at a height of 10 with a radius of 6, so it spans 4 to 16. The two
        // grips reach up to 4.5 and sink into it by half a centimetre, and the sight starts at 16,
        // right on top, which leaves no gaps.
        B.AddCylinder(FVector(0.0, -40.0, 10.0), FVector(0.0, 74.0, 10.0), 6.0, 16);
        B.AddBoxMinMax(FVector(-1.5, 9.0, -8.0), FVector(1.5, 14.0, 4.5));
        B.AddBoxMinMax(FVector(-1.5, 34.0, -4.0), FVector(1.5, 38.0, 4.5));
        B.AddBoxMinMax(FVector(-4.0, 0.0, 16.0), FVector(-1.0, 12.0, 19.0));
        break;
    // A kind without a case of its own lands here too, so a gun path in the tables never yields an
    // empty gun.
    default: // the rifle, also held by an item of kind None
        B.AddBoxMinMax(FVector(-1.5, 2.0, 0.0), FVector(1.5, 7.0, 9.0));
        B.AddBoxMinMax(FVector(-2.0, -5.0, 6.0), FVector(2.0, 30.0, 13.0));
        B.AddCylinder(FVector(0.0, 30.0, 7.0), FVector(0.0, 70.0, 7.0), 1.2);
        B.AddBoxMinMax(FVector(-2.3, 28.0, 4.5), FVector(2.3, 52.0, 10.0));
        B.AddBoxMinMax(FVector(-1.8, -30.0, 3.0), FVector(1.8, -5.0, 11.0));
        B.AddBoxMinMax(FVector(-1.3, 10.0, -10.0), FVector(1.3, 16.0, 6.0));
        break;
    }
}

// Items keep the grip rule's layout: blades and clubs along X with the hand at the origin, the
// knife's handle and the spear's long shaft behind it, the bottle's neck at +13, the bow's limbs
// along Z, the shield's face in front of the hand.
void BuildItem(ERBLWeapon Kind, FMeshBuilder& B)
{
    // The items share one material, so these part colours are what tells steel from wood or grip.
    const FColor Steel(190, 196, 204, 255);
    const FColor Dark(38, 40, 44, 255);
    const FColor Wood(132, 86, 48, 255);
    const FColor Grip(30, 24, 22, 255);
    const FColor Yellow(228, 186, 32, 255);
    const FColor Red(178, 34, 28, 255);
    const FColor Khaki(112, 104, 70, 255);
    switch (Kind)
    {
    // The blade starts at the origin and the guard and handle lie behind it, 98 cm from end to
    // end.
    case ERBLWeapon::Katana:
        B.SetColor(Steel).AddBoxMinMax(FVector(0.0, -0.25, -1.6), FVector(72.0, 0.25, 1.6));
        B.SetColor(Dark).AddBoxMinMax(FVector(-1.0, -4.0, -4.0), FVector(0.0, 4.0, 4.0));
        B.SetColor(Grip).AddCylinder(FVector(-26.0, 0.0, 0.0), FVector(-1.0, 0.0, 0.0), 1.5);
        break;
    case ERBLWeapon::Bat:
        B.SetColor(Wood).AddCylinder(FVector(-12.0, 0.0, 0.0), FVector(20.0, 0.0, 0.0), 1.6);
        B.AddCylinder(FVector(20.0, 0.0, 0.0), FVector(45.0, 0.0, 0.0), 2.5);
        B.AddCylinder(FVector(45.0, 0.0, 0.0), FVector(72.0, 0.0, 0.0), 3.3);
        break;
    case ERBLWeapon::Knife:
        B.SetColor(Grip).AddCylinder(FVector(-11.0, 0.0, 0.0), FVector(0.0, 0.0, 0.0), 1.3);
        B.SetColor(Steel).AddBoxMinMax(FVector(0.0, -0.2, -1.4), FVector(17.0, 0.2, 1.4));
        break;
    case ERBLWeapon::Spear:
        B.SetColor(Steel).AddBoxMinMax(FVector(-40.0, -0.3, -2.5), FVector(-22.0, 0.3, 2.5));
        B.SetColor(Wood).AddCylinder(FVector(-22.0, 0.0, 0.0), FVector(140.0, 0.0, 0.0), 1.4);
        break;
    case ERBLWeapon::Star:
        // Each beam runs through the centre to both sides, so four of them at 0, 45, 90 and 135
        // degrees make eight points. The cross product gives the direction across the beam within
        // the XY plane, which keeps the star flat.
        for (int32_t Point = 0; Point < 4; ++Point)
        {
            const FVector Axis = FVector(1.0, 0.0, 0.0).RotateAngleAxis(45.0 * Point, FVector(0.0, 0.0, 1.0));
            B.SetColor(Steel).AddBeam(-Axis * 6.0, Axis * 6.0, FVector::CrossProduct(FVector(0.0, 0.0, 1.0), Axis), 1.6,
                                      0.5);
        }
        break;
    case ERBLWeapon::Bottle:
        // Three cylinders end to end, with radii of 3.5, 2.3 and 1.2, form the body, shoulder and
        // neck. A shared end position has to be changed in both neighbours or a gap opens.
        B.SetColor(FColor(40, 110, 52, 255)).AddCylinder(FVector(-12.0, 0.0, 0.0), FVector(4.0, 0.0, 0.0), 3.5);
        B.AddCylinder(FVector(4.0, 0.0, 0.0), FVector(7.0, 0.0, 0.0), 2.3);
        B.AddCylinder(FVector(7.0, 0.0, 0.0), FVector(13.0, 0.0, 0.0), 1.2);
        break;
    case ERBLWeapon::Bow:
        B.SetColor(Wood).AddBoxMinMax(FVector(-1.5, -1.5, -8.0), FVector(1.5, 1.5, 8.0));
        // The limbs mirror each other in Z. Both tips sit 7 cm behind the grip, and the bow spans
        // 116 cm.
        B.AddBeam(FVector(0.0, 0.0, 8.0), FVector(-7.0, 0.0, 58.0), FVector(0.0, 1.0, 0.0), 1.6, 1.2);
        B.AddBeam(FVector(0.0, 0.0, -8.0), FVector(-7.0, 0.0, -58.0), FVector(0.0, 1.0, 0.0), 1.6, 1.2);
        break;
    case ERBLWeapon::Arrow:
        // The shaft ends at 70 where the head begins, which puts the tip at 75. The red vane is a
        // thin plate over the last 8 cm at the tail.
        B.SetColor(Wood).AddCylinder(FVector(-5.0, 0.0, 0.0), FVector(70.0, 0.0, 0.0), 0.4, 6);
        B.SetColor(Steel).AddCylinder(FVector(70.0, 0.0, 0.0), FVector(75.0, 0.0, 0.0), 0.8, 6);
        B.SetColor(Red).AddBoxMinMax(FVector(-5.0, -0.05, -1.2), FVector(3.0, 0.05, 1.2));
        break;
    case ERBLWeapon::ContactTaser:
        B.SetColor(Yellow).AddBoxMinMax(FVector(-4.0, -1.8, -5.0), FVector(12.0, 1.8, 3.0));
        B.SetColor(Steel).AddBoxMinMax(FVector(12.0, -1.2, -0.5), FVector(14.0, 1.2, 0.5));
        break;
    case ERBLWeapon::RangedTaser:
        B.SetColor(Yellow).AddBoxMinMax(FVector(-3.0, -1.6, -1.0), FVector(18.0, 1.6, 3.0));
        B.SetColor(Dark).AddBoxMinMax(FVector(-3.0, -1.4, -9.0), FVector(2.0, 1.4, -1.0));
        break;
    case ERBLWeapon::Grenade:
        B.SetColor(FColor(70, 84, 48, 255)).AddCylinder(FVector(0.0, 0.0, -4.0), FVector(0.0, 0.0, 4.0), 3.2);
        B.SetColor(Dark).AddBoxMinMax(FVector(-1.0, -1.0, 4.0), FVector(1.0, 1.0, 6.5));
        break;
    // With the strap the sides are 8.8, 22 and 14.6 cm. X is the thinnest, so X is the axis that
    // has to stay the short one if the bag is to lie on its broad face.
    case ERBLWeapon::Satchel:
        B.SetColor(Khaki).AddBoxMinMax(FVector(-4.0, -11.0, -7.0), FVector(4.0, 11.0, 7.0));
        B.SetColor(Dark).AddBoxMinMax(FVector(-4.4, -2.0, 5.0), FVector(4.4, 2.0, 7.6));
        break;
    case ERBLWeapon::TNT:
        // The sticks are 1.45 apart with a radius of 1.4, so they overlap and reach 2.85 to each
        // side. The dark band, 3 to each side and 1.6 up and down, just encloses them.
        for (const double Y : {-1.45, 0.0, 1.45})
        {
            B.SetColor(Red).AddCylinder(FVector(-10.0, Y, 0.0), FVector(10.0, Y, 0.0), 1.4);
        }
        B.SetColor(Dark).AddBoxMinMax(FVector(-3.0, -3.0, -1.6), FVector(3.0, 3.0, 1.6));
        B.AddCylinder(FVector(10.0, 0.0, 0.0), FVector(14.0, 0.0, 0.0), 0.2, 4);
        break;
    // An item model, so it lies along X, unlike the guns above that lie along Y. It measures 40 cm
    // from -12 to 28.
    case ERBLWeapon::MP5:
        B.SetColor(Dark).AddBoxMinMax(FVector(-12.0, -2.0, 0.0), FVector(22.0, 2.0, 7.0));
        B.AddCylinder(FVector(22.0, 0.0, 4.0), FVector(28.0, 0.0, 4.0), 1.0);
        B.AddBoxMinMax(FVector(-3.0, -1.5, -9.0), FVector(2.0, 1.5, 0.0));
        B.AddBoxMinMax(FVector(6.0, -1.2, -12.0), FVector(10.0, 1.2, 0.0));
        break;
    case ERBLWeapon::Detonator:
        B.SetColor(Dark).AddBoxMinMax(FVector(-4.0, -3.0, -3.0), FVector(6.0, 3.0, 3.0));
        B.SetColor(Steel).AddCylinder(FVector(0.0, 0.0, 3.0), FVector(0.0, 0.0, 11.0), 0.3, 6);
        B.SetColor(Red).AddCylinder(FVector(3.0, 0.0, 3.0), FVector(3.0, 0.0, 4.0), 1.2);
        break;
    case ERBLWeapon::RiotShield:
        // The plate is 54 cm wide, 90 cm high and 2 cm thick. Its back is at 3, where the handle
        // ends, so the two parts touch.
        B.SetColor(FColor(60, 70, 82, 255)).AddBoxMinMax(FVector(3.0, -27.0, -45.0), FVector(5.0, 27.0, 45.0));
        B.SetColor(Dark).AddBoxMinMax(FVector(-1.0, -1.5, -5.0), FVector(3.0, 1.5, 5.0));
        break;
    // Also an item along X, from the stock at -40 to the muzzle at 65.
    case ERBLWeapon::ScopedRifle:
        B.SetColor(Dark).AddBoxMinMax(FVector(-8.0, -2.0, 2.0), FVector(30.0, 2.0, 9.0));
        B.AddCylinder(FVector(30.0, 0.0, 6.0), FVector(65.0, 0.0, 6.0), 1.1);
        B.AddBoxMinMax(FVector(-40.0, -1.8, -1.0), FVector(-8.0, 1.8, 8.0));
        B.AddBoxMinMax(FVector(-2.0, -1.5, -8.0), FVector(3.0, 1.5, 2.0));
        B.AddCylinder(FVector(0.0, 0.0, 12.0), FVector(22.0, 0.0, 12.0), 2.0);
        B.AddBoxMinMax(FVector(10.0, -1.3, -8.0), FVector(15.0, 1.3, 2.0));
        break;
    // Adds nothing, so a kind with an item path but no case here gets a mesh without any parts.
    default:
        break;
    }
}
} // namespace

void RBLRegisterWeaponStandIns()
{
    // Created before the loop because the material slot of each gun mesh points to it.
    UMaterial* GunMetal = FAssetRegistry::CreateAsset<UMaterial>("/Game/RBL/Materials/M_RBL_GunMetal.M_RBL_GunMetal");
    if (GunMetal)
    {
        GunMetal->SetVectorParameterDefault("Color", FLinearColor(0.045f, 0.047f, 0.052f, 1.f));
    }
    // Looked up, not created, so the basic shapes' material has to be registered before this
    // function runs if the items are to have it.
    UMaterialInterface* Paint = FAssetRegistry::Find<UMaterialInterface>(FBasicShapes::MaterialPath);

    // The two paths are tested separately, so a kind can get a gun mesh, an item mesh, both or
    // neither. An empty path means that the kind has no model of that sort.
    for (int32_t Index = 0; Index < static_cast<int32_t>(ERBLWeapon::Count); ++Index)
    {
        const ERBLWeapon Kind = static_cast<ERBLWeapon>(Index);
        const char* GunPath = RBLGunModelPath(Kind);
        // None is left out even if the tables give it a gun path, so the rifle fallback in
        // BuildGun is not registered under it.
        if (GunPath[0] != '\0' && (Kind != ERBLWeapon::None))
        {
            if (USkeletalMesh* Mesh = FAssetRegistry::CreateAsset<USkeletalMesh>(GunPath))
            {
                // A skeletal mesh needs a bone to hang on. The parent index of -1 marks this one
                // as the root, and the identity transform leaves the geometry where BuildGun puts
                // it.
                Mesh->GetRefSkeleton().AddBone(FName("root"), -1, FTransform::Identity);
                Mesh->Materials = {FMeshMaterialSlot{GunMetal, FName("Metal")}};
                FMeshBuilder Builder;
                BuildGun(Kind, Builder);
                Builder.WriteTo(*Mesh);
            }
        }
        const char* ItemPath = RBLItemModelPath(Kind);
        if (ItemPath[0] != '\0')
        {
            if (UStaticMesh* Mesh = FAssetRegistry::CreateAsset<UStaticMesh>(ItemPath))
            {
                Mesh->StaticMaterials = {FMeshMaterialSlot{Paint, FName("Material")}};
                // A fresh builder for each mesh, so parts of one kind do not end up in the next.
                FMeshBuilder Builder;
                BuildItem(Kind, Builder);
                Builder.WriteTo(*Mesh);
            }
        }
    }
}
