#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <memory>

class QLabel;
class QPixmap;
class QResizeEvent;
class QMainWidget;
class QCompareImage;
class QImageViewWidget;
class QVideoWidget;
class QThumbWidget;
class GlobalHotKey;
class WindowMessageServer;
class ProgramCompareContext;

namespace Ui {
class DivazuDarozuizerClass;
}

// The launcher bar and the program's shared context: it makes the windows,
// gives each its context (app/program*context.h), which reaches the
// configured folders, the picture format and the other windows through
// g_pVisualizer, and connects the frame path from the presenter to the
// comparison window. The windows it creates are top-level and live for the
// whole run; only the presenter is deleted, at exit.
class DivazuDarozuizer : public QMainWindow
{
    Q_OBJECT

public:
    explicit DivazuDarozuizer(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~DivazuDarozuizer() override;

    // Re-applies the eight pictures and the button sizes for m_nLanguage.
    void UpdateButtonImages();
    // Moves the bar to the other screen edge.
    void ToggleDockSide();
    // Hides the presenter and its snapshot window and opens the live comparison.
    void ShowCompareWithLive();
    // Every whole frame the presenter puts on screen, visible comparison or not.
    void ForwardFrameToCompare(const QPixmap& pixmap, bool sizeChanged);
    // Reads the three paths of the per-user conf.ini, with their defaults.
    void LoadConfig();

    // Sends "ClearSrn" when the drawing program listens.
    void ClearDrawToolScreen();

    int m_nScreenWidth = 0;
    int m_nScreenHeight = 0;
    QPointer<QMainWidget> m_pMainWidget;
    QPointer<QCompareImage> m_pCompareImage;
    QPointer<QImageViewWidget> m_pImageView;
    // Child of the presenter, so it goes when the presenter goes.
    QPointer<QLabel> m_pLockLabel;
    QPointer<QVideoWidget> m_pVideoWidget;
    QPointer<QThumbWidget> m_pThumbWidget;
    QString m_strDataDir;
    QString m_strImagePath;
    QString m_strPPTPath;
    QString m_strCapPath;
    QString m_strImageFormat;
    int m_nDockX = 0;
    int m_nButtonHeight = 30;
    int m_nIconHeight = 28;
    int m_nSpacing = 2;
    int m_nLanguage = 0;

public slots:
    void OnExit();
    void OnGotoDesktop();
    void OnShowVisualizer();
    void OnCompare();
    void OnSnap();
    void OnRecSrn();
    void OnOpenPPT();
    void OnShowVideo();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayoutButtons();
    void StartDrawTool();
    void onWindowMessage(const QByteArray& data);
    // The hot key's notice: the program's name, version and copyright.
    void ShowOwnershipNotice();
    QWidget* snapshotWindow() const;

    std::unique_ptr<Ui::DivazuDarozuizerClass> ui;
    std::unique_ptr<GlobalHotKey> m_hotKey;
    std::unique_ptr<WindowMessageServer> m_messageServer;
    std::unique_ptr<ProgramCompareContext> m_compareContext;
    // An "Exit" message ended the event loops; the exit runs in the destructor.
    bool m_bExitRequested = false;
};

// The one launcher bar; null until its constructor runs, then never cleared
// while the bar exists.
extern DivazuDarozuizer* g_pVisualizer;
