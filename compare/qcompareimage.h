#pragma once

#include <QWidget>

class QPixmap;

// The comparison window.
class QCompareImage : public QWidget
{
    Q_OBJECT

public:
    explicit QCompareImage(QWidget* parent = nullptr);

    // mode 0: normal comparison, 1: live comparison.
    void showCompare(int mode);
    // Receives every presenter frame, visible or not.
    void updateCamImage(const QPixmap& pixmap, bool sizeChanged);
};
