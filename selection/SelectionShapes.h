#pragma once
// Hands the drawing areas the selection shapes: the 2D ones, the 3D volumes
// and the solids made from a finished oval. Called once by the program and by
// tests that draw selections.
void InstallSelectionShapes();
