#pragma once

#include <QString>

// Extension of a recording for the entry of the format box: "wmv", "asf" or
// "mp4"; the first for anything else.
QString recordingExtension(int formatIndex);

// What the user is told when a file could not be made: what failed, the file
// or folder, and why.
QString captureFailureText(const QString& what, const QString& path, const QString& reason);
