#pragma once

// Finds the program's notice for a saved file among the top-level windows.

#include "platform/savedfilenotice.h"

#include <QApplication>

// The file the notice shows now; empty while none is up.
inline QString savedNoticeFile()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* notice = qobject_cast<SavedFileNotice*>(window); notice && notice->isVisible())
            return notice->filePath();
    return QString();
}

inline void hideSavedNotices()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<SavedFileNotice*>(window))
            window->hide();
}
