/*
 * Joins a media player to a small set of controls. Button clicks and slider drags go to the
 * player, and the player's own signals bring the icon, slider and error text up to date, so the
 * controls follow what playback really does rather than what was asked for. Loading a source comes
 * first: the play button stays disabled until setFile has run without an error.
 */
#include "movie/VideoPlayer.h"

#include <QBoxLayout>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QUrl>
#include <QVideoWidget>

#include "core/UserMessages.h"

VideoPlayer::VideoPlayer(QWidget* parent) : QWidget(parent) {
  videoWidget = new QVideoWidget;
  auto* openButton = new QPushButton(QStringLiteral("Open..."));
  connect(openButton, &QAbstractButton::clicked, this, &VideoPlayer::openFile);
  playButton_ = new QPushButton;
  playButton_->setEnabled(false);
  playButton_->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  connect(playButton_, &QAbstractButton::clicked, this, &VideoPlayer::play);
  positionSlider_ = new QSlider(Qt::Horizontal);
  positionSlider_->setRange(0, 0);
  // sliderMoved comes from dragging; valueChanged would also fire for the setValue in
  // positionChanged and send each reported position back as a seek.
  connect(positionSlider_, &QSlider::sliderMoved, this, [this](int position) { setPosition(position); });
  errorLabel_ = new QLabel;
  errorLabel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

  auto* controls = new QHBoxLayout;
  controls->setContentsMargins(0, 0, 0, 0);
  controls->addWidget(openButton);
  controls->addWidget(playButton_);
  controls->addWidget(positionSlider_);
  auto* layout = new QVBoxLayout;
  layout->addWidget(videoWidget);
  layout->addLayout(controls);
  layout->addWidget(errorLabel_);
  setLayout(layout);

  player.setVideoOutput(videoWidget);
  connect(&player, &QMediaPlayer::playbackStateChanged, this, &VideoPlayer::mediaStateChanged);
  connect(&player, &QMediaPlayer::positionChanged, this, &VideoPlayer::positionChanged);
  connect(&player, &QMediaPlayer::durationChanged, this, &VideoPlayer::durationChanged);
  connect(&player, &QMediaPlayer::errorOccurred, this, &VideoPlayer::handleError);
}

VideoPlayer::~VideoPlayer() {
  // Cut first, so that neither stop nor the player's own destruction after this body can reach the
  // slots here.
  player.disconnect(this);
  player.stop();
  player.setVideoOutput(nullptr);
}

void VideoPlayer::openFile() {
  errorLabel_->setText(QString());
  const QString path = GetOpenFileName({QStringLiteral("Open Movie"), QDir::homePath(), QString(), QString()});
  // An empty path keeps the current source.
  if (!path.isEmpty()) setFile(path);
}

void VideoPlayer::setFile(const QString& path) {
  // Cleared before setSource, so that an error raised while loading keeps its text.
  errorLabel_->setText(QString());
  player.setSource(QUrl::fromLocalFile(path));
  playButton_->setEnabled(player.error() == QMediaPlayer::NoError);
}

void VideoPlayer::play() {
  if (player.playbackState() == QMediaPlayer::PlayingState)
    player.pause();
  else
    player.play();
}

void VideoPlayer::mediaStateChanged(QMediaPlayer::PlaybackState state) {
  playButton_->setIcon(style()->standardIcon(state == QMediaPlayer::PlayingState ? QStyle::SP_MediaPause
                                                                                 : QStyle::SP_MediaPlay));
}

void VideoPlayer::positionChanged(qint64 position) { positionSlider_->setValue(int(position)); }

// Both ends are milliseconds: a 90-second film gives 0 to 90000, and int holds about 24 days.
void VideoPlayer::durationChanged(qint64 duration) { positionSlider_->setRange(0, int(duration)); }

void VideoPlayer::setPosition(qint64 position) { player.setPosition(position); }

void VideoPlayer::handleError() {
  playButton_->setEnabled(false);
  errorLabel_->setText(QStringLiteral("Error: ") + player.errorString());
}
