#include "capture/qvideowidget.h"

QVideoWidget::QVideoWidget(QWidget* parent) : QWidget(parent) {}
