#pragma once

// Called by the window context when the window is asked to close.
void RBLNoteWindowCloseRequest();
