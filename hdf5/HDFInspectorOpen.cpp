/*
 * Opens an inspector window on an HDF5 file: the content is read first, and a failure is reported
 * and returned as null before any window exists.
 */
#include "core/UserMessages.h"
#include "hdf5/THDFFileInspectorWindow.h"

THDFFileInspectorWindow* OpenHDFFileInspector(const QString& path) {
  QString error;
  std::unique_ptr<HDFFileContent> content = ReadHDFFileContent(path, false, &error);
  if (!content) {
    PutMessage(error);
    return nullptr;
  }
  auto* window = new THDFFileInspectorWindow(content.release());
  // Closing deletes the window, which closes the file.
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
  if (window->hasEMDData) window->displayFirstEMDDataset();
  return window;
}
