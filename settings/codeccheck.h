#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The program's own codec and recognition parts, as "重装解码器" checks them:
// the media library (recording, video files, some picture formats), the text
// recognition engine and its Chinese data. Each probe is replaceable for tests.
struct CodecProbes
{
    // Why the media library cannot be loaded; empty when it is.
    std::function<QString()> mediaLoadError;
    // The recognition engine's path; empty when there is none.
    std::function<QString()> recognitionEngine;
    // The languages the engine has data for.
    std::function<QStringList(const QString& engine)> recognitionLanguages;
};

// The probes of this system.
CodecProbes systemCodecProbes();

// One line per missing part, naming the Debian package that brings it; empty
// when everything is there.
QStringList codecProblems(const CodecProbes& probes);

// What the user is told: the problems, or that nothing needs reinstalling.
QString codecCheckReport(const QStringList& problems);
