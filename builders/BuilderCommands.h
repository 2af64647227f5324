#pragma once
// Installs the builders' application commands: "tube", "Icos", "IcDo" and
// "COct" run their parameter dialog on the process-wide record and build on
// OK; "SySh" opens a new spherical-shape window.

void InstallBuilderCommands();
