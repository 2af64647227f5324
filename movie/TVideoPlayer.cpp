#include "movie/TVideoPlayer.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QElapsedTimer>
#include <QTimer>
#include <QWindow>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <exception>
#include <memory>

#include "core/UserMessages.h"

namespace {
// How long a started movie may show nothing before it is started again, and
// how often that is tried.
constexpr int kStartPatience = 3000;
constexpr int kMaxRestarts = 5;
// How often a file that failed before its first picture is opened again
// before the failure is said.
constexpr int kMaxReopens = 3;
// How long a shown player waits for its video area to be on the screen
// before it opens the file.
constexpr int kExposePatience = 3000;
}  // namespace

TVideoPlayer::TVideoPlayer(QString moviePath, QWidget* parent) : QWidget(parent), path(moviePath) {
  player = new QMediaPlayer(this);
  connect(player, &QMediaPlayer::playbackStateChanged, this, &TVideoPlayer::mediaStateChanged);
  connect(player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString&) {
    if (!ReopenAfterStartFailure()) handleError(error);
  });
  connect(player, &QMediaPlayer::mediaStatusChanged, this, &TVideoPlayer::mediaStatusChanged);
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
  connect(videoWidget->videoSink(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
    if (!frame.isValid()) return;
    pictureShown = true;
    reopens = 0;
  });
  startWatch = new QTimer(this);
  startWatch->setSingleShot(true);
  startWatch->setInterval(kStartPatience);
  connect(startWatch, &QTimer::timeout, this, &TVideoPlayer::StartStalled);
  // The source waits until the video area is on the screen: a video area
  // shown after the file was opened ends an HD raw MPEG-2 stream at its first
  // picture.
  if (isVisible()) OpenSource();
  videoWidget->update();
  update();
}

void TVideoPlayer::OpenSource() {
  if (sourceOpened) return;
  sourceOpened = true;
  player->setSource(QUrl::fromLocalFile(path));
  // An error may already have come while the source was set.
  if (player->error() != QMediaPlayer::NoError) button->setEnabled(false);
  // A seek while the file is still loading can leave the picture black until
  // the next pause and play; a fresh source starts at 0 anyway.
  if (player->mediaStatus() != QMediaPlayer::LoadingMedia) player->setPosition(0);
}

void TVideoPlayer::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (sourceOpened || exposeWatch) return;
  // The video area draws through windows of its own, ready once they are
  // exposed; a machine that never exposes them gets the file after a while.
  exposeWatch = new QTimer(this);
  exposeWatch->setInterval(20);
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  connect(exposeWatch, &QTimer::timeout, this, [this, clock] {
    bool exposed = false;
    if (QWindow* top = window()->windowHandle()) {
      exposed = top->isExposed();
      for (QWindow* child : top->findChildren<QWindow*>()) exposed = exposed && child->isExposed();
    }
    if (!exposed && clock->elapsed() < kExposePatience) return;
    exposeWatch->stop();
    exposeWatch->deleteLater();
    exposeWatch = nullptr;
    OpenSource();
  });
  exposeWatch->start();
}

TVideoPlayer::~TVideoPlayer() {
  // The player goes before the video widget it draws into.
  player->disconnect(this);
  player->stop();
  delete player;
  player = nullptr;
}

void TVideoPlayer::play() {
  if (player->playbackState() == QMediaPlayer::PlayingState) {
    wantsToPlay = false;
    player->pause();
  } else {
    wantsToPlay = true;
    // A player never shown plays all the same; a shown one starts once its
    // file, opened when the video area is on the screen, has loaded.
    if (!exposeWatch) OpenSource();
    if (player->mediaStatus() == QMediaPlayer::EndOfMedia) Reopen();
    if (sourceOpened) player->play();
    WatchStart();
  }
  mediaStateChanged(player->playbackState());
}

void TVideoPlayer::Reopen() {
  // The back end's own way back to the start of an ended raw MPEG-2 stream, a
  // seek, fails ("Internal data stream error"); the file opened afresh starts
  // there. The last picture stays shown until the first new one comes.
  reopening = true;
  pictureShown = false;
  lastError = QMediaPlayer::NoError;
  player->setSource(QUrl());
  player->setSource(QUrl::fromLocalFile(path));
  reopening = false;
  button->setEnabled(true);
}

bool TVideoPlayer::ReopenAfterStartFailure() {
  // The back end sometimes fails a stream it has just opened when its
  // decoder is linked late (a busy machine): opened again, the file plays.
  if (reopenPending) return true;
  if (pictureShown || reopening || reopens >= kMaxReopens || failureSaid) return false;
  ++reopens;
  reopenPending = true;
  QMetaObject::invokeMethod(this, [this] {
    reopenPending = false;
    const bool play = wantsToPlay;
    Reopen();
    if (play) {
      player->play();
      WatchStart();
    }
  }, Qt::QueuedConnection);
  return true;
}

void TVideoPlayer::SeekTo(int position) {
  if (player->mediaStatus() == QMediaPlayer::EndOfMedia) {
    Reopen();
    // A seek while the file loads can be lost: it is made once it has loaded.
    pendingPosition = position;
    return;
  }
  player->setPosition(position);
}

void TVideoPlayer::WatchStart() {
  if (wantsToPlay && !pictureShown) startWatch->start();
}

void TVideoPlayer::StartStalled() {
  if (!wantsToPlay || pictureShown || player->error() != QMediaPlayer::NoError) return;
  const QMediaPlayer::MediaStatus status = player->mediaStatus();
  if (status == QMediaPlayer::InvalidMedia || status == QMediaPlayer::NoMedia || status == QMediaPlayer::EndOfMedia)
    return;
  if (status == QMediaPlayer::LoadingMedia || restarts >= kMaxRestarts) {
    // Still loading: give it time; after the last restart leave it be.
    if (status == QMediaPlayer::LoadingMedia) startWatch->start();
    return;
  }
  ++restarts;
  Report(QStringLiteral("Movie shows no picture yet: starting it again\n"));
  player->pause();
  player->play();
  startWatch->start();
}

void TVideoPlayer::mediaStatusChanged(QMediaPlayer::MediaStatus status) {
  switch (status) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
      if (pendingPosition >= 0) {
        // The reopened file has loaded: now a seek takes (after this signal).
        const int position = pendingPosition;
        pendingPosition = -1;
        QMetaObject::invokeMethod(this, [this, position] { player->setPosition(position); }, Qt::QueuedConnection);
      }
      // A start asked for during loading may not have taken: ask again.
      if (wantsToPlay && player->playbackState() != QMediaPlayer::PlayingState) player->play();
      WatchStart();
      break;
    case QMediaPlayer::EndOfMedia:
      startWatch->stop();
      if (wantsToPlay && falseEnds < kMaxReopens && player->duration() > 1000 &&
          player->position() < player->duration() / 2) {
        // The back end sometimes ends an HD raw MPEG-2 stream at its first
        // picture: opened again, it plays through.
        ++falseEnds;
        QMetaObject::invokeMethod(this, [this] {
          if (!wantsToPlay || player->mediaStatus() != QMediaPlayer::EndOfMedia) return;
          Reopen();
          player->play();
          WatchStart();
        }, Qt::QueuedConnection);
        break;
      }
      falseEnds = 0;
      if (!loop) {
        wantsToPlay = false;
      } else {
        // A back end that does not repeat by itself stops at the end: the
        // movie starts again once the player has told of its end.
        QMetaObject::invokeMethod(this, [this] {
          if (!loop || !wantsToPlay || player->mediaStatus() != QMediaPlayer::EndOfMedia) return;
          Reopen();
          player->play();
        }, Qt::QueuedConnection);
      }
      break;
    case QMediaPlayer::InvalidMedia:
      if (reopenPending) break;
      wantsToPlay = false;
      button->setEnabled(false);
      SayWhyNotPlaying(player->errorString());
      break;
    default:
      break;
  }
}

void TVideoPlayer::SayWhyNotPlaying(const QString& reason) {
  if (failureSaid) return;
  failureSaid = true;
  QString text = QStringLiteral("The movie \"%1\" cannot be played").arg(path);
  if (!reason.isEmpty()) text += QStringLiteral(": ") + reason;
  if (!player->isAvailable()) text += QStringLiteral("\nNo multimedia back end is installed.");
  PutMessage(QStringLiteral("Play Movie"), text);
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
      if (player->error() != QMediaPlayer::NoError && !reopenPending) button->setEnabled(false);
      // Not while loading: that seek could keep the picture black. Not at the
      // end either: the last picture stays, and the next play starts at 0. The
      // player tells of the end after the stop: the seek waits for both.
      QMetaObject::invokeMethod(this, [this] {
        const QMediaPlayer::MediaStatus status = player->mediaStatus();
        if (player->playbackState() == QMediaPlayer::StoppedState && status != QMediaPlayer::LoadingMedia &&
            status != QMediaPlayer::EndOfMedia && player->error() == QMediaPlayer::NoError && player->position() != 0)
          player->setPosition(0);
      }, Qt::QueuedConnection);
      slider->setValue(0);
      break;
  }
}

void TVideoPlayer::positionChanged(qint64 position) { slider->setValue(int(position)); }

void TVideoPlayer::durationChanged(qint64 duration) { slider->setRange(0, int(duration)); }

void TVideoPlayer::setPosition(int position) { SeekTo(position); }

void TVideoPlayer::sliderClicked() {
  const int position = slider->sliderPosition();
  wantsToPlay = false;
  if (player->mediaStatus() == QMediaPlayer::EndOfMedia) {
    SeekTo(position);  // opens the file again and seeks once it has loaded
    player->pause();
  } else {
    player->pause();
    player->setPosition(position);
  }
  mediaStateChanged(player->playbackState());
}

void TVideoPlayer::stop() {
  wantsToPlay = false;
  player->pause();
}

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
  // The log alone leaves a black window unexplained.
  wantsToPlay = false;
  SayWhyNotPlaying(player->errorString());
}
