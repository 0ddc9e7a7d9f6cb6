#include "SceneFlow/RBLGameMode.h"

// The AI cinema is not built yet: it has no news to show.

void ARBLGameMode::TickCinema() {}
