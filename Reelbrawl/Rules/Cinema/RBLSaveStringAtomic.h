#pragma once

#include <string>
#include <string_view>

// The whole-file writer of every text file the game reads back (run file, studio profile, film
// and job manifests, pointer files, encoder lists): FFileUtil::SaveStringAtomic. The text goes
// whole to a temporary file of a fresh name beside the target, is flushed to disk, and only then
// is moved over the target, so at every moment the target holds either its whole previous content
// or the whole new text; two saves of one target (from two threads or two processes) never tear.
//
// Path is the full path of the target; its folders are made first. The text is written as it is
// (UTF-8, no byte-order mark, no terminating zero); an empty text gives an empty file. A read-only
// target is replaced. True only when the target now holds exactly Text; false leaves the target
// as it was. Keeps no state.
bool RBLSaveStringAtomic(const std::string& Path, std::string_view Text);
