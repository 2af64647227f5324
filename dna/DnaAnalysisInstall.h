#pragma once
// Connects the crystal model's perception hooks (crystal/DnaAnalysisHooks.h) to
// this library: ring groups, base and furanose groups and cache invalidation.
// The base-pair and backbone builders install their own slots beside these.

void InstallDnaAnalysisHooks();
