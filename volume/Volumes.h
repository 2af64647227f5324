// Image stacks and 3D images: what the program installs.
#pragma once

// Installs the makers the image readers call for files of several images;
// called once by the program (and by the test main).
void InstallVolumes();
