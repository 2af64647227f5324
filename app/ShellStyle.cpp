/*
 * Wraps the running style in a proxy that supplies the horizontal toolbar extension icon from PNG
 * resources and leaves other standard icons to the base style.
 */
#include "app/ShellStyle.h"

#include <QApplication>
#include <QImageReader>
#include <QStyleOption>

QPixmap ReadPngPicture(const QString& path) {
  QImageReader reader(path, "png");
  // With detection off, only the PNG handler named above is used, whatever the content looks like.
  reader.setAutoDetectImageFormat(false);
  return QPixmap::fromImage(reader.read());
}

TShellStyle::TShellStyle(const QString& baseStyleName) : QProxyStyle(baseStyleName) {}

QIcon TShellStyle::standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const {
  if (which != SP_ToolBarHorizontalExtensionButton) return QProxyStyle::standardIcon(which, option, widget);
  // The same three pictures as the common style's, chosen by direction as it does.
  const bool rightToLeft =
      (option ? option->direction : QGuiApplication::layoutDirection()) == Qt::RightToLeft;
  const QString stem = QStringLiteral(":/qt-project.org/styles/commonstyle/images/toolbar-ext-h-%1%2.png");
  QIcon icon;
  for (int size : {8, 16, 32}) {
    const QPixmap picture = ReadPngPicture(stem.arg(rightToLeft ? QStringLiteral("rtl-") : QString()).arg(size));
    // One unreadable picture drops the whole set, so the icon never mixes sources or lacks a size.
    if (picture.isNull()) return QProxyStyle::standardIcon(which, option, widget);
    icon.addPixmap(picture);
  }
  return icon;
}

void InstallShellStyle() {
  QStyle* current = QApplication::style();
  // The cast keeps a repeated call from wrapping the proxy again, and a style without a name gives
  // nothing to build the new base from.
  if (!current || dynamic_cast<TShellStyle*>(current) || current->name().isEmpty()) return;
  QApplication::setStyle(new TShellStyle(current->name()));
}
