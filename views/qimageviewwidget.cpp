/*
 * The constructor only hands the parent on to QWidget.
 */
#include "views/qimageviewwidget.h"

QImageViewWidget::QImageViewWidget(QWidget* parent) : QWidget(parent) {}
