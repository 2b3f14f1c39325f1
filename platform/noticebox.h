#pragma once

#include <QString>

class QWidget;

// A modal message box with one OK button, titled "提示" unless told otherwise.
void showNotice(const QString& text, const QString& title = QStringLiteral("提示"),
                QWidget* parent = nullptr);
