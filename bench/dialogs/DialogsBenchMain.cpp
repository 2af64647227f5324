// The entry of bench_dialogs. Weak, so that another benchmark of this folder
// may bring the same entry without a clash.
#include "bench/common/WidgetBenchMain.h"

__attribute__((weak)) int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
