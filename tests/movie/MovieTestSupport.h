#pragma once
// What the movie tests read files with: ffprobe for the stream's properties and
// ffmpeg for decoded pixels, both run on the file as any player would.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

namespace movietest {

// Runs the event loop until `done` or the time is up; whether it came true.
inline bool WaitFor(const std::function<bool()>& done, int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// key=value lines ffprobe prints with these arguments before the file name;
// empty when ffprobe cannot read the file.
inline QMap<QString, QString> FfprobeValues(QStringList arguments, const QString& path) {
  QProcess probe;
  arguments << QStringLiteral("-of") << QStringLiteral("default=noprint_wrappers=1") << path;
  probe.start(QStringLiteral("ffprobe"), arguments);
  QMap<QString, QString> values;
  if (!probe.waitForFinished(60000) || probe.exitCode() != 0) return values;
  for (const QString& line : QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
    const int at = line.indexOf('=');
    if (at > 0) values.insert(line.left(at), line.mid(at + 1).trimmed());
  }
  return values;
}

// ffprobe about the first video stream and the container.
inline QMap<QString, QString> Probe(const QString& path) {
  return FfprobeValues({"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                        "stream=codec_name,width,height,pix_fmt,r_frame_rate,nb_read_frames:format=format_name"},
                       path);
}

// ffprobe about the first audio stream: codec_name, sample_rate, channels, duration.
inline QMap<QString, QString> ProbeAudio(const QString& path) {
  return FfprobeValues(
      {"-v", "error", "-select_streams", "a:0", "-show_entries", "stream=codec_name,sample_rate,channels,duration"},
      path);
}

// Every frame decoded to packed RGB24, one after the other.
inline QByteArray DecodeRGB(const QString& path) {
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) return QByteArray();
  return ffmpeg.readAllStandardOutput();
}

inline QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline const QByteArray& EndCode() {
  static const QByteArray code("\x00\x00\x01\xb7", 4);
  return code;
}

// A 32-bit picture whose colours change with the frame number.
inline QImage SyntheticFrame(int width, int height, int frame) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
    for (int x = 0; x < width; ++x)
      row[x] = qRgb((x + frame * 3) & 255, (y + frame * 2) & 255, ((x ^ y) + frame) & 255);
  }
  return image;
}

}  // namespace movietest
