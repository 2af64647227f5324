#pragma once
// Volume rendering of 3D images and image stacks: what the program installs
// and the two makers the volume windows' menus call.

class QWidget;
class TImage3D;
class TImageStack;

// Makes the volume-rendering windows reachable; called once by the program.
void InstallVolumeRendering();
bool HasVolumeRendering();

// A new volume display window for a copy of the volume (or of the stack's
// slices), shown; null, after a message, when the volume cannot be rendered.
QWidget* ShowVolumeRendering(TImage3D* volume);
QWidget* ShowStackVolumeRendering(TImageStack* stack);
// The volume's window when there is a volume, else the stack's.
QWidget* MakeVolumeRendering(TImage3D* volume, TImageStack* stack);
