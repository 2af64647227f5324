#pragma once
// The 3D views of a volume or an image stack: the volume rendering window and
// the iso-surface window. Both live in the volume display library above this
// one, which installs their makers at start-up; until then the views are
// unavailable (the section image's menu shows their entries disabled).
//
// A maker receives either a volume or a stack (the other is null). The volume
// or stack belongs to its image window and may be deleted while the view
// stays open: a view keeps its own copy of what it shows.

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>

class QMenu;
class TImage3D;
class TImageStack;

// Builds the volume rendering window (no parent) and returns it, not shown;
// null when it could not be made.
using TVolumeRenderingMaker = std::function<QWidget*(TImage3D* volume, TImageStack* stack)>;
// Builds the iso-surface window (no parent), shows it, generates its surface
// and returns it; null when it could not be made.
using TIsoSurfaceWindowMaker = std::function<QWidget*(TImage3D* volume, TImageStack* stack)>;

// An empty function removes the maker.
void SetVolumeRenderingMaker(TVolumeRenderingMaker maker);
const TVolumeRenderingMaker& GetVolumeRenderingMaker();
void SetIsoSurfaceWindowMaker(TIsoSurfaceWindowMaker maker);
const TIsoSurfaceWindowMaker& GetIsoSurfaceWindowMaker();

// Surface Plot: shows a picture's grey levels (one per image pixel of an image
// of the given size) as a 3D height map titled so; returns the window, shown,
// or null after a message. Installed with volume rendering.
using TSurfacePlotMaker = std::function<QWidget*(const QImage& heights, QSize pixels, const QString& title)>;
void SetSurfacePlotMaker(TSurfacePlotMaker maker);
const TSurfacePlotMaker& GetSurfacePlotMaker();

// Why a view is unavailable, for tips and messages.
inline constexpr const char* kNoVolumeViewsText = "Needs the volume and iso-surface windows, which this version does not have yet.";

// Adds the two view entries to a section's context menu, their data the given
// choices; an entry whose window is not installed is disabled with a tip.
void AddVolumeViewEntries(QMenu* menu, int renderChoice, int surfaceChoice);

// The volume rendering window on the volume or stack, not shown; null (after
// a message) when no maker is installed or the source is null.
QWidget* volumeRenderImage(TImage3D* volume);
QWidget* volumeRenderImage(TImageStack* stack);
// The iso-surface window on the volume or stack, shown, with its surface made;
// null (after a message) when no maker is installed or the source is null.
QWidget* surfaceRenderImage(TImage3D* volume);
QWidget* surfaceRenderImage(TImageStack* stack);
