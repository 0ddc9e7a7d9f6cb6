#pragma once

#include "World/Name.h"
#include "World/WeakObjectPtr.h"

#include "Core/Vector.h"

#include <cstdint>
#include <vector>

class AActor;
class UPrimitiveComponent;

// Collision vocabulary shared by the world's components and the physics scene. Units are centimetres.
// Every primitive has an object type (the channel it is seen as) and a response to each channel;
// two bodies collide when each blocks the other's object type, and a trace on channel C hits a body
// by the stricter of the body's response to C and the query's response to the body's object type.

// Object types and trace channels share one numbering.
enum ECollisionChannel : uint8_t
{
    ECC_WorldStatic = 0,
    ECC_WorldDynamic = 1,
    ECC_Pawn = 2,
    ECC_Visibility = 3, // trace channel
    ECC_Camera = 4,     // trace channel
    ECC_PhysicsBody = 5,
    ECC_Vehicle = 6,
    ECC_Destructible = 7,
    ECC_MAX = 8,
};

enum ECollisionResponse : uint8_t
{
    ECR_Ignore = 0,
    ECR_Overlap = 1,
    ECR_Block = 2,
    ECR_MAX = 3,
};

namespace ECollisionEnabled
{
enum Type : uint8_t
{
    NoCollision = 0,
    QueryOnly = 1,   // traces, sweeps and overlaps only
    PhysicsOnly = 2, // contacts only
    QueryAndPhysics = 3,
};
}

inline bool CollisionEnabledHasQuery(ECollisionEnabled::Type Mode)
{
    return Mode == ECollisionEnabled::QueryOnly || Mode == ECollisionEnabled::QueryAndPhysics;
}

// How radial impulses and forces fade with distance from their origin.
enum ERadialImpulseFalloff : uint8_t
{
    RIF_Constant = 0, // full strength inside the radius
    RIF_Linear = 1,   // full at the origin, zero at the radius
    RIF_MAX = 2,
};

// The surface reported by hits (the game maps it to its own surfaces).
enum EPhysicalSurface : uint8_t
{
    SurfaceType_Default = 0,
    SurfaceType1,
    SurfaceType2,
    SurfaceType3,
    SurfaceType4,
    SurfaceType5,
    SurfaceType6,
    SurfaceType7,
    SurfaceType8,
};

// A response per channel. Default: block everything.
struct FCollisionResponseContainer
{
    ECollisionResponse EnumArray[ECC_MAX];

    FCollisionResponseContainer() { SetAllChannels(ECR_Block); }
    explicit FCollisionResponseContainer(ECollisionResponse Response) { SetAllChannels(Response); }

    // False when the response did not change.
    bool SetResponse(ECollisionChannel Channel, ECollisionResponse Response)
    {
        if (Channel >= ECC_MAX || EnumArray[Channel] == Response)
        {
            return false;
        }
        EnumArray[Channel] = Response;
        return true;
    }
    void SetAllChannels(ECollisionResponse Response)
    {
        for (ECollisionResponse& R : EnumArray)
        {
            R = Response;
        }
    }
    // Every channel that had OldResponse gets NewResponse.
    ECollisionResponse GetResponse(ECollisionChannel Channel) const
    {
        return Channel < ECC_MAX ? EnumArray[Channel] : ECR_Ignore;
    }
    bool operator==(const FCollisionResponseContainer& O) const
    {
        for (int I = 0; I < ECC_MAX; ++I)
        {
            if (EnumArray[I] != O.EnumArray[I])
            {
                return false;
            }
        }
        return true;
    }
    bool operator!=(const FCollisionResponseContainer& O) const { return !(*this == O); }
};

// The query's own responses to the object types it meets (default: block all).
struct FCollisionResponseParams
{
    FCollisionResponseContainer CollisionResponse;

    FCollisionResponseParams() = default;
    explicit FCollisionResponseParams(ECollisionResponse Response) : CollisionResponse(Response) {}
    explicit FCollisionResponseParams(const FCollisionResponseContainer& Container) : CollisionResponse(Container) {}

    static const FCollisionResponseParams DefaultResponseParam;
};
inline const FCollisionResponseParams FCollisionResponseParams::DefaultResponseParam{};

// Options of one trace, sweep or overlap. The ignore lists hold raw pointers for the length of the
// query call only.
struct FCollisionQueryParams
{
    FName TraceTag;                   // names the query (callers' own bookkeeping)
    bool bTraceComplex = false;       // the scene has simple collision only: both answers agree
    bool bFindInitialOverlaps = true; // sweeps report bodies the shape starts inside
    bool bIgnoreBlocks = false;       // blocking hits are dropped
    bool bIgnoreTouches = false;      // overlap hits are dropped

    FCollisionQueryParams() = default;
    explicit FCollisionQueryParams(FName InTraceTag, bool bInTraceComplex = false,
                                   const AActor* InIgnoreActor = nullptr)
        : TraceTag(InTraceTag), bTraceComplex(bInTraceComplex)
    {
        AddIgnoredActor(InIgnoreActor);
    }

    void AddIgnoredActor(const AActor* Actor)
    {
        if (Actor)
        {
            IgnoredActors.push_back(Actor);
        }
    }
    void AddIgnoredComponent(const UPrimitiveComponent* Component)
    {
        if (Component)
        {
            IgnoredComponents.push_back(Component);
        }
    }
    void ClearIgnoredActors() { IgnoredActors.clear(); }
    void ClearIgnoredComponents() { IgnoredComponents.clear(); }
    const std::vector<const AActor*>& GetIgnoredActors() const { return IgnoredActors; }
    const std::vector<const UPrimitiveComponent*>& GetIgnoredComponents() const { return IgnoredComponents; }

    static const FCollisionQueryParams DefaultQueryParam;

private:
    std::vector<const AActor*> IgnoredActors;
    std::vector<const UPrimitiveComponent*> IgnoredComponents;
};
inline const FCollisionQueryParams FCollisionQueryParams::DefaultQueryParam{};

// The object types an object query looks for, as a bit mask of channels.
struct FCollisionObjectQueryParams
{
    enum InitType
    {
        AllObjects,
        AllStaticObjects,  // WorldStatic
        AllDynamicObjects, // WorldDynamic, Pawn, PhysicsBody, Vehicle, Destructible
    };

    uint32_t ObjectTypesToQuery = 0;

    FCollisionObjectQueryParams() = default;
    explicit FCollisionObjectQueryParams(ECollisionChannel Channel) { AddObjectTypesToQuery(Channel); }
    explicit FCollisionObjectQueryParams(InitType Init)
    {
        switch (Init)
        {
        case AllObjects:
            ObjectTypesToQuery = 0xFFFFFFFFu;
            break;
        case AllStaticObjects:
            AddObjectTypesToQuery(ECC_WorldStatic);
            break;
        case AllDynamicObjects:
            AddObjectTypesToQuery(ECC_WorldDynamic);
            AddObjectTypesToQuery(ECC_Pawn);
            AddObjectTypesToQuery(ECC_PhysicsBody);
            AddObjectTypesToQuery(ECC_Vehicle);
            AddObjectTypesToQuery(ECC_Destructible);
            break;
        }
    }

    void AddObjectTypesToQuery(ECollisionChannel Channel) { ObjectTypesToQuery |= 1u << Channel; }

    static const FCollisionObjectQueryParams DefaultObjectQueryParam;
};
inline const FCollisionObjectQueryParams FCollisionObjectQueryParams::DefaultObjectQueryParam{
    FCollisionObjectQueryParams::AllObjects};

// The shape of a sweep or overlap: a line (no extent), a box (half extents), a sphere or a capsule
// (radius and half height, the caps included, along the query rotation's Z).
struct FCollisionShape
{
    enum class EType : uint8_t
    {
        Line,
        Box,
        Sphere,
        Capsule,
    };

    EType ShapeType = EType::Line;
    FVector HalfExtent = FVector::ZeroVector; // box
    float Radius = 0.f;                       // sphere, capsule
    float HalfHeight = 0.f;                   // capsule

    static FCollisionShape MakeSphere(float InRadius)
    {
        FCollisionShape S;
        S.ShapeType = EType::Sphere;
        S.Radius = InRadius;
        return S;
    }
    static FCollisionShape MakeBox(const FVector& InHalfExtent)
    {
        FCollisionShape S;
        S.ShapeType = EType::Box;
        S.HalfExtent = InHalfExtent;
        return S;
    }
    // Half height below the radius is raised to the radius (a sphere).
    static FCollisionShape MakeCapsule(float InRadius, float InHalfHeight)
    {
        FCollisionShape S;
        S.ShapeType = EType::Capsule;
        S.Radius = InRadius;
        S.HalfHeight = InHalfHeight < InRadius ? InRadius : InHalfHeight;
        return S;
    }

    bool IsLine() const { return ShapeType == EType::Line; }
    // A shape with no extent sweeps as a line.
    bool IsNearlyZero() const
    {
        switch (ShapeType)
        {
        case EType::Box:
            return HalfExtent.X <= 1e-4 && HalfExtent.Y <= 1e-4 && HalfExtent.Z <= 1e-4;
        case EType::Sphere:
        case EType::Capsule:
            return Radius <= 1e-4f;
        default:
            return true;
        }
    }
};

// One hit of a trace or sweep.
struct FHitResult
{
    bool bBlockingHit = false;
    // The sweep started inside the body; Time and Distance are 0 and PenetrationDepth tells how far
    // along Normal the shape must move to get out.
    bool bStartPenetrating = false;
    float Time = 1.f;                           // fraction of the way from TraceStart to TraceEnd
    float Distance = 0.f;                       // cm from TraceStart to Location
    FVector Location = FVector::ZeroVector;     // the query shape's centre at the hit (the point for lines)
    FVector ImpactPoint = FVector::ZeroVector;  // the contact point on the hit body
    FVector Normal = FVector::ZeroVector;       // the query shape's surface normal at the contact
    FVector ImpactNormal = FVector::ZeroVector; // the hit body's surface normal at the contact
    FVector TraceStart = FVector::ZeroVector;
    FVector TraceEnd = FVector::ZeroVector;
    float PenetrationDepth = 0.f;
    int32_t Item = -1; // instance index of an instanced mesh, chunk index of a fractured mesh
    FName BoneName;    // the bone whose body was hit (skeletal meshes)
    uint8_t SurfaceType = SurfaceType_Default;
    TWeakObjectPtr<AActor> Actor;
    TWeakObjectPtr<UPrimitiveComponent> Component;

    FHitResult() = default;
    FHitResult(const FVector& Start, const FVector& End) : Location(End), TraceStart(Start), TraceEnd(End) {}

    // The hit actor or component, null when none or gone.
    template <class T = AActor> AActor* GetActor() const { return Actor.Get(); }
    template <class T = UPrimitiveComponent> UPrimitiveComponent* GetComponent() const { return Component.Get(); }
    void Reset(float InTime = 1.f)
    {
        *this = FHitResult();
        Time = InTime;
    }
};

// One body found by an overlap query.
struct FOverlapResult
{
    TWeakObjectPtr<AActor> Actor;
    TWeakObjectPtr<UPrimitiveComponent> Component;
    int32_t ItemIndex = -1;
    FName BoneName;
    bool bBlockingHit = false;

    template <class T = AActor> AActor* GetActor() const { return Actor.Get(); }
    template <class T = UPrimitiveComponent> UPrimitiveComponent* GetComponent() const { return Component.Get(); }
};

// A named collision profile: what SetCollisionProfileName applies.
struct FCollisionResponseTemplate
{
    FName Name;
    ECollisionEnabled::Type CollisionEnabled = ECollisionEnabled::QueryAndPhysics;
    ECollisionChannel ObjectType = ECC_WorldStatic;
    FCollisionResponseContainer ResponseToChannels;
};

// The built-in profiles: "NoCollision", "BlockAll", "BlockAllDynamic", "OverlapAll",
// "OverlapAllDynamic", "Pawn", "PhysicsActor", "Ragdoll". False (Out untouched) for another name.
inline bool RBLGetCollisionProfile(FName ProfileName, FCollisionResponseTemplate& Out)
{
    FCollisionResponseTemplate T;
    T.Name = ProfileName;
    if (ProfileName == "NoCollision")
    {
        T.CollisionEnabled = ECollisionEnabled::NoCollision;
        T.ObjectType = ECC_WorldStatic;
        T.ResponseToChannels.SetAllChannels(ECR_Ignore);
    }
    else if (ProfileName == "BlockAll")
    {
        T.ObjectType = ECC_WorldStatic;
    }
    else if (ProfileName == "BlockAllDynamic")
    {
        T.ObjectType = ECC_WorldDynamic;
    }
    else if (ProfileName == "OverlapAll")
    {
        T.CollisionEnabled = ECollisionEnabled::QueryOnly;
        T.ObjectType = ECC_WorldStatic;
        T.ResponseToChannels.SetAllChannels(ECR_Overlap);
    }
    else if (ProfileName == "OverlapAllDynamic")
    {
        T.CollisionEnabled = ECollisionEnabled::QueryOnly;
        T.ObjectType = ECC_WorldDynamic;
        T.ResponseToChannels.SetAllChannels(ECR_Overlap);
    }
    else if (ProfileName == "Pawn")
    {
        T.ObjectType = ECC_Pawn;
        T.ResponseToChannels.SetResponse(ECC_Visibility, ECR_Ignore);
    }
    else if (ProfileName == "PhysicsActor")
    {
        T.ObjectType = ECC_PhysicsBody;
    }
    else if (ProfileName == "Ragdoll")
    {
        T.ObjectType = ECC_PhysicsBody;
        T.ResponseToChannels.SetResponse(ECC_Pawn, ECR_Ignore);
        T.ResponseToChannels.SetResponse(ECC_Camera, ECR_Ignore);
    }
    else
    {
        return false;
    }
    Out = T;
    return true;
}
