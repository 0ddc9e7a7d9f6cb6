#include "SceneFlow/RBLGameMode.h"

// The AI CINEMA page, its news cards and its share of the cutting room are not built yet: the game
// mode shows no cinema status, analyses no exported frame, sends no export and offers no ready card.

void ARBLGameMode::TickCinema() {}

void ARBLGameMode::AnalyseExportFrame(const std::vector<FColor>& Pixels)
{
    (void)Pixels;
}

void ARBLGameMode::ExportCinemaScene(const std::string& Movie, int32_t Fps, int32_t Width, int32_t Height)
{
    (void)Movie;
    (void)Fps;
    (void)Width;
    (void)Height;
}

void ARBLGameMode::SendExportToCinema(bool bExported)
{
    (void)bExported;
}

void ARBLGameMode::AddCinemaReadyCard(const FVector& CardLocation, const FVector& ButtonLocation, float Width,
                                      float CardHeight, float ButtonHeight, float TextSize)
{
    (void)CardLocation;
    (void)ButtonLocation;
    (void)Width;
    (void)CardHeight;
    (void)ButtonHeight;
    (void)TextSize;
}

std::string ARBLGameMode::GetCinematicCutLabel() const
{
    return std::string();
}
