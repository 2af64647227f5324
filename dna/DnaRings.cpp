#include "dna/DnaRings.h"
