#pragma once

#include "World/Actor.h"

class AController;
class APlayerController;

// An actor a controller can possess: the player's body.
class APawn : public AActor
{
public:
    using Super = AActor;

    APawn();

    AController* GetController() const { return Controller; }
    template <class T> T* GetController() const { return dynamic_cast<T*>(Controller); }
    // The controller when it is a player controller; null otherwise.
    APlayerController* GetPlayerController() const;

    // Called by the controller.
    virtual void PossessedBy(AController* NewController);
    virtual void UnPossessed();

    void EndPlay(EEndPlayReason::Type Reason) override;

protected:
    AController* Controller = nullptr;

private:
    friend class AController;
};
