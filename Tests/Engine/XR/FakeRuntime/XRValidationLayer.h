#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// The OpenXR core validation layer in tests. Test folders built with XR_VALIDATION run every
// OpenXR instance under the layer (XR_ENABLE_API_LAYERS), and CTest fails a test whose output
// holds one of its reports.

// Tests that feed the runtime invalid calls on purpose make their instances without the layer
// (it would report the calls and stop them before the runtime sees them). The loader reads the
// variable at each xrCreateInstance, so the scope must cover the instance's creation.
class FScopedNoXRValidationLayer
{
public:
    FScopedNoXRValidationLayer()
    {
        if (const char* Value = std::getenv("XR_ENABLE_API_LAYERS"))
        {
            Saved = std::string(Value);
        }
        unsetenv("XR_ENABLE_API_LAYERS");
    }
    ~FScopedNoXRValidationLayer()
    {
        if (Saved)
        {
            setenv("XR_ENABLE_API_LAYERS", Saved->c_str(), 1);
        }
    }
    FScopedNoXRValidationLayer(const FScopedNoXRValidationLayer&) = delete;
    FScopedNoXRValidationLayer& operator=(const FScopedNoXRValidationLayer&) = delete;

private:
    std::optional<std::string> Saved;
};

// Text a test captured from stderr, less the banner the layer prints each time it starts on an
// instance ("Core Validation output type: text, first time = true"): it is the layer's own and
// says nothing of the program under test.
inline std::string RBLWithoutValidationBanner(const std::string& Text)
{
    static const std::string Banner = "Core Validation output type:";
    std::string Out;
    size_t Start = 0;
    while (Start < Text.size())
    {
        size_t End = Text.find('\n', Start);
        End = End == std::string::npos ? Text.size() : End + 1;
        if (Text.compare(Start, Banner.size(), Banner) != 0)
        {
            Out.append(Text, Start, End - Start);
        }
        Start = End;
    }
    return Out;
}
