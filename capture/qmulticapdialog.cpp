/*
 * Runs timed continuous capture. The start button starts a Qt timer, and that timer's id is the
 * run state. Each tick asks the global capture window for one picture and counts it. A run ends
 * when the count reaches the limit, when a picture fails, or when the user presses the button
 * again. The two line edits set the interval and the limit, and each falls back to a default on
 * input that positiveCount rejects. Closing is refused while a run is on.
 */
#include "capture/qmulticapdialog.h"

#include "ui_qmulticapdialog.h"

#include "capture/qvideowidget.h"
#include "capture/timedcaptureinput.h"
#include "platform/diagnosticlog.h"
#include "platform/noticebox.h"

#include <QCloseEvent>
#include <QTimerEvent>

namespace {

// The start button's two captions; a run is on while its timer is.
const char* const kStart = QT_TRANSLATE_NOOP("QMultiCapDialog", "启动");
const char* const kStop = QT_TRANSLATE_NOOP("QMultiCapDialog", "停止");

} // namespace

QMultiCapDialog::QMultiCapDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::QMultiCapDialog>())
{
    ui->setupUi(this);
    ui->lineEditTime->setText(QString::number(m_nInterval));
    ui->lineEditPages->setText(QString::number(m_nLimit));
    connect(ui->lineEditTime, &QLineEdit::textChanged, this, &QMultiCapDialog::onTimeChanged);
    connect(ui->lineEditPages, &QLineEdit::textChanged, this, &QMultiCapDialog::onPagesChanged);
    connect(ui->pushButtonStart, &QPushButton::clicked, this, &QMultiCapDialog::onStartCap);
}

QMultiCapDialog::~QMultiCapDialog() = default;

bool QMultiCapDialog::isRunning() const
{
    return m_nTimerId != 0;
}

void QMultiCapDialog::onTimerCap()
{
    ui->groupBoxTimerSetting->setEnabled(true);
}

void QMultiCapDialog::onSmartCap()
{
    ui->groupBoxTimerSetting->setEnabled(false);
}

void QMultiCapDialog::onTimeChanged()
{
    if (const std::optional<int> seconds = positiveCount(ui->lineEditTime->text()))
        m_nInterval = *seconds;
    else
        ui->lineEditTime->setText(QStringLiteral("1")); // comes back here with 1
}

void QMultiCapDialog::onPagesChanged()
{
    if (const std::optional<int> limit = positiveCount(ui->lineEditPages->text())) {
        m_nLimit = *limit;
    } else {
        // Unlike the time field, this one also sets the limit directly, before setText re-enters
        // this slot with the same value.
        m_nLimit = 9999;
        ui->lineEditPages->setText(QStringLiteral("9999"));
    }
}

void QMultiCapDialog::onStartCap()
{
    if (!isRunning()) {
        ui->pushButtonStart->setText(tr(kStop));
        m_nTaken = 0;
        ui->labelCapCount->setText(tr("开始拍照"));
        // The interval is read only here, so a run keeps the period it started with; the settings
        // box is disabled meanwhile so it cannot be edited.
        m_nTimerId = startTimer(timedIntervalMs(m_nInterval));
        ui->groupBoxTimerSetting->setEnabled(false);
    } else {
        stopRun();
    }
}

void QMultiCapDialog::stopRun()
{
    ui->pushButtonStart->setText(tr(kStart));
    if (m_nTimerId)
        killTimer(m_nTimerId);
    m_nTimerId = 0;
    ui->groupBoxTimerSetting->setEnabled(true);
}

void QMultiCapDialog::timerEvent(QTimerEvent* event)
{
    // Timer events from any other timer, or arriving when no run is on, go to the base class.
    if (event->timerId() != m_nTimerId || m_nTimerId == 0) {
        QDialog::timerEvent(event);
        return;
    }
    if (m_nTaken < m_nLimit) {
        const QString error =
            g_pVideoWidget ? g_pVideoWidget->capturePicture() : tr("高拍仪窗口不存在。");
        if (!error.isEmpty()) {
            // The next picture would fail the same way: the run ends here, with
            // the count of the pictures that were made.
            stopRun();
            WriteLog("%s", error.toLocal8Bit().constData());
            showNotice(tr("连拍已停止。\n") + error, tr("提示"), this);
            return;
        }
    }
    // Example with a limit of 3: ticks one and two each capture and show 1 and 2. Tick three
    // captures, makes the count 3, stops the run and shows the closing message.
    ++m_nTaken;
    if (m_nTaken < m_nLimit) {
        ui->labelCapCount->setText(tr("已拍照 %1 张").arg(m_nTaken));
    } else {
        stopRun();
        ui->labelCapCount->setText(tr("已拍照 %1 张, 拍照结束").arg(m_nTaken));
    }
}

bool QMultiCapDialog::mayClose()
{
    if (!isRunning())
        return true;
    showNotice(tr("请先停止连拍!"));
    return false;
}

void QMultiCapDialog::closeEvent(QCloseEvent* event)
{
    if (mayClose())
        event->accept();
    else
        event->ignore();
}

void QMultiCapDialog::reject()
{
    if (mayClose())
        QDialog::reject();
}

void QMultiCapDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // The caption follows the run state rather than the form's own text.
        ui->pushButtonStart->setText(isRunning() ? tr(kStop) : tr(kStart));
    }
    QDialog::changeEvent(event);
}
