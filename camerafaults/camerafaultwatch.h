#pragma once

#include "cameralib/camerafault.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class CameraFaultNotice;
class QWidget;

// Watches the camera a window shows: what stands in the way of its picture
// is said in a notice over the window (with the remedy) and in the log, once
// per change; a camera held by another program is opened again every RetryMs
// until it is free. A stream without frames is started again by the camera
// library itself; an unplugged camera says nothing here (the window's
// hot-plug handling resumes it).
class CameraFaultWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int PollMs = 500;
    static constexpr int RetryMs = 3000;
    // A camera that streams below its best is said for this long.
    static constexpr int BandwidthShownMs = 12000;

    using Reopen = std::function<bool()>;

    // who names the window's camera in the log ("主头", "副头", ...).
    CameraFaultWatch(QWidget* window, const QString& who);
    ~CameraFaultWatch() override;

    // Watches camera index from now on (after the window opened it); reopen,
    // when given, opens it again for the busy retry. Looks at once.
    void watch(int index, Reopen reopen = {});
    void stopWatching();
    int index() const { return m_index; }

    // The fault in force as last seen, and the notice's text (empty when
    // none is shown).
    CameraFaultReport fault() const { return m_report; }
    QString shownText() const;

    // The notice's text for a fault; empty for None.
    static QString noticeText(const CameraFaultReport& report);
    // Looks now (also run every PollMs).
    void check();

private:
    void showNotice(const QString& text);
    void hideNotice();

    QPointer<QWidget> m_window;
    const QString m_who;
    int m_index = -1;
    Reopen m_reopen;
    CameraFaultReport m_report;
    QTimer m_poll;
    QElapsedTimer m_sinceRetry;
    QElapsedTimer m_sinceShown;
    QPointer<CameraFaultNotice> m_notice;
};
