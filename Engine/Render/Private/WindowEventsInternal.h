#pragma once

// Called by the window context while it pumps events.
void RBLDispatchWindowEvent(const void* NativeEvent);
void RBLNoteWindowCloseRequest();
