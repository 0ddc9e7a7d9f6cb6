#pragma once

#include "Cinema/RBLCinemaJob.h"

#include <memory>
#include <string>

// The job file: "job.json" in the job folder, written whole after each change and read back,
// repaired against the working files that exist, when the game starts.

// Writes the job file of Job into its folder. A failed write is not reported: the next save writes
// the whole file again.
void RBLSaveCinemaJob(const FRBLCinemaJob& Job);
// Reads and repairs the job file of one job folder; bEncoder tells whether finished clips went
// through the outside encoder (their done files count). Null when the folder holds no usable job.
std::shared_ptr<FRBLCinemaJob> RBLLoadCinemaJob(const std::string& Folder, bool bEncoder);
