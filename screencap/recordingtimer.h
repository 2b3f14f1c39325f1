#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// What the control window folds into while recording: a small bar that
// stays on top with the elapsed time, pause/resume and stop. The recorder
// keeps the screen beneath it out of the picture.
class RecordingTimer : public QWidget
{
    Q_OBJECT

public:
    explicit RecordingTimer(QWidget* parent = nullptr);

    void setElapsed(qint64 milliseconds);
    void setPaused(bool paused);

signals:
    void pauseClicked();
    void stopClicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    bool m_paused = false;
    QLabel* m_dot;
    QLabel* m_time;
    QPushButton* m_pause;
    QPushButton* m_stop;
};
