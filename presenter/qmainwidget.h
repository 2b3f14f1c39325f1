#pragma once

#include <QWidget>

// The full-screen live presenter.
class QMainWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QMainWidget(QWidget* parent = nullptr);
    ~QMainWidget() override;

    // The floating snapshot window the presenter owns; null while there is none.
    QWidget* snapshotWindow() const;
};

// The one presenter; set in its constructor, cleared in its destructor.
extern QMainWidget* g_pMainWidget;
