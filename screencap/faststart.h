#pragma once

#include <QString>

// Rewrites a fragmented MP4 (a finished recording, or one cut short by a
// crash) as an ordinary MP4 with its index first, so players and web pages
// can start it before it is read whole. The new file is written beside the
// old one and takes its name only once complete; on any failure the old file
// stays as it was. Empty on success, else the reason.
QString rewriteAsFastStart(const QString& path);
