#include "movie/TVideoPlayer.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QUrl>
#include <QVideoWidget>
#include <exception>

#include "core/UserMessages.h"

TVideoPlayer::TVideoPlayer(QString path, QWidget* parent) : QWidget(parent) {
  player = new QMediaPlayer(this);
  connect(player, &QMediaPlayer::playbackStateChanged, this, &TVideoPlayer::mediaStateChanged);
  connect(player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString&) {
    handleError(error);
  });
  videoWidget = new QVideoWidget;
  button = new QPushButton;
  button->setEnabled(false);
  button->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  connect(button, &QAbstractButton::clicked, this, &TVideoPlayer::play);

  slider = new QSlider(Qt::Horizontal);
  slider->setRange(0, 100);
  connect(slider, &QSlider::sliderMoved, this, &TVideoPlayer::setPosition);
  connect(slider, &QSlider::sliderReleased, this, &TVideoPlayer::sliderClicked);

  button->setEnabled(true);
  auto* controls = new QHBoxLayout;
  controls->setContentsMargins(0, 0, 0, 0);
  controls->addWidget(button);
  controls->addWidget(slider);
  auto* layout = new QVBoxLayout;
  layout->addWidget(videoWidget);
  layout->addLayout(controls);
  setLayout(layout);

  try {
    player->setVideoOutput(videoWidget);
  } catch (const std::exception&) {
    Report("Exception in mediaPlayer->setVideoOutput(videoWidget);\n");
  }
  connect(player, &QMediaPlayer::positionChanged, this, &TVideoPlayer::positionChanged);
  connect(player, &QMediaPlayer::durationChanged, this, &TVideoPlayer::durationChanged);
  // The source comes after the video output: the multimedia back end would
  // otherwise build its pipeline twice, the second time while the GUI thread
  // waits on it.
  player->setSource(QUrl::fromLocalFile(path));

  // An error may already have come while the source was set.
  if (player->error() != QMediaPlayer::NoError) button->setEnabled(false);
  player->setPosition(0);
  videoWidget->update();
  update();
}

TVideoPlayer::~TVideoPlayer() {
  // The player goes before the video widget it draws into.
  player->disconnect(this);
  player->stop();
  delete player;
  player = nullptr;
}

void TVideoPlayer::play() {
  if (player->playbackState() == QMediaPlayer::PlayingState)
    player->pause();
  else
    player->play();
  mediaStateChanged(player->playbackState());
}

void TVideoPlayer::mediaStateChanged(QMediaPlayer::PlaybackState state) {
  switch (state) {
    case QMediaPlayer::PlayingState:
      button->setIcon(style()->standardIcon(QStyle::SP_MediaPause));
      break;
    case QMediaPlayer::PausedState:
      button->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
      break;
    case QMediaPlayer::StoppedState:
      button->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
      // An error may already have come while the source was set.
  if (player->error() != QMediaPlayer::NoError) button->setEnabled(false);
  player->setPosition(0);
      slider->setValue(0);
      break;
  }
}

void TVideoPlayer::positionChanged(qint64 position) { slider->setValue(int(position)); }

void TVideoPlayer::durationChanged(qint64 duration) { slider->setRange(0, int(duration)); }

void TVideoPlayer::setPosition(int position) { player->setPosition(position); }

void TVideoPlayer::sliderClicked() {
  const int position = slider->sliderPosition();
  player->pause();
  player->setPosition(position);
  mediaStateChanged(player->playbackState());
}

void TVideoPlayer::stop() { player->pause(); }

void TVideoPlayer::setLoop(bool on) {
  loop = on;
  player->setLoops(on ? QMediaPlayer::Infinite : QMediaPlayer::Once);
}

void TVideoPlayer::handleError(QMediaPlayer::Error error) {
  button->setEnabled(false);
  if (error == lastError) return;
  lastError = error;
  switch (error) {
    case QMediaPlayer::ResourceError:
      Report(QStringLiteral("Error: media resource couldn't be resolved\n"));
      break;
    case QMediaPlayer::FormatError:
      Report(QStringLiteral("Error: The format of media resource isn't (fully) supported\n"));
      break;
    case QMediaPlayer::NetworkError:
      Report(QStringLiteral("Error: The format of a media resource isn't (fully) supported\n"));
      break;
    case QMediaPlayer::AccessDeniedError:
      Report(QStringLiteral("Error: There are not the appropriate permissions to play the media resource\n"));
      break;
    default:
      break;
  }
}
