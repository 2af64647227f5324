#pragma once
// The builders' application commands: each runs its parameter dialog on the
// process-wide record and builds on OK (the new structure opens in a window of
// its own).

void RunNanotubeBuilder();
void RunIcosahedralParticleBuilder();
void RunIcosiDodecahedralParticleBuilder();
void RunCubeOctahedralParticleBuilder();
