#pragma once

#include <QWidget>
#include <memory>

class SnapContext;

namespace Ui {
class QSnapWidget;
}

// The small floating live window: the camera library paints the live picture
// into it, and a press on it takes a photo and drags the new file out, so it
// can be dropped into another application.
class QSnapWidget : public QWidget
{
    Q_OBJECT

public:
    // Works with the presenter.
    explicit QSnapWidget(QWidget* parent = nullptr);
    QSnapWidget(QWidget* parent, std::unique_ptr<SnapContext> context);
    ~QSnapWidget() override;

    // How long a press waits for the photo's file before it gives up.
    static constexpr int FileWaitMs = 3000;

signals:
    // Every press on the window; it takes the photo at once.
    void snapSignal();

public slots:
    void mouseClick();
    void onHide();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void tellNoPicture(const QString& path);

    std::unique_ptr<Ui::QSnapWidget> ui;
    std::unique_ptr<SnapContext> m_context;
};
