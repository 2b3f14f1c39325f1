#pragma once

#include <QString>

// The decoder installer is a separate program beside our own executable.
QString decoderInstallerPath();

// Starts the installer as a process of its own (never through a shell) and
// does not wait for it. Returns an empty text when it started, otherwise what
// the user must be told.
QString startDecoderInstaller(const QString& path = decoderInstallerPath());
