#pragma once

#include <QByteArray>

// What a window message to the presenter ("ZedaZodid") asks for.
enum class PresenterCommand
{
    None,
    RotateRight,
    Photo,
    // The keyword "ZommOut" enlarges and "ZommIn" shrinks: the senders were
    // built that way, so the names stay crossed.
    ZoomIn,
    ZoomOut,
    Freeze,
    AddCamera,
    RemoveCamera,
};

// The keywords are looked for anywhere in the text, which ends at its first
// NUL; of several, only the first in the order RotateR, Photo, ZommOut, ZommIn,
// FreeZe, AddCamera, RemoveCamera counts.
PresenterCommand presenterCommand(const QByteArray& message);
