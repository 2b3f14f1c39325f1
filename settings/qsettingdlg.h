#pragma once

#include <QDialog>
#include <memory>

class SettingsContext;

class QPlainTextEdit;
class QTimer;

namespace Ui {
class QSettingDlg;
}

// The settings dialog "参数设置". It keeps no settings of its own: the folders,
// the picture format and the language live in the launcher, the background
// colour and the cameras in the presenter, and every change reaches them at
// once through its SettingsContext, so closing the dialog needs no accept
// step. Each opening builds the dialog afresh. It also holds the two-page
// fault guide and starts the decoder installer.
class QSettingDlg : public QDialog
{
    Q_OBJECT

public:
    // Without launcher or presenter: see SettingsContext.
    explicit QSettingDlg(QWidget* parent = nullptr);
    QSettingDlg(std::unique_ptr<SettingsContext> context, QWidget* parent = nullptr);
    ~QSettingDlg() override;

public slots:
    void OnBrowser();
    void OnBrowser2();
    void OnOpenFolder();
    void onFFTChange();
    void onFaultDetect();
    void onNext();
    void onInstall();
    void onBKClr();
    // The combo's current index decides, not the argument.
    void onLanguage(int);
    // Mirror and black-and-white act in the camera library on the main head,
    // so the live picture, the previews and every capture follow them.
    void onMirror(bool on);
    void onBlackWhite(bool on);
    // The combo's current item decides: "自动" or a camera by its key.
    void onDevice(int);

protected:
    // Shows the texts again in the language just chosen.
    void changeEvent(QEvent* event) override;

private:
    void fillDeviceBox();
    void fillLanguageBox(int language);
    // The texts the language switch sets (beyond the form's own).
    void setLanguageTexts();
    void showHardwarePage();
    // The box of what was found about the cameras, above the hardware advice.
    void showFoundFacts(bool shown);
    void refreshFoundFacts();
    void showSoftwarePage();

    // The per-user conf.ini; empty without a launcher.
    QString userConfPath() const;

    std::unique_ptr<Ui::QSettingDlg> ui;
    // The language the dialog shows, and whether setLanguageTexts() has run
    // (the dialog opens in Chinese with the form's texts).
    int m_nShownLanguage = 0;
    bool m_bLanguageTexts = false;
    std::unique_ptr<SettingsContext> m_context;
    QPlainTextEdit* m_pFound = nullptr;
    // Keeps the frame rates current while the facts are shown.
    QTimer* m_pFoundTimer = nullptr;
};
