#include "volume/Volumes.h"

void InstallVolumes() {}
