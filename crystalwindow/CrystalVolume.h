#pragma once
// The crystal window's volumes shown as 3D images.

class QWidget;
struct TCrystalVolume;

// Shows the volume as a 3D image (named as the volume) in a new image window,
// which owns it; returns that window, or null after a message when the
// volume is empty or cannot be held.
QWidget* showVolume(const TCrystalVolume& volume);
