#pragma once
// The movie dialog and the frame-step rule live in core, where the iso-surface
// windows share them with the crystal and section windows.

#include "core/MovieTurns.h"
