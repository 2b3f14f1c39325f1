#pragma once

#include "cameralib/session/previewsurface.h"

#include <QWidget>

// The library's live preview: a child that covers the widget it was given,
// lies below that widget's own children and lets every mouse event through
// to it. It paints the picture the capture thread has already scaled to its
// size, so a paint never scales a full camera frame.
class CameraPreviewWidget : public QWidget, public PreviewSurface
{
    Q_OBJECT
public:
    CameraPreviewWidget(CameraSessionPrivate* session, QWidget* target);
    ~CameraPreviewWidget() override;

    void schedulePaint() override { update(); }
    void setShown(bool shown) override { setVisible(shown); }
    QWidget* widget() override { return this; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void reportGeometry();

    CameraSessionPrivate* const m_session;
};
