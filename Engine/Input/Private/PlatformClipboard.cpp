#include "Input/PlatformClipboard.h"

#include <SDL.h>

#include <cstring>
#include <string>

namespace
{
// SDL's clipboard; it needs the video subsystem (a window), otherwise it reads as empty.
class FSdlClipboard final : public IClipboardProvider
{
public:
    std::string Paste() override
    {
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || !SDL_HasClipboardText())
        {
            return {};
        }
        char* Text = SDL_GetClipboardText();
        if (Text == nullptr)
        {
            return {};
        }
        std::string Out(Text);
        // The copy SDL made is wiped before it is freed: the clipboard may hold a secret.
        std::memset(Text, 0, Out.size());
        SDL_free(Text);
        return Out;
    }

    bool Copy(std::string_view Text) override
    {
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        {
            return false;
        }
        const std::string Owned(Text);
        return SDL_SetClipboardText(Owned.c_str()) == 0;
    }
};

std::shared_ptr<IClipboardProvider>& Provider()
{
    static std::shared_ptr<IClipboardProvider> Current = std::make_shared<FSdlClipboard>();
    return Current;
}
} // namespace

std::string FPlatformClipboard::Paste()
{
    return Provider()->Paste();
}

bool FPlatformClipboard::Copy(std::string_view Text)
{
    return Provider()->Copy(Text);
}

void FPlatformClipboard::SetProvider(std::shared_ptr<IClipboardProvider> NewProvider)
{
    Provider() = NewProvider ? std::move(NewProvider) : std::make_shared<FSdlClipboard>();
}
