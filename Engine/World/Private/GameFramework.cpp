/*
 * Brings a player into the world and manages the links between controller, pawn and camera
 * manager. Login spawns the player controller, then PostLogin calls RestartPlayer, which picks a
 * start spot, spawns a pawn there and possesses it. Controller and pawn point at each other, so
 * both pointers change together through Possess and UnPossess. A player controller spawns its
 * camera manager while its components initialize and destroys it when it is itself destroyed.
 */
#include "World/ActorIterator.h"
#include "World/CapsuleComponent.h"
#include "World/Controller.h"
#include "World/Engine.h"
#include "World/GameModeBase.h"
#include "World/Info.h"
#include "World/Pawn.h"
#include "World/PlayerCameraManager.h"
#include "World/PlayerController.h"
#include "World/PlayerStart.h"
#include "World/PropertyJson.h"
#include "World/World.h"

AInfo::AInfo() = default;

// ---- game mode ----

void AGameModeBase::DeclareProperties(UClass& Class)
{
    Class.AddProperty("DefaultPawnClass", &AGameModeBase::DefaultPawnClass);
    Class.AddProperty("PlayerControllerClass", &AGameModeBase::PlayerControllerClass);
}

AGameModeBase::AGameModeBase()
{
    DefaultPawnClass = StaticClass<APawn>();
    PlayerControllerClass = StaticClass<APlayerController>();
}

void AGameModeBase::InitGame(const std::string& MapName, const std::string& Options, std::string& OutErrorMessage)
{
    (void)MapName;
    (void)OutErrorMessage;
    OptionsString = Options;
}

void AGameModeBase::StartPlay() {}

APlayerController* AGameModeBase::Login(std::string& OutErrorMessage)
{
    UWorld* World = GetWorld();
    // An unset class property falls back to the base player controller.
    UClass* Class = PlayerControllerClass ? PlayerControllerClass.Get() : StaticClass<APlayerController>();
    FActorSpawnParameters Params;
    Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
    APlayerController* PC = World ? World->SpawnActor<APlayerController>(Class, FTransform::Identity, Params) : nullptr;
    // A missing world and a failed spawn both end here with the same message.
    if (!PC)
    {
        OutErrorMessage = "the player controller could not be spawned";
    }
    return PC;
}

void AGameModeBase::PostLogin(APlayerController* NewPlayer)
{
    RestartPlayer(NewPlayer);
}

void AGameModeBase::RestartPlayer(AController* NewPlayer)
{
    if (!NewPlayer || NewPlayer->IsPendingKill())
    {
        return;
    }
    AActor* StartSpot = FindPlayerStart(NewPlayer);
    if (APawn* Old = NewPlayer->GetPawn())
    {
        // Released before Destroy, so the old pawn no longer has a controller to detach from when
        // it ends play.
        NewPlayer->UnPossess();
        Old->Destroy();
    }
    if (APawn* Pawn = SpawnDefaultPawnFor(NewPlayer, StartSpot))
    {
        NewPlayer->Possess(Pawn);
        // Aims the player the way the new pawn faces; otherwise the control rotation from before
        // the restart would stay.
        NewPlayer->SetControlRotation(Pawn->GetActorRotation());
    }
}

AActor* AGameModeBase::FindPlayerStart(AController* Player, const std::string& IncomingName)
{
    if (!IncomingName.empty())
    {
        for (TActorIterator<APlayerStart> It(GetWorld()); It; ++It)
        {
            if (It->PlayerStartTag == FName(IncomingName))
            {
                return *It;
            }
        }
    }
    // Reached both without a name and when no start carries the requested tag, so an unknown name
    // still yields a start if the world has one.
    return ChoosePlayerStart(Player);
}

AActor* AGameModeBase::ChoosePlayerStart(AController* Player)
{
    (void)Player;
    TActorIterator<APlayerStart> It(GetWorld());
    // Takes the first start the iterator meets; null when the world has none, and the pawn then
    // spawns at the identity transform.
    return It ? *It : nullptr;
}

APawn* AGameModeBase::SpawnDefaultPawnFor(AController* NewPlayer, AActor* StartSpot)
{
    FTransform SpawnTransform = FTransform::Identity;
    if (StartSpot)
    {
        // Keeps only the yaw, so a start tilted to pitch 10, yaw 90 still gives an upright pawn
        // facing 90. The start's scale is not carried over either.
        SpawnTransform =
            FTransform(FRotator(0.0, StartSpot->GetActorRotation().Yaw, 0.0), StartSpot->GetActorLocation());
    }
    return SpawnDefaultPawnAtTransform(NewPlayer, SpawnTransform);
}

APawn* AGameModeBase::SpawnDefaultPawnAtTransform(AController* NewPlayer, const FTransform& SpawnTransform)
{
    UClass* PawnClass = GetDefaultPawnClassForController(NewPlayer);
    UWorld* World = GetWorld();
    if (!PawnClass || !World)
    {
        return nullptr;
    }
    FActorSpawnParameters Params;
    Params.Instigator = nullptr;
    Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
    return World->SpawnActor<APawn>(PawnClass, SpawnTransform, Params);
}

// ---- controllers ----

AController::AController() = default;

void AController::Possess(APawn* InPawn)
{
    // Also covers a null argument while no pawn is held.
    if (InPawn == Pawn)
    {
        return;
    }
    // The current pawn is let go before the new one is checked, so passing null or a dying pawn
    // leaves this controller with none.
    UnPossess();
    if (!InPawn || InPawn->IsPendingKill())
    {
        return;
    }
    // Must come before PossessedBy: the previous controller's UnPossess clears the pawn's
    // Controller, which would wipe out the new link if it ran later.
    if (AController* Previous = InPawn->GetController())
    {
        Previous->UnPossess();
    }
    Pawn = InPawn;
    InPawn->PossessedBy(this);
}

void AController::UnPossess()
{
    if (APawn* Old = Pawn)
    {
        // Cleared before the callback, so a nested UnPossess finds nothing to release and returns
        // at once.
        Pawn = nullptr;
        Old->UnPossessed();
    }
}

void AController::EndPlay(EEndPlayReason::Type Reason)
{
    Super::EndPlay(Reason);
    // Only destruction breaks the link; for other reasons the pawn and controller keep pointing at
    // each other.
    if (Reason == EEndPlayReason::Destroyed)
    {
        UnPossess();
    }
}

APlayerController::APlayerController() = default;

void APlayerController::PostInitializeComponents()
{
    Super::PostInitializeComponents();
    UWorld* World = GetWorld();
    if (!World)
    {
        return;
    }
    World->AddPlayerController(this);
    FActorSpawnParameters Params;
    Params.Owner = this;
    Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
    PlayerCameraManager = World->SpawnActor<APlayerCameraManager>(Params);
    if (PlayerCameraManager)
    {
        // Assigned only after SpawnActor returns, so code that runs during the camera manager's
        // spawn cannot rely on PCOwner.
        PlayerCameraManager->PCOwner = this;
    }
}

void APlayerController::BeginPlay()
{
    Super::BeginPlay();
}

void APlayerController::EndPlay(EEndPlayReason::Type Reason)
{
    Super::EndPlay(Reason);
}

void APlayerController::Destroyed()
{
    // The camera manager goes first, while this controller is still registered with the world.
    if (PlayerCameraManager)
    {
        PlayerCameraManager->Destroy();
        PlayerCameraManager = nullptr;
    }
    if (UWorld* World = GetWorld())
    {
        World->RemovePlayerController(this);
    }
    Super::Destroyed();
}

// ---- camera manager ----

APlayerCameraManager::APlayerCameraManager()
{
    PrimaryActorTick.bCanEverTick = true;
    PrimaryActorTick.TickGroup = TG_PostPhysics;
}

void APlayerCameraManager::StopCameraFade()
{
    // Does nothing when no fade is active. FadeColor and bFadeAudio keep their last values.
    if (bEnableFading)
    {
        bEnableFading = false;
        FadeAmount = 0.f;
        FadeTimeRemaining = 0.f;
        bAutoAnimateFade = false;
    }
}

void APlayerCameraManager::SetManualCameraFade(float InFadeAmount, FLinearColor Color, bool bInFadeAudio)
{
    bEnableFading = true;
    FadeColor = Color;
    FadeAmount = InFadeAmount;
    bFadeAudio = bInFadeAudio;
    // With auto-animation off, Tick leaves FadeAmount as set here until another call changes it.
    bAutoAnimateFade = false;
    FadeTimeRemaining = 0.f;
}

void APlayerCameraManager::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
    if (!bEnableFading || !bAutoAnimateFade)
    {
        return;
    }
    if (FadeTimeRemaining > 0.f)
    {
        FadeTimeRemaining -= DeltaSeconds;
        if (FadeTimeRemaining < 0.f)
        {
            FadeTimeRemaining = 0.f;
        }
        // Share of the fade already done: with FadeTime 2 and 0.5 left, T is 0.75, so a fade from
        // 0 to 1 stands at 0.75. A FadeTime of zero or less jumps straight to the end.
        const float T = FadeTime > 0.f ? 1.f - FadeTimeRemaining / FadeTime : 1.f;
        FadeAmount = FadeFromAlpha + (FadeToAlpha - FadeFromAlpha) * T;
    }
    else
    {
        // Runs on the tick after the time has reached zero, so the final alpha lasts one tick
        // before StopCameraFade resets it. With bHoldFadeWhenFinished it stays.
        FadeAmount = FadeToAlpha;
        if (!bHoldFadeWhenFinished)
        {
            StopCameraFade();
        }
    }
}

AActor* APlayerCameraManager::GetViewTarget() const
{
    // A view target that is being destroyed is passed over in favour of the owner's pawn, then the
    // owner itself, which may be null.
    if (ViewTarget && !ViewTarget->IsPendingKill())
    {
        return ViewTarget;
    }
    if (PCOwner && PCOwner->GetPawn())
    {
        return PCOwner->GetPawn();
    }
    return PCOwner;
}

void APlayerCameraManager::SetCameraCache(const FVector& Location, const FRotator& Rotation, float FOV)
{
    CameraLocation = Location;
    CameraRotation = Rotation;
    CameraFOV = FOV;
}

// ---- pawn ----

APawn::APawn() = default;

APlayerController* APawn::GetPlayerController() const
{
    // Null when the pawn has no controller or is held by one that is not a player controller.
    return dynamic_cast<APlayerController*>(Controller);
}

void APawn::PossessedBy(AController* NewController)
{
    Controller = NewController;
}

void APawn::UnPossessed()
{
    Controller = nullptr;
}

void APawn::EndPlay(EEndPlayReason::Type Reason)
{
    // Goes through the controller so that both pointers are cleared: its UnPossess calls back into
    // UnPossessed on this pawn.
    if (Reason == EEndPlayReason::Destroyed && Controller)
    {
        Controller->UnPossess();
    }
    Super::EndPlay(Reason);
}

// ---- player start ----

void APlayerStart::DeclareProperties(UClass& Class)
{
    Class.AddProperty("PlayerStartTag", &APlayerStart::PlayerStartTag);
}

APlayerStart::APlayerStart()
{
    CapsuleComponent = CreateDefaultSubobject<UCapsuleComponent>("CollisionCapsule");
    CapsuleComponent->SetCapsuleSize(40.f, 92.f);
    // The capsule gives the start a root and a size but takes no part in collision or overlaps.
    CapsuleComponent->SetCollisionProfileName("NoCollision");
    CapsuleComponent->SetGenerateOverlapEvents(false);
    SetRootComponent(CapsuleComponent);
    bHidden = true;
}
