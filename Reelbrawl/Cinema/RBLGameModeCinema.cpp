#include "SceneFlow/RBLGameMode.h"

// The AI CINEMA page and its news cards are not built yet: the game mode shows no cinema status.

void ARBLGameMode::TickCinema() {}
