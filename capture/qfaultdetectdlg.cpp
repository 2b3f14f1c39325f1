#include "capture/qfaultdetectdlg.h"

#include "ui_qfaultdetectdlg.h"

QFaultDetectDlg::QFaultDetectDlg(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::QFaultDetectDlg>())
{
    ui->setupUi(this);
}

QFaultDetectDlg::~QFaultDetectDlg() = default;

void QFaultDetectDlg::setText(const QString& text)
{
    // Recognised text is plain: markup characters in it are shown as they are.
    ui->textEdit->setPlainText(text);
}

void QFaultDetectDlg::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
    }
    QDialog::changeEvent(event);
}
