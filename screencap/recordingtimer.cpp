/*
 * Builds the small always-on-top recording bar: a red dot, the elapsed time, and pause and stop
 * buttons whose clicks are passed on as the bar's own signals. setPaused turns the dot yellow and
 * the pause button into resume. The remembered paused state lets a language change retranslate the
 * right label.
 */
#include "screencap/recordingtimer.h"

#include "screencap/regiongeometry.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

RecordingTimer::RecordingTimer(QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                          Qt::WindowDoesNotAcceptFocus),
      m_dot(new QLabel(this)), m_time(new QLabel(this)), m_pause(new QPushButton(tr("暂停"), this)),
      m_stop(new QPushButton(tr("停止"), this))
{
    setObjectName(QStringLiteral("recordingTimer"));
    setWindowTitle(QStringLiteral("ScreenCap"));
    // Together with WindowDoesNotAcceptFocus, this means showing the bar does not take focus from
    // the active window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setStyleSheet(QStringLiteral("#recordingTimer { background: #203a5c; }"
                                 "QLabel { color: white; font-size: 16px; }"));
    setAutoFillBackground(true);
    m_dot->setObjectName(QStringLiteral("recordingDot"));
    m_dot->setText(QStringLiteral("●"));
    m_dot->setStyleSheet(QStringLiteral("color: #ff3b30;"));
    m_time->setObjectName(QStringLiteral("timerElapsed"));
    // Starts at zero, which elapsedText shows as "00:00".
    m_time->setText(elapsedText(0));
    m_time->setMinimumWidth(64);
    m_pause->setObjectName(QStringLiteral("timerPause"));
    m_stop->setObjectName(QStringLiteral("timerStop"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(m_dot);
    layout->addWidget(m_time);
    layout->addWidget(m_pause);
    layout->addWidget(m_stop);
    connect(m_pause, &QPushButton::clicked, this, &RecordingTimer::pauseClicked);
    connect(m_stop, &QPushButton::clicked, this, &RecordingTimer::stopClicked);
    adjustSize();
}

void RecordingTimer::setElapsed(qint64 milliseconds)
{
    m_time->setText(elapsedText(milliseconds));
}

void RecordingTimer::setPaused(bool paused)
{
    m_paused = paused;
    m_pause->setText(paused ? tr("继续") : tr("暂停"));
    m_dot->setStyleSheet(paused ? QStringLiteral("color: #f0c040;")
                                : QStringLiteral("color: #ff3b30;"));
}

void RecordingTimer::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        m_pause->setText(m_paused ? tr("继续") : tr("暂停"));
        m_stop->setText(tr("停止"));
        // Translated texts can differ in length, so the bar is resized to fit them.
        adjustSize();
    }
    QWidget::changeEvent(event);
}
