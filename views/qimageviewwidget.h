#pragma once

#include <QWidget>

// The full-screen image viewer.
class QImageViewWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QImageViewWidget(QWidget* parent = nullptr);
};
