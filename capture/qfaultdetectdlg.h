#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class QFaultDetectDlg;
}

// Shows the text that recognition found, titled "OCR识别结果"; the user may
// select and copy it.
class QFaultDetectDlg : public QDialog
{
    Q_OBJECT

public:
    explicit QFaultDetectDlg(QWidget* parent = nullptr);
    ~QFaultDetectDlg() override;

    void setText(const QString& text);

protected:
    // Shows the texts again in the language just chosen.
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui::QFaultDetectDlg> ui;
};
