#pragma once

#include <QWidget>

class QTimer;

// "3", "2", "1" in large figures in the middle of the screen, a second each,
// then finished. Gone from the screen before finished is emitted, so it never
// shows in the recording.
class CountdownOverlay : public QWidget
{
    Q_OBJECT

public:
    explicit CountdownOverlay(int seconds = 3, QWidget* parent = nullptr);

    void start();
    void cancel();
    int remaining() const { return m_remaining; }

signals:
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void tick();

    int m_seconds;
    int m_remaining = 0;
    QTimer* m_timer;
};
