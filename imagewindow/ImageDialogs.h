#pragma once
// The image dialogs and what they are installed as: the image information
// dialog behind TImage::Edit, the raw-import dialog behind the raw reader, and
// the New Image command of the application.

#include <functional>

#include "app/CreateNewImageRec.h"

class QDialog;
class QWidget;
class TImage;
struct RawImageFileRecord;

// Installs the three; called by InstallImageWindows.
void InstallImageDialogs();

// Each dialog below runs modally, or, while a script is installed, is handed
// to the script instead (tests, scripted callers), which sets its fields and
// closes it with accept() or reject(); a dialog left open counts as cancelled.
using TImageDialogScript = std::function<void(QDialog& dialog)>;
void SetImageDialogScript(TImageDialogScript script);

// True when accepted; the record or image then holds the answers.
bool RunImageEditDialog(TImage* image);
bool RunRawImportDialog(RawImageFileRecord* record);
bool RunCreateNewImageDialog(CreateNewImageRec* record, QWidget* parent = nullptr);

// A new image, named "untitled", for the record: real or complex floats,
// filled with the constant, the Gaussian height x exp(-r^2 / sigma^2) about
// pixel (width / 2, height / 2) (0 where r^2 > 25 sigma^2), ones where both
// the column and the row are multiples of the grid spacings, or uniform random
// values in [0, 1) (in the real parts). Null, after a message, for sizes
// outside 1..32767, a zero or non-finite sigma, a zero grid spacing, or
// too little memory.
TImage* CreateNewImage(const CreateNewImageRec& record);

// The New Image command: the dialog on gCreateNewImageRec, then the image shown.
void NewImageCommand();
