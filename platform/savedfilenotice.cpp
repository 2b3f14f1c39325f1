/*
 * Logs each saved file and shows it in one shared notice widget, unless a ScreenCap window
 * answers. showFile sizes the widget to its two text lines, puts it at the top left and starts a
 * single-shot timer that hides it; hovering stops the timer, leaving restarts it, and a click
 * hides the notice and emits folderRequested, wired to shellOpen on the file's folder.
 */
#include "platform/savedfilenotice.h"

#include "platform/desktoprects.h"
#include "platform/diagnosticlog.h"
#include "platform/shellopen.h"
#include "platform/windowmessageclient.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>

namespace {

const QColor NoticeRed(200, 28, 32);
const char* const Hint = QT_TRANSLATE_NOOP("SavedFileNotice", "点击打开文件夹");
constexpr int Padding = 12;
constexpr int LineGap = 4;

} // namespace

QString savedFileHeadline(const QString& path)
{
    const QFileInfo file(path);
    // Lower-cased so that PDF or Mp4 match; any other or no extension counts as a photo.
    const QString suffix = file.suffix().toLower();
    QString what = QCoreApplication::translate("SavedFileNotice", "照片");
    if (suffix == QLatin1String("pdf"))
        what = QStringLiteral("PDF");
    else if (suffix == QLatin1String("wmv") || suffix == QLatin1String("asf") ||
             suffix == QLatin1String("mp4"))
        what = QCoreApplication::translate("SavedFileNotice", "录像");
    return what + QCoreApplication::translate("SavedFileNotice", "已保存：") + file.fileName();
}

SavedFileNotice::SavedFileNotice(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SavedFileNotice"));
    setWindowTitle(tr("文件已保存"));
    // A tool tip's window: above the full-screen windows, past any window
    // manager, and never the active window.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // Single-shot: one timeout hides the notice, and showFile or leaveEvent must start it again.
    m_timer.setSingleShot(true);
    m_timer.setInterval(ShownMs);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
}

QFont SavedFileNotice::headlineFont() const
{
    QFont font(QStringLiteral("黑体"), 20);
    font.setWeight(QFont::Normal);
    return font;
}

QFont SavedFileNotice::hintFont() const
{
    return QFont(QStringLiteral("黑体"), 11);
}

void SavedFileNotice::showFile(const QString& path)
{
    m_path = path;
    m_headline = savedFileHeadline(path);
    const QFontMetrics headline(headlineFont());
    const QFontMetrics hint(hintFont());
    // Wide enough for the longer of the two lines plus padding on both sides: a 300-pixel headline
    // and a 120-pixel hint give 324.
    const int width =
        std::max(headline.horizontalAdvance(m_headline), hint.horizontalAdvance(tr(Hint))) +
        2 * Padding;
    const int height = headline.height() + LineGap + hint.height() + 2 * Padding;
    QRect available;
    GetDesktopRects(&available);
    // Placed Margin pixels in from the top-left of the rectangle GetDesktopRects fills.
    setGeometry(available.left() + Margin, available.top() + Margin, width, height);
    update();
    show();
    raise();
    m_timer.start();
}

void SavedFileNotice::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(255, 255, 255));
    painter.setPen(QPen(NoticeRed, 2));
    // Inset by one pixel so the two-pixel pen, centred on the outline, stays inside the widget.
    painter.drawRect(rect().adjusted(1, 1, -1, -1));
    const QFontMetrics headline(headlineFont());
    painter.setFont(headlineFont());
    // The baseline sits one ascent below the padding, so the glyph tops start at Padding; the
    // hint's baseline follows the headline's full height and LineGap.
    painter.drawText(Padding, Padding + headline.ascent(), m_headline);
    painter.setFont(hintFont());
    painter.setPen(QColor(90, 90, 90));
    painter.drawText(Padding,
                     Padding + headline.height() + LineGap + QFontMetrics(hintFont()).ascent(),
                     tr(Hint));
}

void SavedFileNotice::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    hide();
    m_timer.stop();
    emit folderRequested(QFileInfo(m_path).absolutePath());
}

void SavedFileNotice::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // The teacher is reaching for it: it stays until the mouse leaves.
    m_timer.stop();
}

void SavedFileNotice::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // Only a visible notice restarts its countdown, so a leave while hidden starts nothing.
    if (isVisible())
        m_timer.start();
}

void showSavedFileNotice(const QString& path)
{
    WriteLog("已保存: %s", path.toLocal8Bit().constData());
    if (windowExists(QStringLiteral("ScreenCap"), 200))
        return;
    static QPointer<SavedFileNotice> notice;
    // A QPointer, so a notice destroyed elsewhere is replaced by a new one rather than used.
    if (!notice) {
        notice = new SavedFileNotice();
        QObject::connect(notice, &SavedFileNotice::folderRequested,
                         [](const QString& folder) { shellOpen(folder); });
        // Made on first use without a parent: it goes with the application.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { delete notice.data(); });
    }
    notice->showFile(path);
}
