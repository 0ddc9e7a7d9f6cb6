#pragma once

#include <nlohmann/json_fwd.hpp>

// FJson by name only, for headers that pass JSON values along without reading them; Core/Json.h
// has the type itself and the reading helpers.
template <class Key, class T, class IgnoredLess, class Allocator> class TJsonObjectMap;
using FJson = nlohmann::basic_json<TJsonObjectMap>;
