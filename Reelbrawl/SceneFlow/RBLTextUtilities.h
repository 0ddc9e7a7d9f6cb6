#pragma once

class UObject;

// Gives every text of the world that is not a sign the user-interface text material.
void RBLApplyUITextMaterialToWorld(UObject* WorldContext);
