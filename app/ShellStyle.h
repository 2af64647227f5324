#pragma once
// The platform's own style with one difference in how, not what, it draws:
// the picture of a menu bar's extension button is read as PNG directly. Qt's
// style finds the format of that picture by asking every image format plugin,
// which loads them all (tens of milliseconds) before the first window can
// paint; the pictures stay the same.

#include <QPixmap>
#include <QProxyStyle>

class TShellStyle : public QProxyStyle {
 public:
  // Wraps a new instance of the style of that name.
  explicit TShellStyle(const QString& baseStyleName);
  QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
};

// Puts the application's current style behind a TShellStyle (once; a style
// without a name, e.g. one a test set, stays as it is).
void InstallShellStyle();

// A PNG picture of the resources, read without asking the image format
// plugins; a null pixmap when it cannot be read.
QPixmap ReadPngPicture(const QString& path);
