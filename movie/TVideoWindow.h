#pragma once
// A document window playing one movie file. Its one command is the shared
// checkable Loop item of the Commands menu.

#include <QString>

#include "app/TWindow.h"

class TVideoPlayer;

class TVideoWindow : public TWindow {
  Q_OBJECT

 public:
  explicit TVideoWindow(QString path);

  TVideoPlayer* player() const { return videoPlayer; }

  void SetupMenuCallBacks() override;
  void on_actionCommandsMenuAboutToShow() override;

 public slots:
  // Hands the Loop item's state to the player, when this window is in front.
  void setLoop();

 private:
  TVideoPlayer* videoPlayer = nullptr;
};
