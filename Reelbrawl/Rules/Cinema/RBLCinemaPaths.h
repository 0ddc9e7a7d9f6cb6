#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// Path rules of the AI cinema's files.

// Path with its extension replaced: the text before the last "." then "." (left out when Ext
// begins with one) and Ext. Unchanged when no "." follows the last "/" or "\".
std::string RBLChangeExtension(const std::string& Path, const std::string& Ext);
// The unwatermarked copy beside an exported movie ("Take2.clean.mp4").
std::string RBLCleanMoviePath(const std::string& Movie);
// Where a film of this one scene goes: the movie's folder, its base name + "_Cinematic.mp4".
std::string RBLCinematicMoviePath(const std::string& Movie);
// The path as the outside encoder is given it: "\" turned into "/", in double quotes.
std::string RBLQuoteForEncoder(const std::string& Path);
// The file exists with at least Bytes bytes (the AI cinema's test of a file being present).
bool RBLFileAtLeast(const std::string& Path, int64_t Bytes);
// The stamp of a sent film's copies: the local date and time as "%Y%m%d%H%M%S", so a later send
// never lands on a film already paid for.
std::string RBLCinemaSendStamp(const std::tm& LocalTime);
// The stamped name of a movie: its folder, "<base name>_<stamp>.mp4".
std::string RBLStampedMoviePath(const std::string& Movie, const std::string& Stamp);
