#pragma once
// What the program takes from the movie library: the recorder and the
// "Create Movie" dialog behind the recording windows' seam, and Play Movie.

#include <QString>

class TVideoWindow;

// Installs the recorder maker and the movie dialog runner; once, at start-up.
void InstallMovieLibrary();
bool IsMovieLibraryInstalled();

// "Open Movie" in the folder of "moviefile/opendirectory", then a playback
// window for the chosen file, shown and playing. Null when cancelled.
TVideoWindow* PlayMovieWithDialog();
// A shown, playing window for the file; failures are shown, null then.
TVideoWindow* PlayMovieFile(const QString& path);
