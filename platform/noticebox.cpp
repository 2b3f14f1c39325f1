/*
 * Runs a blocking QMessageBox without an icon until the user presses OK.
 */
#include "platform/noticebox.h"

#include <QMessageBox>

void showNotice(const QString& text, const QString& title, QWidget* parent)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    box.exec();
}
