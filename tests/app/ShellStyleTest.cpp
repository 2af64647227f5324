// The shell style reads the menu bar's extension picture without the image
// format plugins; everything it draws must match the platform style it wraps.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDirIterator>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOption>
#include <memory>

#include "app/ShellStyle.h"

namespace {

// The name of the platform style behind the shell style.
QString PlatformStyleName() {
  auto* shell = dynamic_cast<TShellStyle*>(QApplication::style());
  return shell && shell->baseStyle() ? shell->baseStyle()->name() : QApplication::style()->name();
}

QImage Picture(const QIcon& icon, QSize size) { return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32); }

// A window whose menus do not fit its width, so the bar shows its extension button.
QImage CrowdedMenuBar() {
  QMainWindow window;
  for (const char* title : {"File", "Edit", "View", "Commands", "Options", "Interface", "Windows", "Image"})
    window.menuBar()->addMenu(QString::fromLatin1(title))->addAction(QStringLiteral("Item"));
  window.resize(160, 90);
  window.setCentralWidget(new QWidget);
  return window.grab().toImage();
}

TEST(ShellStyle, WrapsTheApplicationStyleOnce) {
  const QString name = PlatformStyleName();
  ASSERT_FALSE(name.isEmpty());
  InstallShellStyle();
  InstallShellStyle();
  auto* shell = dynamic_cast<TShellStyle*>(QApplication::style());
  ASSERT_NE(shell, nullptr);
  ASSERT_NE(shell->baseStyle(), nullptr);
  EXPECT_EQ(shell->baseStyle()->name(), name);
  EXPECT_EQ(dynamic_cast<TShellStyle*>(shell->baseStyle()), nullptr);
}

TEST(ShellStyle, ExtensionPictureIsThePlatformStylesInBothDirections) {
  InstallShellStyle();
  QStyle* shell = QApplication::style();
  std::unique_ptr<QStyle> plain(QStyleFactory::create(PlatformStyleName()));
  ASSERT_NE(plain, nullptr);
  for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
    QStyleOption option;
    option.direction = direction;
    const QIcon ours = shell->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &option);
    const QIcon theirs = plain->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &option);
    ASSERT_FALSE(theirs.availableSizes().isEmpty());
    EXPECT_EQ(ours.availableSizes(), theirs.availableSizes()) << direction;
    for (const QSize& size : theirs.availableSizes()) EXPECT_EQ(Picture(ours, size), Picture(theirs, size)) << direction;
  }
  // Another picture passes through unchanged.
  const QIcon up = shell->standardIcon(QStyle::SP_ArrowUp);
  EXPECT_EQ(Picture(up, QSize(16, 16)), Picture(plain->standardIcon(QStyle::SP_ArrowUp), QSize(16, 16)));
}

TEST(ShellStyle, ACrowdedMenuBarLooksTheSameAsUnderThePlatformStyle) {
  InstallShellStyle();
  const QString name = PlatformStyleName();
  ASSERT_FALSE(name.isEmpty());
  const QImage ours = CrowdedMenuBar();
  QApplication::setStyle(QStyleFactory::create(name));
  const QImage theirs = CrowdedMenuBar();
  InstallShellStyle();
  ASSERT_FALSE(theirs.isNull());
  EXPECT_EQ(ours, theirs);
  // The picture holds a menu bar and its extension button, not an empty window.
  QSet<QRgb> colours;
  for (int y = 0; y < theirs.height(); y += 2)
    for (int x = 0; x < theirs.width(); x += 2) colours.insert(theirs.pixel(x, y));
  EXPECT_GT(colours.size(), 4);
}

TEST(ShellStyle, EveryResourcePngReadsAsQtReadsIt) {
  int pictures = 0;
  for (QDirIterator it(QStringLiteral(":/Images"), {QStringLiteral("*.png")}, QDir::Files); it.hasNext();) {
    const QString path = it.next();
    const QImage ours = ReadPngPicture(path).toImage();
    ASSERT_FALSE(ours.isNull()) << path.toStdString();
    EXPECT_EQ(ours, QPixmap(path).toImage()) << path.toStdString();
    ++pictures;
  }
  EXPECT_GT(pictures, 40);
  EXPECT_TRUE(ReadPngPicture(QStringLiteral(":/Images/no such picture.png")).isNull());
}

}  // namespace
