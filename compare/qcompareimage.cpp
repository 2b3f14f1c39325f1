#include "compare/qcompareimage.h"

#include <QPixmap>

QCompareImage::QCompareImage(QWidget* parent) : QWidget(parent) {}

void QCompareImage::showCompare(int mode)
{
    Q_UNUSED(mode);
    show();
}

void QCompareImage::updateCamImage(const QPixmap& pixmap, bool sizeChanged)
{
    Q_UNUSED(pixmap);
    Q_UNUSED(sizeChanged);
}
