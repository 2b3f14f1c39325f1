#include "presenter/qmainwidget.h"

QMainWidget* g_pMainWidget = nullptr;

QMainWidget::QMainWidget(QWidget* parent) : QWidget(parent)
{
    g_pMainWidget = this;
}

QMainWidget::~QMainWidget()
{
    if (g_pMainWidget == this)
        g_pMainWidget = nullptr;
}

QWidget* QMainWidget::snapshotWindow() const
{
    return nullptr;
}
