#pragma once
// The update server's version text: the major, minor and incremental number of
// the newest release, each the number a line begins with. Blank lines and
// leading blanks are passed over; whatever follows a number on its line is not
// read ("5 (beta)" is 5). Pure: the reader of outside input behind the update
// check, fuzzed on its own.

#include <QByteArray>

// The newest version as far as the text gives it, compared with the running one
// as it is read: a major number other than the running one ends the reading, a
// minor number other than the running one ends it too. A missing line ends the
// reading where it stands; a line that begins with no number gives 0.
// Numbers not read stay 0. True when the text names a newer minor or
// incremental release of the running major version.
bool ReadVersionText(const QByteArray& text, const int running[3], int newest[3]);
