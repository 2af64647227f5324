#pragma once
// A stand-alone player widget with its own "Open..." button; no command makes
// one.

#include <QMediaPlayer>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QSlider;
class QVideoWidget;

class VideoPlayer : public QWidget {
  Q_OBJECT

 public:
  explicit VideoPlayer(QWidget* parent = nullptr);
  ~VideoPlayer() override;

  QMediaPlayer* mediaPlayer() { return &player; }
  QAbstractButton* playButton() const { return playButton_; }
  QLabel* errorLabel() const { return errorLabel_; }
  QSlider* positionSlider() const { return positionSlider_; }
  // What "Open..." does with a chosen file.
  void setFile(const QString& path);

 public slots:
  void openFile();
  void play();

 private slots:
  void mediaStateChanged(QMediaPlayer::PlaybackState state);
  void positionChanged(qint64 position);
  void durationChanged(qint64 duration);
  void setPosition(qint64 position);
  void handleError();

 private:
  QMediaPlayer player;
  QVideoWidget* videoWidget = nullptr;
  QAbstractButton* playButton_ = nullptr;
  QSlider* positionSlider_ = nullptr;
  QLabel* errorLabel_ = nullptr;
};
