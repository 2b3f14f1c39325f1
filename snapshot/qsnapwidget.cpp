#include "snapshot/qsnapwidget.h"

#include "ui_qsnapwidget.h"

#include "platform/diagnosticlog.h"
#include "platform/noticebox.h"
#include "snapshot/snapcontext.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QThread>
#include <QUrl>

namespace {

// The library writes a photo before its call returns; the wait only covers a
// file system that shows the new file late. The window keeps painting meanwhile,
// but takes no input, so no second press starts while one is under way.
bool waitForFile(const QString& path, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!QFileInfo::exists(path)) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

} // namespace

QSnapWidget::QSnapWidget(QWidget* parent) : QSnapWidget(parent, std::make_unique<SnapContext>()) {}

QSnapWidget::QSnapWidget(QWidget* parent, std::unique_ptr<SnapContext> context)
    : QWidget(parent), ui(std::make_unique<Ui::QSnapWidget>()), m_context(std::move(context))
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QSnapWidget"));
    ui->setupUi(this);
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setCursor(Qt::OpenHandCursor);
    connect(this, &QSnapWidget::snapSignal, this, &QSnapWidget::mouseClick);
    connect(ui->pushButtonHide, &QPushButton::clicked, this, &QSnapWidget::onHide);
}

QSnapWidget::~QSnapWidget() = default;

void QSnapWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_context->showPreviewIn(this);
}

void QSnapWidget::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    emit snapSignal();
}

void QSnapWidget::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    setCursor(Qt::OpenHandCursor);
}

void QSnapWidget::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    setCursor(Qt::OpenHandCursor);
}

void QSnapWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The first press of the double-click took the photo; the second takes none.
    event->accept();
}

void QSnapWidget::onHide()
{
    hide();
}

void QSnapWidget::mouseClick()
{
    setCursor(Qt::ClosedHandCursor);
    if (!m_context->canTakePhoto()) {
        tellNoPicture(QString());
        return;
    }
    // An empty path means the presenter has already told the user why.
    const QString path = m_context->takePhoto();
    if (path.isEmpty()) {
        setCursor(Qt::OpenHandCursor);
        return;
    }
    if (!waitForFile(path, FileWaitMs)) {
        tellNoPicture(path);
        return;
    }

    // A file URL, which file managers, office programs and browsers all take.
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())});
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    // The drop or cancel took the release; the hand opens again here.
    setCursor(Qt::OpenHandCursor);
}

void QSnapWidget::tellNoPicture(const QString& path)
{
    setCursor(Qt::OpenHandCursor);
    WriteLog("QSnapWidget: no picture to drag (%s)", path.toLocal8Bit().constData());
    const QString text = path.isEmpty() ? tr("未能拍摄图片。") : tr("未能拍摄图片：\n%1").arg(path);
    showNotice(text, tr("提示"), this);
}
