/*
 * Answers the world's line, sweep and overlap queries by passing them to the physics scene. When
 * there is no scene, each query reports nothing found, so callers need no check of their own.
 * Queries with an output argument also reset it in that case through NoHit or NoHits, while the
 * plain yes-or-no tests simply return false. No query here changes the world's own state.
 */
#include "World/PhysicsScene.h"
#include "World/World.h"

// The world's collision queries: the physics scene's answers, or nothing hit without a scene.

namespace
{
// Rebuilds the result from the trace's ends, so a caller that reuses one FHitResult for several
// traces does not read an earlier hit.
bool NoHit(FHitResult& OutHit, const FVector& Start, const FVector& End)
{
    OutHit = FHitResult(Start, End);
    return false;
}

// A template because the multi queries fill vectors of two types, FHitResult and FOverlapResult.
// Clearing drops entries left from an earlier query.
template <class T> bool NoHits(std::vector<T>& Out)
{
    Out.clear();
    return false;
}
} // namespace

// A false result means either that the scene reported no hit or that there is no scene; the return
// value does not tell the two apart.
bool UWorld::LineTraceSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End,
                                      ECollisionChannel TraceChannel, const FCollisionQueryParams& Params,
                                      const FCollisionResponseParams& ResponseParams) const
{
    return PhysicsScene
               ? PhysicsScene->LineTraceSingleByChannel(OutHit, Start, End, TraceChannel, Params, ResponseParams)
               : NoHit(OutHit, Start, End);
}

// Without a scene OutHits comes back empty, so looping over it is fine even if the return value is
// ignored.
bool UWorld::LineTraceMultiByChannel(std::vector<FHitResult>& OutHits, const FVector& Start, const FVector& End,
                                     ECollisionChannel TraceChannel, const FCollisionQueryParams& Params,
                                     const FCollisionResponseParams& ResponseParams) const
{
    return PhysicsScene
               ? PhysicsScene->LineTraceMultiByChannel(OutHits, Start, End, TraceChannel, Params, ResponseParams)
               : NoHits(OutHits);
}

// Selects targets by ObjectParams instead of a trace channel, which is why it takes no response
// parameters.
bool UWorld::LineTraceSingleByObjectType(FHitResult& OutHit, const FVector& Start, const FVector& End,
                                         const FCollisionObjectQueryParams& ObjectParams,
                                         const FCollisionQueryParams& Params) const
{
    return PhysicsScene ? PhysicsScene->LineTraceSingleByObjectType(OutHit, Start, End, ObjectParams, Params)
                        : NoHit(OutHit, Start, End);
}

// The fallback empties the vector just as the channel version does, so callers can switch between
// the two without new handling.
bool UWorld::LineTraceMultiByObjectType(std::vector<FHitResult>& OutHits, const FVector& Start, const FVector& End,
                                        const FCollisionObjectQueryParams& ObjectParams,
                                        const FCollisionQueryParams& Params) const
{
    return PhysicsScene ? PhysicsScene->LineTraceMultiByObjectType(OutHits, Start, End, ObjectParams, Params)
                        : NoHits(OutHits);
}

// One rotation is passed for the whole path, so the shape keeps its orientation from Start to End.
// The fallback result records the two ends but neither the shape nor the rotation.
bool UWorld::SweepSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rot,
                                  ECollisionChannel TraceChannel, const FCollisionShape& Shape,
                                  const FCollisionQueryParams& Params,
                                  const FCollisionResponseParams& ResponseParams) const
{
    return PhysicsScene ? PhysicsScene->SweepSingleByChannel(OutHit, Start, End, Rot, TraceChannel, Shape, Params,
                                                             ResponseParams)
                        : NoHit(OutHit, Start, End);
}

// Takes the same single rotation as SweepSingleByChannel, but collects into a vector that the
// fallback empties.
bool UWorld::SweepMultiByChannel(std::vector<FHitResult>& OutHits, const FVector& Start, const FVector& End,
                                 const FQuat& Rot, ECollisionChannel TraceChannel, const FCollisionShape& Shape,
                                 const FCollisionQueryParams& Params,
                                 const FCollisionResponseParams& ResponseParams) const
{
    return PhysicsScene ? PhysicsScene->SweepMultiByChannel(OutHits, Start, End, Rot, TraceChannel, Shape, Params,
                                                            ResponseParams)
                        : NoHits(OutHits);
}

// ObjectParams stands where the channel version has its trace channel, ahead of the shape.
bool UWorld::SweepSingleByObjectType(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rot,
                                     const FCollisionObjectQueryParams& ObjectParams, const FCollisionShape& Shape,
                                     const FCollisionQueryParams& Params) const
{
    return PhysicsScene ? PhysicsScene->SweepSingleByObjectType(OutHit, Start, End, Rot, ObjectParams, Shape, Params)
                        : NoHit(OutHit, Start, End);
}

// Without a scene the shape and filters are ignored and the list is simply emptied.
bool UWorld::SweepMultiByObjectType(std::vector<FHitResult>& OutHits, const FVector& Start, const FVector& End,
                                    const FQuat& Rot, const FCollisionObjectQueryParams& ObjectParams,
                                    const FCollisionShape& Shape, const FCollisionQueryParams& Params) const
{
    return PhysicsScene ? PhysicsScene->SweepMultiByObjectType(OutHits, Start, End, Rot, ObjectParams, Shape, Params)
                        : NoHits(OutHits);
}

// An overlap tests one place, so there is a single position and no start or end, and the results
// are FOverlapResult entries instead of hits.
bool UWorld::OverlapMultiByChannel(std::vector<FOverlapResult>& OutOverlaps, const FVector& Pos, const FQuat& Rot,
                                   ECollisionChannel TraceChannel, const FCollisionShape& Shape,
                                   const FCollisionQueryParams& Params,
                                   const FCollisionResponseParams& ResponseParams) const
{
    return PhysicsScene
               ? PhysicsScene->OverlapMultiByChannel(OutOverlaps, Pos, Rot, TraceChannel, Shape, Params, ResponseParams)
               : NoHits(OutOverlaps);
}

// Shares its fallback with the channel version: an empty list and false.
bool UWorld::OverlapMultiByObjectType(std::vector<FOverlapResult>& OutOverlaps, const FVector& Pos, const FQuat& Rot,
                                      const FCollisionObjectQueryParams& ObjectParams, const FCollisionShape& Shape,
                                      const FCollisionQueryParams& Params) const
{
    return PhysicsScene ? PhysicsScene->OverlapMultiByObjectType(OutOverlaps, Pos, Rot, ObjectParams, Shape, Params)
                        : NoHits(OutOverlaps);
}

// There is no output to reset, so a short-circuiting test is enough: with no scene the right-hand
// side is never evaluated and the answer is false.
bool UWorld::OverlapAnyTestByChannel(const FVector& Pos, const FQuat& Rot, ECollisionChannel TraceChannel,
                                     const FCollisionShape& Shape, const FCollisionQueryParams& Params,
                                     const FCollisionResponseParams& ResponseParams) const
{
    return PhysicsScene && PhysicsScene->OverlapAnyTestByChannel(Pos, Rot, TraceChannel, Shape, Params, ResponseParams);
}

// EncroachesBlockingGeometry puts the same question to the scene directly after its own null
// check, so a change to the fallback here would not reach actor spawning.
bool UWorld::OverlapBlockingTestByChannel(const FVector& Pos, const FQuat& Rot, ECollisionChannel TraceChannel,
                                          const FCollisionShape& Shape, const FCollisionQueryParams& Params,
                                          const FCollisionResponseParams& ResponseParams) const
{
    return PhysicsScene &&
           PhysicsScene->OverlapBlockingTestByChannel(Pos, Rot, TraceChannel, Shape, Params, ResponseParams);
}

// A false answer does not prove that the place is free, since a world without a scene gives it
// too.
bool UWorld::OverlapAnyTestByObjectType(const FVector& Pos, const FQuat& Rot,
                                        const FCollisionObjectQueryParams& ObjectParams, const FCollisionShape& Shape,
                                        const FCollisionQueryParams& Params) const
{
    return PhysicsScene && PhysicsScene->OverlapAnyTestByObjectType(Pos, Rot, ObjectParams, Shape, Params);
}
