#pragma once

#include <string>
#include <string_view>

// Where clipboard text comes from and goes to. The platform's clipboard (SDL) is the default;
// tests install a memory clipboard they fill themselves.
class IClipboardProvider
{
public:
    virtual ~IClipboardProvider() = default;
    // UTF-8 text; empty when the clipboard holds no text.
    virtual std::string Paste() = 0;
    // False when the text could not be placed.
    virtual bool Copy(std::string_view Text) = 0;
};

// A clipboard that only this process sees.
class FMemoryClipboard : public IClipboardProvider
{
public:
    std::string Paste() override { return Text; }
    bool Copy(std::string_view InText) override
    {
        Text.assign(InText);
        return true;
    }

private:
    std::string Text;
};
