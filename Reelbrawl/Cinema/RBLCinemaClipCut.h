#pragma once

// The per-shot clip movies of the encoder-less mode, cut from a finished export on a worker.

// Starts cutting the clips the last scene file named, when the export succeeded and any are due.
void RBLStartCinemaClipCut(bool bExported);
// True while a cut runs (a finished one is collected).
bool RBLIsCinemaClipCutRunning();
