// The entry of bench_dialogs: the dialog benchmarks need a widget application
// and the element tables.
#include "bench/common/WidgetBenchMain.h"

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
