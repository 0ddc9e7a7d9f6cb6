#pragma once

#include "Input/ClipboardProvider.h"

#include <memory>
#include <string>
#include <string_view>

// The system clipboard as the game reaches it. Game thread only.
struct FPlatformClipboard
{
    // UTF-8 text of the clipboard; empty when it holds none or no clipboard is reachable.
    static std::string Paste();
    static bool Copy(std::string_view Text);
    // Replaces the provider (null restores the platform's own).
    static void SetProvider(std::shared_ptr<IClipboardProvider> Provider);
};
