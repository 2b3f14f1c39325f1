#pragma once

#include <QWidget>

// The document capture window.
class QVideoWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QVideoWidget(QWidget* parent = nullptr);
};
