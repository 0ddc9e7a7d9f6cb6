#pragma once

#include "GameMain.h"

#include <cstddef>

// The game's switches and options the automation runner accepts and lists in its --help.
const FGameSwitchInfo* RBLGetAutomationSwitches(size_t& OutCount);
