#pragma once
// The playback widget of a movie window: the video above a row with a
// play/pause button and a position slider. Decoding and display are the
// multimedia module's.

#include <QMediaPlayer>
#include <QWidget>

class QPushButton;
class QSlider;
class QTimer;
class QVideoWidget;

class TVideoPlayer : public QWidget {
  Q_OBJECT

 public:
  // Never fails: a missing or unreadable file surfaces later in handleError.
  explicit TVideoPlayer(QString path, QWidget* parent = nullptr);
  ~TVideoPlayer() override;

  void setLoop(bool loop);
  bool isLooping() const { return loop; }
  // Pauses; the position stays where it is.
  void stop();

  QMediaPlayer* mediaPlayer() const { return player; }
  QPushButton* playButton() const { return button; }
  QSlider* positionSlider() const { return slider; }
  QVideoWidget* videoArea() const { return videoWidget; }
  // Times the stalled start was kicked (pause and play again).
  int stalledStartsKicked() const { return restarts; }

 public slots:
  // Pauses while playing, plays otherwise.
  void play();
  void mediaStateChanged(QMediaPlayer::PlaybackState state);
  void positionChanged(qint64 position);
  void durationChanged(qint64 duration);
  void setPosition(int position);
  // Slider released: pause at the slider's position.
  void sliderClicked();
  void handleError(QMediaPlayer::Error error);
  // A start asked for while the file was still loading is made again once it
  // has loaded; a file that turns out unplayable is said.
  void mediaStatusChanged(QMediaPlayer::MediaStatus status);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QMediaPlayer* player = nullptr;
  QPushButton* button = nullptr;
  QSlider* slider = nullptr;
  QVideoWidget* videoWidget = nullptr;
  bool loop = false;
  // The back end may tell one failure more than once: the log gets it once.
  QMediaPlayer::Error lastError = QMediaPlayer::NoError;
  // play() was asked for and no pause since: the movie should be running.
  bool wantsToPlay = false;
  // The user has been told why the movie does not play.
  bool failureSaid = false;
  QString path;
  // The back end sometimes stays in its playing state without ever showing a
  // picture, until it is paused and started again: the watchdog does that.
  QTimer* startWatch = nullptr;
  bool sourceOpened = false;
  // Ends the back end told of before the middle of the movie (see EndOfMedia).
  int falseEnds = 0;
  QTimer* exposeWatch = nullptr;
  void OpenSource();
  bool pictureShown = false;
  int restarts = 0;
  // Times the file was opened again after it failed before its first picture.
  int reopens = 0;
  bool reopening = false;
  bool reopenPending = false;
  // A seek asked for while the file was being opened again, made once it has
  // loaded; -1: none.
  int pendingPosition = -1;
  void Reopen();
  bool ReopenAfterStartFailure();
  void SeekTo(int position);
  void WatchStart();
  void StartStalled();
  void SayWhyNotPlaying(const QString& reason);
};
