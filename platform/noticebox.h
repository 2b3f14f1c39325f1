#pragma once

#include <QCoreApplication>
#include <QString>

class QWidget;

// The usual title of a notice, "提示", in the interface language.
inline QString noticeTitle()
{
    return QCoreApplication::translate("Notice", "提示");
}

// A modal message box with one OK button, titled "提示" unless told otherwise.
void showNotice(const QString& text, const QString& title = noticeTitle(),
                QWidget* parent = nullptr);
