/*
 * Polls the camera library for one camera's fault and keeps a notice over the window in step with
 * it. watch() sets the index and reopen callback, starts the timer and checks at once. check()
 * compares each report with the last and only logs, shows or hides on a change. stopWatching()
 * stops the timer and forgets the report and callback.
 */
#include "camerafaults/camerafaultwatch.h"

#include "camerafaults/camerafaultnotice.h"

#include "cameralib/cameralib.h"
#include "platform/diagnosticlog.h"

#include <QWidget>

CameraFaultWatch::CameraFaultWatch(QWidget* window, const QString& who)
    : QObject(window), m_window(window), m_who(who)
{
    m_poll.setInterval(PollMs);
    connect(&m_poll, &QTimer::timeout, this, &CameraFaultWatch::check);
}

CameraFaultWatch::~CameraFaultWatch()
{
    // The notice is parented to the window, not to the watch, so it is deleted here explicitly.
    delete m_notice.data();
}

void CameraFaultWatch::watch(int index, Reopen reopen)
{
    m_index = index;
    m_reopen = std::move(reopen);
    m_sinceRetry.start();
    m_poll.start();
    check();
}

void CameraFaultWatch::stopWatching()
{
    m_poll.stop();
    m_index = -1;
    m_reopen = {};
    // With the report forgotten, the first check after a later watch() treats any fault it finds
    // as new and shows it.
    m_report = {};
    hideNotice();
}

QString CameraFaultWatch::shownText() const
{
    return m_notice && m_notice->isVisible() ? m_notice->text() : QString();
}

QString CameraFaultWatch::noticeText(const CameraFaultReport& report)
{
    switch (report.fault) {
    case CameraFault::None:
        break;
    case CameraFault::Denied: {
        QString user = qEnvironmentVariable("USER");
        if (user.isEmpty())
            user = tr("用户名");
        return tr("没有使用摄像头的权限。请把当前用户加入 video 组"
                  "（命令：sudo usermod -aG video %1），然后注销并重新登录。")
            .arg(user);
    }
    case CameraFault::Busy:
        if (report.holder.isEmpty())
            return tr(
                "摄像头正被其他程序占用。请关闭正在使用摄像头的程序，摄像头空出后会自动打开。");
        return tr("摄像头正被其他程序占用：%1。请关闭该程序，摄像头空出后会自动打开。")
            .arg(report.holder);
    case CameraFault::Bandwidth:
        if (report.reducedTo.isEmpty())
            return tr("USB 带宽不足，摄像头无法送出画面。请把摄像头直接接到电脑的 USB 3.0 接口，"
                      "不要经过集线器。");
        return tr("USB 带宽不足，摄像头只能以 %1×%2 工作，画质低于最佳。请把摄像头直接接到电脑的 "
                  "USB 3.0 接口，不要经过集线器。")
            .arg(report.reducedTo.width())
            .arg(report.reducedTo.height());
    case CameraFault::NoFrame:
        return tr("摄像头 %1 秒内没有送来画面，正在重新启动。若一直如此，请拔下摄像头再插上，"
                  "或换一个 USB 接口。")
            .arg(NoFrameTimeoutMs / 1000);
    }
    return QString();
}

void CameraFaultWatch::check()
{
    if (m_index < 0)
        return;
    if (m_notice && m_notice->isVisible())
        m_notice->place();
    CameraFaultReport report = fnGetCameraFault(m_index);
    // A busy camera is reopened at most once per RetryMs, counted from watch() or the last retry.
    // The fault is read again at once, so a successful reopen clears the notice in this same
    // check.
    if (report.fault == CameraFault::Busy && m_reopen && m_sinceRetry.elapsed() >= RetryMs) {
        m_sinceRetry.start();
        WriteLog("%s(摄像头%d)被占用, 再次尝试打开", m_who.toLocal8Bit().constData(), m_index);
        m_reopen();
        report = fnGetCameraFault(m_index);
    }
    if (report == m_report) {
        // An unchanged bandwidth fault hides its notice after BandwidthShownMs. Because m_report
        // still holds it, the notice is not shown again until the report changes.
        if (report.fault == CameraFault::Bandwidth && m_sinceShown.isValid() &&
            m_sinceShown.elapsed() >= BandwidthShownMs)
            hideNotice();
        return;
    }
    const CameraFaultReport before = m_report;
    m_report = report;
    if (report.fault == CameraFault::None) {
        if (before.fault != CameraFault::None)
            WriteLog("%s(摄像头%d)恢复正常", m_who.toLocal8Bit().constData(), m_index);
        hideNotice();
        return;
    }
    const QString text = noticeText(report);
    WriteLog("%s(摄像头%d)故障: %s", m_who.toLocal8Bit().constData(), m_index,
             text.toLocal8Bit().constData());
    showNotice(text);
}

void CameraFaultWatch::showNotice(const QString& text)
{
    if (!m_window)
        return;
    if (!m_notice)
        m_notice = new CameraFaultNotice(m_window);
    m_notice->showText(text);
    m_sinceShown.start();
}

void CameraFaultWatch::hideNotice()
{
    if (m_notice)
        m_notice->hide();
    // An invalid timer makes the bandwidth timeout in check() wait for the next showNotice().
    m_sinceShown.invalidate();
}
