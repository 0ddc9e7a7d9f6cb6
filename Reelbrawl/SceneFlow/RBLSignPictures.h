#pragma once

// The generated pictures of the signs (icon atlas, stage haze, laurel, empty timeline lanes), made
// on first lookup under their object paths, and the film-reel and bracket ornament meshes with
// their materials.
void RBLRegisterSignPictures();
void RBLRegisterSignMeshes();
