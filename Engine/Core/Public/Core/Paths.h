#pragma once

#include <string>
#include <string_view>
#include <vector>

// Path strings and the game's folders. Paths use "/" only. Folder getters return absolute paths
// without a trailing "/".
//
// Folders (re-read from the environment on every call, so tests can point them at a temp folder):
//  - saved data:    $RBL_SAVED_DIR, else $XDG_DATA_HOME/Reelbrawl/Saved (~/.local/share/Reelbrawl/Saved)
//  - user settings: $RBL_CONFIG_DIR, else $XDG_CONFIG_HOME/Reelbrawl (~/.config/Reelbrawl)
//  - content:       $RBL_CONTENT_DIR, else a "Content" folder beside the executable (or one or two
//                   levels up, or ../share/Reelbrawl/Content), else the source tree's Content.
// The folders are not created here.
struct FPaths
{
    static std::string ProjectSavedDir();
    static std::string ProjectConfigDir();
    static std::string ProjectContentDir();
    // Absolute path of the running program and its folder; empty when it cannot be read.
    static std::string ExecutablePath();
    static std::string ExecutableDir();

    // Joins with exactly one "/" between non-empty parts; an empty part is skipped.
    // Combine("a/", "/b") == "a/b"; a leading "/" of the first part is kept.
    static std::string Combine(std::string_view A, std::string_view B);
    static std::string Combine(std::string_view A, std::string_view B, std::string_view C);
    static std::string Combine(const std::vector<std::string>& Parts);

    // "\" to "/", repeated "/" collapsed, "." components dropped, "x/.." folded where x is not "..";
    // a trailing "/" removed (except for the root "/"). "" stays ""; a path that folds away is ".".
    static std::string Normalize(std::string_view Path);

    static std::string GetCleanFilename(std::string_view Path); // "a/b.c.txt" -> "b.c.txt"
    // "a/b.tar.gz" -> "gz" ("." prepended with bIncludeDot); "" when the name has no dot.
    static std::string GetExtension(std::string_view Path, bool bIncludeDot = false);
    static std::string GetBaseFilename(std::string_view Path); // "a/b.c.txt" -> "b.c"
    static std::string GetPath(std::string_view Path);         // "a/b.c.txt" -> "a"; "b" -> ""
    static bool IsRelative(std::string_view Path);

    // Confinement of names read from files, settings or switches: false for a component that is
    // empty, ".", "..", absolute (also drive-qualified "C:"), or contains "/", "\" or a NUL byte.
    static bool IsSafeComponent(std::string_view Component);
    // Every "/"-separated component must be safe (so no empty, ".", ".." or absolute parts).
    static bool IsSafeRelativePath(std::string_view Path);
    // Base joined with a safe component; false (Out untouched) when the component is refused.
    static bool CombineSafe(std::string_view Base, std::string_view Component, std::string& OutPath);
};
