// The HDF5 inspector: HDF5 and EMD files open in its window.
#include <QString>

#include "hdf5/THDFFileInspectorWindow.h"
#include "image/ImageFiles.h"

extern "C" __attribute__((visibility("default"))) void QuarvelInstallModule() {
  SetHDF5Inspector([](const QString& path) { OpenHDFFileInspector(path); });
}
