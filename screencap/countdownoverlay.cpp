/*
 * Shows a frameless, always-on-top tool window that counts down from m_seconds, one figure a
 * second, and emits finished once it has hidden itself. start resets the count, centres the window
 * on the primary screen and starts a one-second timer. Each tick lowers the count and repaints
 * until it reaches zero. cancel stops the timer and hides the window without emitting finished.
 */
#include "screencap/countdownoverlay.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

CountdownOverlay::CountdownOverlay(int seconds, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                          Qt::WindowDoesNotAcceptFocus),
      m_seconds(seconds), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("countdown"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(220, 220);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &CountdownOverlay::tick);
}

void CountdownOverlay::start()
{
    m_remaining = m_seconds;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    show();
    raise();
    m_timer->start();
    update();
}

void CountdownOverlay::cancel()
{
    m_timer->stop();
    m_remaining = 0;
    hide();
}

void CountdownOverlay::tick()
{
    // With the default 3, start shows 3 and the next two ticks show 2 and 1. The third tick brings
    // the count to 0, so the window hides and finished comes three seconds after start.
    if (--m_remaining > 0) {
        update();
        return;
    }
    m_timer->stop();
    hide();
    emit finished();
}

void CountdownOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0x20, 0x3a, 0x5c));
    painter.setPen(QPen(QColor(0x1e, 0x90, 0xff), 6));
    painter.drawEllipse(rect().adjusted(16, 16, -16, -16));
    QFont font = painter.font();
    font.setPixelSize(120);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, QString::number(m_remaining));
}
