#pragma once

#include "World/Actor.h"

#include "Core/Rotator.h"

class APawn;

// Something that possesses a pawn and holds a control rotation.
class AController : public AActor
{
public:
    using Super = AActor;

    AController();

    // Takes control of the pawn (releasing any other first). Null releases.
    virtual void Possess(APawn* InPawn);
    virtual void UnPossess();
    APawn* GetPawn() const { return Pawn; }
    template <class T> T* GetPawn() const { return dynamic_cast<T*>(Pawn); }
    virtual bool IsLocalPlayerController() const { return false; }

    FRotator GetControlRotation() const { return ControlRotation; }
    virtual void SetControlRotation(const FRotator& NewRotation) { ControlRotation = NewRotation; }

    void EndPlay(EEndPlayReason::Type Reason) override;

protected:
    APawn* Pawn = nullptr;
    FRotator ControlRotation = FRotator(0.0, 0.0, 0.0);
};
