#pragma once
// Installs the builders' application commands ("tube", "Icos", "IcDo", "COct"):
// each runs its parameter dialog on the process-wide record and builds on OK.

void InstallBuilderCommands();
