#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class QMultiCapDialog;
}

// The timed continuous capture dialog "连拍": every interval it takes a picture
// through the capture window until the number asked for is reached or the
// user stops it. The start button's caption is the run state.
class QMultiCapDialog : public QDialog
{
    Q_OBJECT

public:
    explicit QMultiCapDialog(QWidget* parent = nullptr);
    ~QMultiCapDialog() override;

    bool isRunning() const;
    int interval() const { return m_nInterval; }
    int pictureLimit() const { return m_nLimit; }
    int picturesTaken() const { return m_nTaken; }

public slots:
    void onTimerCap();
    void onSmartCap();
    void onTimeChanged();
    void onPagesChanged();
    void onStartCap();

protected:
    // Shows the texts again in the language just chosen.
    void changeEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Escape closes a dialog too; it is refused the same way while running.
    void reject() override;

private:
    void stopRun();
    // True when the dialog may hide; tells the user why not otherwise.
    bool mayClose();

    std::unique_ptr<Ui::QMultiCapDialog> ui;
    int m_nTimerId = 0;
    int m_nTaken = 0;
    int m_nLimit = 999;
    int m_nInterval = 3;
};
