/*
 * Builds the start-up picture with the version painted over it, and an About form laid out
 * entirely in code. CreateSplashScreen makes and places the splash but leaves it hidden. At each
 * paint drawContents asks VersionLine for the text, so the line follows the version globals as
 * they are at that moment.
 */
#include "app/TSplashScreen.h"

#include <QFile>
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/VersionChecker.h"

TSplashScreen::TSplashScreen(const QPixmap& pixmap, Qt::WindowFlags flags) : QSplashScreen(pixmap, flags) {}

TSplashScreen::TSplashScreen(QWidget* parent, const QPixmap& pixmap, Qt::WindowFlags flags)
    : QSplashScreen(pixmap, flags) {
  // The base constructor used here takes no parent, so it is set afterwards. The setParent that
  // takes only a parent would reset the window flags and make the splash an embedded child;
  // passing windowFlags() keeps it a window.
  setParent(parent, windowFlags());
}

QString TSplashScreen::VersionLine() {
  if (gOurVersionNumberMajor == 0) return QString();
  return QStringLiteral("Version %1.%2.%3 (Intel)")
      .arg(gOurVersionNumberMajor)
      .arg(gOurVersionNumberMinor)
      .arg(gOurVersionNumberIncremental);
}

void TSplashScreen::mousePressEvent(QMouseEvent* event) { QSplashScreen::mousePressEvent(event); }

void TSplashScreen::drawContents(QPainter* painter) {
  // The base class draws the splash message first, so the version line lies on top of it.
  QSplashScreen::drawContents(painter);
  painter->setPen(Qt::white);
  // The point is the left end of the text's baseline, in splash coordinates. An empty version line
  // draws nothing.
  painter->drawText(QPoint(330, 380), VersionLine());
}

TSplashScreen* CreateSplashScreen() {
  auto* splash = new TSplashScreen(QPixmap(QStringLiteral(":/Images/QuarvelScreen.png")));
  splash->move(80, 40);
  return splash;
}

TAboutScreen::TAboutScreen(QWidget* parent) : QWidget(parent) {
  if (objectName().isEmpty()) setObjectName(QStringLiteral("TAboutScreen"));
  resize(659, 412);
  setWindowTitle(QStringLiteral("Form"));
  auto* image = new QLabel(this);
  image->setObjectName(QStringLiteral("image"));
  image->setGeometry(8, 4, 381, 345);
  // The about picture shares the start-up picture until it has one of its own.
  const QString about = QStringLiteral(":/Images/QuarvelXScreen.png");
  image->setPixmap(QPixmap(QFile::exists(about) ? about : QStringLiteral(":/Images/QuarvelScreen.png")));
  // Stretches the picture to the label's 381 x 345 without keeping its proportions.
  image->setScaledContents(true);
  // The layout manages only this column; the picture beside it keeps its fixed geometry.
  auto* column = new QWidget(this);
  column->setObjectName(QStringLiteral("layoutWidget"));
  column->setGeometry(404, 4, 245, 301);
  auto* layout = new QVBoxLayout(column);
  layout->setObjectName(QStringLiteral("verticalLayout"));
  layout->setContentsMargins(0, 0, 0, 0);
  auto* title = new QLabel(QStringLiteral("About Quarvel"), column);
  title->setObjectName(QStringLiteral("label_2"));
  QFont font(QStringLiteral("Times New Roman"), 18);
  font.setWeight(QFont::Bold);
  title->setFont(font);
  layout->addWidget(title);
  auto* text = new QLabel(
      QStringLiteral("This program is designed to facilitate the creation of input structures that are used for "
                     "calculating HRTEM images, diffraction patters, CBED patterns etc. It allows for the creation "
                     "of interfaces between crystals, and various types of crystalline defects."),
      column);
  text->setObjectName(QStringLiteral("label"));
  text->setWordWrap(true);
  layout->addWidget(text);
  auto* version = new QLabel(QStringLiteral("QuarvelX Version 2.0"), column);
  version->setObjectName(QStringLiteral("version"));
  layout->addWidget(version);
}

TAboutScreen::~TAboutScreen() = default;
