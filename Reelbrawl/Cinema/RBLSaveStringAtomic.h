#pragma once

#include <string>
#include <string_view>

// The whole-file writer of every text file the game reads back (run file, studio profile, film
// and job manifests, pointer files, encoder lists). The text goes whole to Path + ".tmp" beside
// the target, is flushed to disk, and only then is moved over the target, so at every moment the
// target holds either its whole previous content or the whole new text.
//
// Path is the full path of the target; its folders are made first. The text is written as it is
// (UTF-8, no byte-order mark, no terminating zero); an empty text gives an empty file. A read-only
// target is replaced. True only when the target now holds exactly Text; false leaves the target
// as it was (a leftover temporary file is replaced by the next save). Keeps no state; two saves of
// one target must not overlap, since they share the temporary name.
bool RBLSaveStringAtomic(const std::string& Path, std::string_view Text);
