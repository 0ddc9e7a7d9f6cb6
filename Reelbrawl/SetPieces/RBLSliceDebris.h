#pragma once

#include "World/Actor.h"

#include "Core/Box.h"
#include "Core/Vector.h"

class UMaterialInterface;
class UProceduralMeshComponent;
class USkeletalMeshComponent;
class USkinnedMeshComponent;
class UStaticMeshComponent;

// What a blade leaves of a cut prop or body: a copy of its visible geometry in a procedural mesh,
// split by the blade's plane into two capped halves that collide as their cut convex hulls, fall
// apart in step with the game's time scale and go after 14 s of scene time. Props copy their static
// mesh, the cast the current pose of their body. The game mode destroys every debris actor when a
// take starts and offers every blade swing to them (Sever).
class ARBLSliceDebris : public AActor
{
public:
    using Super = AActor;

    static constexpr float LifeSeconds = 14.f; // scene-scaled seconds
    static constexpr float HalfMassKg = 25.f;

    ARBLSliceDebris();

    void Tick(float DeltaSeconds) override;

    // Copies Source's mesh at its world transform and cuts it by the world plane (PlanePoint,
    // PlaneNormal), the halves flying with the blade's Velocity (cm/s). CapMaterial closes the cut
    // faces (Source's material 0 when null). Null, with nothing left behind, when there is nothing
    // to cut: no source or mesh, an empty copy, a zero normal or a plane that misses the mesh.
    static ARBLSliceDebris* SpawnFromStaticMesh(UStaticMeshComponent* Source, const FVector& PlanePoint,
                                                const FVector& PlaneNormal, const FVector& Velocity,
                                                UMaterialInterface* CapMaterial);
    // The same from a skinned body in its current pose (skinned on the processor, one section per
    // mesh section, with the body's materials).
    static ARBLSliceDebris* SpawnFromSkinnedMesh(USkinnedMeshComponent* Source, const FVector& PlanePoint,
                                                 const FVector& PlaneNormal, const FVector& Velocity,
                                                 UMaterialInterface* CapMaterial);

    // Adds the hull of LocalBounds, slices Mesh into Mesh and OtherHalf, and launches both; false
    // when the normal is zero or the slice did not leave two halves.
    bool SliceAndLaunch(const FBox& LocalBounds, const FVector& PlanePoint, const FVector& PlaneNormal,
                        const FVector& Velocity, UMaterialInterface* CapMaterial);
    // A blade through a skeletal part of the debris; debris made here holds none: always false.
    bool Sever(const FVector& SegmentStart, const FVector& SegmentEnd, const FVector& Velocity);

    USkeletalMeshComponent* Part = nullptr;        // never set by this system
    UProceduralMeshComponent* Mesh = nullptr;      // root: the half the plane's normal points to
    UProceduralMeshComponent* OtherHalf = nullptr; // made by the slice
    float LifeLeft = LifeSeconds;                  // scene seconds until the debris goes

private:
    static void SetUpBody(UProceduralMeshComponent& Half);
};
