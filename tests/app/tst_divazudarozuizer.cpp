/*
 * Drives a DivazuDarozuizer bar through Qt Test. main() first sets up a temporary home, a runtime
 * folder, a log file and a single 1920x1040 offscreen screen through environment variables, and
 * only then builds QApplication and runs the test object. Before each test function, init()
 * creates and shows a fresh bar. cleanup() destroys it, checks that g_pVisualizer is null again,
 * and turns the event loop once. Tests read the bar's members directly, watch drawing-board
 * messages through FakeDrawTool, answer modal boxes with ModalAnswerer, and check log lines and
 * their order in the log file.
 */
#include "app/divazudarozuizer.h"
#include "capture/qsubcamwidget.h"
#include "capture/qvideowidget.h"
#include "compare/qcompareimage.h"
#include "compare/qimageviewwidget.h"
#include "platform/noticebox.h"
#include "platform/windowmessageclient.h"
#include "platform/windowmessageserver.h"
#include "presenter/qmainwidget.h"
#include "presenter/qmaskpanel.h"
#include "resources/divazuresources.h"
#include "tests/common/fakedrawtool.h"
#include "tests/common/modalanswerer.h"
#include "views/qthumbwidget.h"
#include "views/qvideoview.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// Path of the QTemporaryDir made in main(). It is set once before any test runs and holds the log,
// the missing-folder paths and the marker file.
QString g_scratch;

// Returns the whole file, or an empty array when the file cannot be opened, so a missing log or
// marker reads as empty rather than failing the test.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each private slot is one test function. Qt Test calls init() before and cleanup() after each
// one, and does so once per data row of the functions with a _data partner.
class TestDivazuDarozuizer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void geometryAndWindows();
    void lockSignFollowsLockAndFreeze();
    void languageSwitch();
    void actions_data();
    void actions();
    void clearSrnBeforeEveryActionButExit();
    void noDrawToolNoLogLine();
    void powerPoint_data();
    void powerPoint();
    void externalPrograms();
    void exitSendsExitTwice();
    void exitMessage_data();
    void exitMessage();
    void exitMessageWhileABoxIsOpen_data();
    void exitMessageWhileABoxIsOpen();
    void configuredPaths_data();
    void configuredPaths();
    void comparisonGetsWholeFrames();

private:
    QByteArray log() const { return readAll(m_logPath); }
    void writeUserConf(const QByteArray& content);

    std::unique_ptr<DivazuDarozuizer> m_bar;
    QString m_logPath;
};

void TestDivazuDarozuizer::init()
{
    // This is the same path main() puts in DIVAZU_LOG_FILE, so log() reads what the bar writes.
    m_logPath = g_scratch + QStringLiteral("/divazudarozu.log");
    // Removing the old log means every search of log() sees only lines from this test's bar and
    // its destruction.
    QFile::remove(m_logPath);
    m_bar = std::make_unique<DivazuDarozuizer>();
    m_bar->show();
    // Waits until the offscreen platform exposes the window, so the geometry and visibility checks
    // see the shown state.
    QVERIFY(QTest::qWaitForWindowExposed(m_bar.get()));
}

void TestDivazuDarozuizer::cleanup()
{
    // Destroying the bar runs its destructor, which the exit tests show also sends Exit and writes
    // log lines. After it, the global pointer must be back to null.
    m_bar.reset();
    QCOMPARE(g_pVisualizer, nullptr);
    // The bar's exit asked the application to quit; outside a running event
    // loop that request would stay and end the next test's message boxes at
    // once. A short run of the loop consumes it.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

void TestDivazuDarozuizer::geometryAndWindows()
{
    QCOMPARE(g_pVisualizer, m_bar.get());
    QCOMPARE(m_bar->windowTitle(), QStringLiteral("RuvadaRuvuv"));
    QCOMPARE(m_bar->m_nScreenWidth, 1920);
    QCOMPARE(m_bar->m_nScreenHeight, 1040);
    // x 1868 plus width 50 ends at 1918, two pixels in from the 1920 edge. That is the same right
    // edge as the thumbnail at 1718 plus 200.
    QCOMPARE(m_bar->geometry(), QRect(1868, 730, 50, 254));
    QVERIFY(m_bar->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(m_bar->windowFlags() & Qt::WindowStaysOnTopHint);

    const char* order[] = {"pushButtonCompare", "pushButtonRecord", "pushButtonPPT",
                           "pushButtonEdit",    "pushButtonSnap",   "pushButtonVisualizer",
                           "pushButtonDesktop", "pushButtonExit"};
    // Buttons stack from the top in the listed order, each 30 high on a 32-pixel pitch. The eighth
    // starts at y 224 and ends at 254, which is the bar's height.
    for (int i = 0; i < 8; ++i) {
        auto* button = m_bar->findChild<QPushButton*>(QLatin1String(order[i]));
        QVERIFY2(button, order[i]);
        QCOMPARE(button->geometry(), QRect(0, i * 32, 51, 30));
        QCOMPARE(button->iconSize(), QSize(44, 26));
        QVERIFY(button->isFlat());
        QVERIFY(button->text().isEmpty());
    }

    QVERIFY(m_bar->m_pMainWidget);
    QCOMPARE(m_bar->m_pMainWidget->geometry(), QRect(0, 0, 1920, 1040));
    QVERIFY(m_bar->m_pMainWidget->isVisible());
    QVERIFY(m_bar->m_pLockLabel);
    // The sign is a child of the presenter, not the bar, so 900,340 lies inside the presenter's
    // 1920x1040 area.
    QCOMPARE(m_bar->m_pLockLabel->parentWidget(), m_bar->m_pMainWidget.data());
    QCOMPARE(m_bar->m_pLockLabel->geometry(), QRect(900, 340, 60, 60));
    QVERIFY(m_bar->m_pLockLabel->isHidden());
    // The padlock picture comes a moment after the start.
    QTRY_COMPARE(m_bar->m_pLockLabel->pixmap().size(), QSize(60, 60));
    // The comparison window and the image viewer both cover the whole work area, are frameless,
    // and start hidden.
    for (QWidget* window : {static_cast<QWidget*>(m_bar->m_pCompareImage.data()),
                            static_cast<QWidget*>(m_bar->m_pImageView.data())}) {
        QVERIFY(window);
        QCOMPARE(window->geometry(), QRect(0, 0, 1920, 1040));
        QVERIFY(window->isHidden());
        QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
    }
    QVERIFY(m_bar->m_pVideoWidget);
    QVERIFY(m_bar->m_pVideoWidget->isHidden());
    // The thumbnail widget may be absent, so its checks run only when it exists.
    if (m_bar->m_pThumbWidget) {
        QWidget* thumb = m_bar->m_pThumbWidget;
        QCOMPARE(thumb->geometry(), QRect(1718, 2, 200, 160));
        QVERIFY(thumb->isVisible());
    }

    // Two changes of side: back at the right edge, 12 pixels lower.
    m_bar->ToggleDockSide();
    // x 0 is the left edge, and m_nDockX records the new x.
    QCOMPARE(m_bar->pos(), QPoint(0, 742));
    QCOMPARE(m_bar->m_nDockX, 0);
    m_bar->ToggleDockSide();
    // The second toggle keeps y at 742; only the first one moved it down from 730.
    QCOMPARE(m_bar->pos(), QPoint(1868, 742));
}

void TestDivazuDarozuizer::lockSignFollowsLockAndFreeze()
{
    QMainWidget* presenter = m_bar->m_pMainWidget;
    QLabel* sign = m_bar->m_pLockLabel;
    // The freeze button is found by object name inside the presenter. Each click toggles freeze,
    // which the pairs of clicks below rely on.
    QPushButton* freeze = presenter->findChild<QPushButton*>("pushButtonLock");
    // Locked by a double-click on the picture, unlocked by one on the mask.
    const auto lock = [&] {
        QTest::mouseDClick(presenter->videoView()->viewport(), Qt::LeftButton, {}, QPoint(50, 50));
        QVERIFY(presenter->isLocked());
    };
    const auto unlock = [&] {
        QTest::mouseDClick(presenter->lockMask(), Qt::LeftButton, {}, QPoint(50, 50));
        QVERIFY(!presenter->isLocked());
    };

    // The sign shows while either lock or freeze is active and hides only when both are off. The
    // three blocks check this from each order of starting and ending.
    lock();
    QVERIFY(sign->isVisible());
    unlock();
    QVERIFY(sign->isHidden());

    // Frozen: the sign stays through a lock and its end, and goes with the freeze.
    freeze->click();
    QVERIFY(sign->isVisible());
    lock();
    unlock();
    QVERIFY(sign->isVisible());
    freeze->click();
    QVERIFY(sign->isHidden());

    // Locked: the sign stays through a freeze and its end, and goes with the lock.
    lock();
    freeze->click();
    freeze->click();
    QVERIFY(sign->isVisible());
    unlock();
    QVERIFY(sign->isHidden());
}

void TestDivazuDarozuizer::languageSwitch()
{
    const char* names[] = {"pushButtonCompare", "pushButtonRecord", "pushButtonPPT",
                           "pushButtonEdit",    "pushButtonSnap",   "pushButtonVisualizer",
                           "pushButtonDesktop", "pushButtonExit"};
    // Resource names per language, in the same order as names[]. They differ only for the PPT
    // button, and the two languages also use different folders.
    const char* chinese[] = {"compare", "rec",        "PPT",     "edit",
                             "snap",    "visualizer", "desktop", "exit"};
    const char* english[] = {"compare", "rec",        "ppt",     "edit",
                             "snap",    "visualizer", "desktop", "exit"};
    // Renders a button's icon at 91x51 in ARGB32, so it can be compared pixel by pixel with a
    // resource rendered the same way.
    auto picture = [&](int i) {
        return m_bar->findChild<QPushButton*>(QLatin1String(names[i]))
            ->icon()
            .pixmap(QSize(91, 51))
            .toImage()
            .convertToFormat(QImage::Format_ARGB32);
    };
    auto resource = [](const QString& path) {
        return QIcon(path).pixmap(QSize(91, 51)).toImage().convertToFormat(QImage::Format_ARGB32);
    };

    // Language 1 takes the enimages folder and 0 the images folder. Each button must match its own
    // language's picture and differ from the other's, which shows a real switch rather than a
    // picture that never changed.
    for (int language : {1, 0}) {
        m_bar->m_nLanguage = language;
        m_bar->UpdateButtonImages();
        for (int i = 0; i < 8; ++i) {
            const QString path = language == 1
                                     ? QStringLiteral(":/Resources/enimages/%1.png").arg(english[i])
                                     : QStringLiteral(":/Resources/images/%1.png").arg(chinese[i]);
            const QString other =
                language == 1 ? QStringLiteral(":/Resources/images/%1.png").arg(chinese[i])
                              : QStringLiteral(":/Resources/enimages/%1.png").arg(english[i]);
            // Checks that the resource exists, so a missing file is reported by its path instead
            // of as a picture mismatch.
            QVERIFY2(QFile::exists(path), qPrintable(path));
            QVERIFY2(picture(i) == resource(path), names[i]);
            QVERIFY2(picture(i) != resource(other), names[i]);
        }
    }
    // Any other language number leaves the pictures alone.
    const QImage before = picture(2);
    m_bar->m_nLanguage = 5;
    m_bar->UpdateButtonImages();
    QVERIFY(picture(2) == before);
}

void TestDivazuDarozuizer::actions_data()
{
    // Effect per window, in the order presenter, snapshot, comparison, capture:
    // '+' shown, '-' hidden, '=' left as it was.
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("initiallyShown");
    QTest::addColumn<QString>("effect");

    // For example, OnSnap with '-+--' expects the presenter hidden, the snapshot window shown, and
    // the comparison and capture windows hidden. OnRecSrn with '====' leaves all four as they
    // were.
    const QList<QPair<const char*, const char*>> table = {
        {"OnGotoDesktop", "---="},       {"OnShowVisualizer", "+--="},
        {"OnCompare", "--+="},           {"OnSnap", "-+--"},
        {"OnShowVideo", "=--+"},         {"OnRecSrn", "===="},
        {"ShowCompareWithLive", "--+="},
    };
    for (const auto& [action, effect] : table) {
        // Each action runs from both starting states. A window left alone then ends shown in one
        // row and hidden in the other, which tells '=' apart from '+' or '-'.
        for (bool shown : {true, false}) {
            QTest::addRow("%s, windows %s", action, shown ? "shown" : "hidden")
                << QString::fromLatin1(action) << shown << QString::fromLatin1(effect);
        }
    }
}

void TestDivazuDarozuizer::actions()
{
    QFETCH(QString, action);
    QFETCH(bool, initiallyShown);
    QFETCH(QString, effect);

    QWidget* presenter = m_bar->m_pMainWidget;
    QWidget* snapshot = m_bar->m_pMainWidget->snapshotWindow();
    QWidget* compare = m_bar->m_pCompareImage;
    QWidget* capture = m_bar->m_pVideoWidget;
    // The order matches the four characters of the effect string. A null window is skipped both
    // when it is set up and when it is checked.
    const QList<QWidget*> windows{presenter, snapshot, compare, capture};
    for (QWidget* window : windows) {
        if (window)
            window->setVisible(initiallyShown);
    }

    // Every other action is invoked by name through the meta-object, which fails the row when no
    // slot or invokable of that name exists. ShowCompareWithLive is called as a plain member.
    if (action == QLatin1String("ShowCompareWithLive"))
        m_bar->ShowCompareWithLive();
    else
        QVERIFY(QMetaObject::invokeMethod(m_bar.get(), action.toLatin1().constData()));

    const char* names[] = {"presenter", "snapshot window", "comparison", "capture window"};
    for (int i = 0; i < 4; ++i) {
        if (!windows[i])
            continue;
        // '=' expects the starting state, '+' shown and '-' hidden. With OnShowVideo and windows
        // hidden, '=--+' expects the presenter, snapshot and comparison hidden and the capture
        // window shown.
        const bool expected =
            effect[i] == QLatin1Char('=') ? initiallyShown : effect[i] == QLatin1Char('+');
        QVERIFY2(windows[i]->isVisible() == expected, names[i]);
    }
    // The viewer is never touched by the bar's actions.
    QVERIFY(m_bar->m_pImageView->isHidden());
}

void TestDivazuDarozuizer::clearSrnBeforeEveryActionButExit()
{
    FakeDrawTool drawTool;
    // Checks that FakeDrawTool is listening, since the test counts on it receiving each ClearSrn.
    QVERIFY(drawTool.listening());
    // /bin/true gives OnOpenPPT a runnable program, so no notice box comes up, as the powerPoint
    // rows show.
    m_bar->m_strPPTPath = QStringLiteral("/bin/true");
    const char* actionSlots[] = {"OnGotoDesktop", "OnShowVisualizer", "OnCompare",  "OnSnap",
                                 "OnRecSrn",      "OnOpenPPT",        "OnShowVideo"};
    for (const char* slot : actionSlots) {
        QVERIFY(QMetaObject::invokeMethod(m_bar.get(), slot));
        // Checked after every call, so a missing or extra message is tied to the slot that caused
        // it.
        QCOMPARE(drawTool.takeMessages(), QList<QByteArray>{"ClearSrn"});
    }
    // The board-window log line must appear once per action, seven times here, since std::size
    // counts the array.
    QCOMPARE(log().count("查找到画板窗口"), qsizetype(std::size(actionSlots)));
}

void TestDivazuDarozuizer::noDrawToolNoLogLine()
{
    m_bar->m_strPPTPath = QStringLiteral("/bin/true");
    // The same seven actions as above, but with no FakeDrawTool running.
    for (const char* slot : {"OnGotoDesktop", "OnShowVisualizer", "OnCompare", "OnSnap", "OnRecSrn",
                             "OnOpenPPT", "OnShowVideo"})
        QVERIFY(QMetaObject::invokeMethod(m_bar.get(), slot));
    // The startup line shows the log is being written, so the absence checked next is not just an
    // empty file.
    QVERIFY(log().contains("初始化设置完成"));
    QVERIFY(!log().contains("查找到画板窗口"));
}

void TestDivazuDarozuizer::powerPoint_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("notice");
    const QString setPath = QStringLiteral("请在设置对话框中设置PPT程序路径");
    // A path under the scratch folder that is never created, so the missing case holds on every
    // run.
    const QString missing = g_scratch + QStringLiteral("/no/such/program");
    // The path that failed is named, so the teacher sees what to change.
    QTest::newRow("missing") << missing
                             << QStringLiteral("找不到PPT程序：\n") + missing + "\n" + setPath +
                                    "。";
    // The scratch folder itself exists, so this row reaches the folder case.
    QTest::newRow("a folder") << g_scratch
                              << QStringLiteral("PPT程序路径是一个文件夹：\n") + g_scratch + "\n" +
                                     setPath + "。";
    // With no path at all, the notice is only the settings hint, with no path line.
    QTest::newRow("empty") << QString() << setPath;
    // An empty notice means no box is expected.
    QTest::newRow("a program") << QStringLiteral("/bin/true") << QString();
}

void TestDivazuDarozuizer::powerPoint()
{
    QFETCH(QString, path);
    QFETCH(QString, notice);
    m_bar->m_strPPTPath = path;
    ModalAnswerer catcher;
    // answerEvery closes each modal box as it appears and records its title and text joined by
    // '|', as the expected string below shows.
    catcher.answerEvery();
    m_bar->OnOpenPPT();
    if (notice.isEmpty()) {
        // Waits 100 ms so that a late box would have time to appear before the check that none was
        // recorded.
        QTest::qWait(100);
        QVERIFY(catcher.answered.isEmpty());
        return;
    }
    // Exactly one box with the title and full text is expected; a second box would make the list
    // longer and fail.
    QCOMPARE(catcher.answered, QStringList{QStringLiteral("提示|") + notice});
}

void TestDivazuDarozuizer::externalPrograms()
{
    // Stand-ins beside the executable that note how they were started.
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString marker = g_scratch + QStringLiteral("/started.txt");
    QFile::remove(marker);
    const QStringList stand_ins{programDir + QStringLiteral("/drawtool"),
                                programDir + QStringLiteral("/ScreenCap")};
    // The scope guard removes the scripts on every return, including an early one from a failed
    // QVERIFY.
    auto removeStandIns = qScopeGuard([&] {
        for (const QString& path : stand_ins)
            QFile::remove(path);
    });
    for (const QString& path : stand_ins) {
        QFile script(path);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"${0##*/} $*\" >> \"" + QFile::encodeName(marker) + "\"\n");
        script.close();
        // Adds the owner execute bit so the file can be started directly.
        script.setPermissions(script.permissions() | QFile::ExeOwner);
    }
    // Destroyed and recreated after the scripts are written, so the bar under test is constructed
    // with them already in place.
    m_bar.reset();
    m_bar = std::make_unique<DivazuDarozuizer>();
    m_bar->OnRecSrn();
    // The stand-ins start detached; they must still be there when they do.
    QTRY_COMPARE(readAll(marker).split('\n').size(), 3);
    QByteArrayList lines;
    // trimmed drops the trailing space that echo leaves when a script gets no arguments.
    for (const QByteArray& line : readAll(marker).trimmed().split('\n'))
        lines << line.trimmed();
    // Sorted because the two detached processes may write in either order. Byte order puts
    // ScreenCap before drawtool, since upper case comes first.
    std::sort(lines.begin(), lines.end());
    // OnRecSrn starts drawtool with the single argument -quelvo and ScreenCap with none.
    QCOMPARE(lines, (QByteArrayList{"ScreenCap", "drawtool -quelvo"}));
}

void TestDivazuDarozuizer::exitSendsExitTwice()
{
    FakeDrawTool drawTool;
    QVERIFY(drawTool.listening());
    // OnExit clears the presenter pointer, g_pMainWidget and the lock sign, and sends one Exit.
    m_bar->OnExit();
    QVERIFY(!m_bar->m_pMainWidget);
    QCOMPARE(g_pMainWidget, nullptr);
    QVERIFY(!m_bar->m_pLockLabel);
    QCOMPARE(drawTool.takeMessages(), QList<QByteArray>{"Exit"});
    // Destroying the bar afterwards sends a second Exit and writes the exit line again. The
    // destructor's line follows the first exit line.
    m_bar.reset();
    QCOMPARE(drawTool.takeMessages(), QList<QByteArray>{"Exit"});
    const QByteArray text = log();
    QCOMPARE(text.count("OnExit 程序退出"), qsizetype(2));
    QVERIFY(text.indexOf("~DivazuDarozuizer()") > text.indexOf("OnExit 程序退出"));
    // Exiting writes no board-window line, unlike the actions that send ClearSrn.
    QVERIFY(!text.contains("查找到画板窗口"));
}

void TestDivazuDarozuizer::exitMessage_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("exits");
    QTest::newRow("Exit") << QByteArray("Exit") << true;
    // Exit counts wherever it appears in the text, but only with that case, as the next row shows.
    QTest::newRow("inside a longer word") << QByteArray("PleaseExitNow") << true;
    QTest::newRow("lower case") << QByteArray("exit") << false;
    // The 13 bytes hold a NUL after ClearSrn. An Exit only after that NUL is not acted on, so the
    // bar reads the message up to the first NUL.
    QTest::newRow("after a NUL") << QByteArray("ClearSrn\0Exit", 13) << false;
    QTest::newRow("other command") << QByteArray("ClearSrn") << false;
}

void TestDivazuDarozuizer::exitMessage()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, exits);
    FakeDrawTool drawTool;
    SendResult result = SendResult::Failed;
    // The send runs on its own thread while QTRY_VERIFY keeps this thread's event loop turning, so
    // the bar can receive and answer the message the sender waits on.
    std::unique_ptr<QThread> sender(QThread::create(
        [&] { result = sendWindowMessage(QStringLiteral("RuvadaRuvuv"), text, 5000); }));
    sender->start();
    QTRY_VERIFY(sender->isFinished());
    sender->wait();
    // Handled is expected for every row, exits or not; only the Exit rows change what destruction
    // does.
    QCOMPARE(result, SendResult::Handled);
    // An exit request ends the event loops; the orderly exit follows when
    // main() destroys the bar: the steps of the exit button, then the bar's own.
    QVERIFY(m_bar->m_pMainWidget);
    QCOMPARE(drawTool.takeMessages(), QList<QByteArray>{});
    m_bar.reset();
    QCOMPARE(drawTool.takeMessages(),
             exits ? (QList<QByteArray>{"Exit", "Exit"}) : QList<QByteArray>{"Exit"});
    const QByteArray written = log();
    QCOMPARE(written.count("OnExit 程序退出"), exits ? qsizetype(2) : qsizetype(1));
    QVERIFY(written.indexOf("~QMainWidget()") > written.indexOf("OnExit 程序退出"));
    // The bar's destructor line follows the presenter's only in the rows that exit, so the
    // comparison must equal exits.
    QCOMPARE(written.indexOf("~DivazuDarozuizer()") > written.indexOf("~QMainWidget()"), exits);
}

void TestDivazuDarozuizer::exitMessageWhileABoxIsOpen_data()
{
    // How the box comes up: each is a modal loop on the stack of a window
    // that the exit deletes, or of one the presenter owns.
    QTest::addColumn<QString>("box");
    // Each tag names a way to open a modal box, and the branch chain in the test maps it to a
    // call.
    QTest::newRow("presenter's photo notice") << QStringLiteral("presenter photo");
    QTest::newRow("settings dialog") << QStringLiteral("settings");
    QTest::newRow("camera's settings dialog") << QStringLiteral("camera settings");
    QTest::newRow("capture window's photo notice") << QStringLiteral("capture photo");
    QTest::newRow("sub-camera window's photo notice") << QStringLiteral("sub-camera photo");
    QTest::newRow("snapshot window's notice") << QStringLiteral("snapshot");
}

void TestDivazuDarozuizer::exitMessageWhileABoxIsOpen()
{
    QFETCH(QString, box);
    QMainWidget* presenter = m_bar->m_pMainWidget;
    QVERIFY(presenter);
    // Folders that do not exist: every photo fails with a notice.
    const QString missing = g_scratch + QStringLiteral("/no such folder");
    m_bar->m_strImagePath = missing;
    m_bar->m_strCapPath = missing;
    // Opens the sub-camera window now, so the sub-camera row has a window to call onCapture on.
    presenter->onSubCam();
    QVERIFY(presenter->subCamWindow());

    FakeDrawTool drawTool;
    SendResult result = SendResult::Failed;
    std::unique_ptr<QThread> sender;
    bool boxSeen = false;
    // Sent from inside the box's own event loop, once it shows.
    QTimer poll;
    // Fires every 20 ms. It waits for an active modal widget and starts the sender only once,
    // since sender is no longer null after the first start.
    connect(&poll, &QTimer::timeout, &poll, [&] {
        if (!QApplication::activeModalWidget() || sender)
            return;
        boxSeen = true;
        sender.reset(QThread::create(
            [&] { result = sendWindowMessage(QStringLiteral("RuvadaRuvuv"), "Exit", 5000); }));
        sender->start();
    });
    poll.start(20);

    // Each branch blocks inside the box's modal loop and returns here only after the exit message
    // has ended that loop.
    if (box == QLatin1String("presenter photo"))
        presenter->onCapture();
    else if (box == QLatin1String("settings"))
        presenter->onSettings();
    else if (box == QLatin1String("camera settings"))
        presenter->onRecord();
    else if (box == QLatin1String("capture photo"))
        m_bar->m_pVideoWidget->OnCapture();
    else if (box == QLatin1String("sub-camera photo"))
        qobject_cast<QSubCamWidget*>(presenter->subCamWindow())->onCapture();
    else
        showNotice(QStringLiteral("未能拍摄图片。"), QStringLiteral("提示"),
                   presenter->snapshotWindow());
    // The box's loop has ended without the user.
    poll.stop();
    // boxSeen shows the exit arrived while a box was up, not before it opened.
    QVERIFY(boxSeen);
    QVERIFY(sender);
    // Joins the sender, within 10 seconds, before reading result, since the lambda writes result
    // on that thread.
    QVERIFY(sender->wait(10000));
    QCOMPARE(result, SendResult::Handled);
    // The presenter still exists after the message; the exit steps run only when the bar is
    // destroyed.
    QVERIFY(m_bar->m_pMainWidget);

    m_bar.reset();
    // Two Exit messages, from the exit steps and from the bar's destructor, as in the Exit rows of
    // exitMessage.
    QCOMPARE(drawTool.takeMessages(), (QList<QByteArray>{"Exit", "Exit"}));
    const QByteArray text = log();
    // Each line must be found at or after the previous match plus one, so the four appear in the
    // listed order. A missing line gives -1, which fails because at is never negative.
    qsizetype at = 0;
    for (const char* line :
         {"OnExit 程序退出", "~QMainWidget()", "~DivazuDarozuizer()", "OnExit 程序退出"}) {
        const qsizetype found = text.indexOf(line, at);
        QVERIFY2(found >= at, line);
        at = found + 1;
    }
}

void TestDivazuDarozuizer::writeUserConf(const QByteArray& content)
{
    const QString path = m_bar->m_strDataDir + QStringLiteral("/conf.ini");
    // Both a file and a directory left by an earlier row are removed, so each row starts with
    // nothing at that path.
    QFile::remove(path);
    QDir(path).removeRecursively();
    if (content == "<folder>") {
        QDir().mkpath(path);
        return;
    }
    if (content == "<none>")
        return;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void TestDivazuDarozuizer::configuredPaths_data()
{
    QTest::addColumn<QByteArray>("conf");
    QTest::addColumn<QString>("ppt");   // "" : the default
    QTest::addColumn<QString>("image"); // "" : the data folder
    QTest::addColumn<QString>("cap");

    // A 300-character path: a slash plus 299 letters.
    const QString longPath = QLatin1Char('/') + QString(299, QLatin1Char('p'));
    // A slash plus 4095 letters is 4096 bytes in UTF-8, the longest value these rows expect to be
    // kept.
    const QString longest = QLatin1Char('/') + QString(4095, QLatin1Char('q'));
    QTest::newRow("no file") << QByteArray("<none>") << QString() << QString() << QString();
    // CRLF line ends, a UTF-8 value and a quoted value are all accepted; the quotes are not part
    // of the stored cappath.
    QTest::newRow("all three")
        << QByteArray("[quelvo]\r\npptpath=/opt/office/impress\r\nimagepath=/srv/图片\r\n"
                      "cappath=\"/srv/cap\"\r\n")
        << QStringLiteral("/opt/office/impress") << QStringLiteral("/srv/图片")
        << QStringLiteral("/srv/cap");
    // Empty and blank values count as unset, so an imagepath of two spaces falls back just like an
    // empty one.
    QTest::newRow("empty values") << QByteArray("[quelvo]\npptpath=\nimagepath=  \ncappath=\n")
                                  << QString() << QString() << QString();
    QTest::newRow("300 characters, not cut") << "[quelvo]\nimagepath=" + longPath.toUtf8() + "\n"
                                             << QString() << longPath << QString();
    QTest::newRow("4096 bytes, kept") << "[quelvo]\ncappath=" + longest.toUtf8() + "\n"
                                      << QString() << QString() << longest;
    // A slash plus 5000 letters is 5001 bytes and is refused, while the cappath on the next line
    // is still read.
    QTest::newRow("longer than a path, unset")
        << "[quelvo]\nimagepath=/" + QByteArray(5000, 'x') + "\ncappath=/c\n"
        << QString() << QString() << QStringLiteral("/c");
    // 13 bytes of invalid UTF-8 and NULs with no usable section, which must leave every value at
    // its default.
    QTest::newRow("binary junk") << QByteArray("\xff\xfe\x00\x01[quelvo\x00]\n\x80=\x81", 13)
                                 << QString() << QString() << QString();
    QTest::newRow("folder in place of the file")
        << QByteArray("<folder>") << QString() << QString() << QString();
}

void TestDivazuDarozuizer::configuredPaths()
{
    QFETCH(QByteArray, conf);
    QFETCH(QString, ppt);
    QFETCH(QString, image);
    QFETCH(QString, cap);

    // HOME points at the scratch home from main(), so the data folder lies inside the temporary
    // directory.
    const QString dataDir = QDir::homePath() + QStringLiteral("/Documents/DivazuDarozuizer");
    QCOMPARE(m_bar->m_strDataDir, dataDir);
    QVERIFY(QFileInfo(dataDir).isDir());
    writeUserConf(conf);
    // A known value set before loading shows whether LoadConfig replaces it or keeps it when the
    // file gives no ppt path.
    m_bar->m_strPPTPath = QStringLiteral("/usr/bin/libreoffice");
    ModalAnswerer catcher;
    catcher.answerEvery();
    m_bar->LoadConfig();
    QCOMPARE(m_bar->m_strPPTPath, ppt.isEmpty() ? QStringLiteral("/usr/bin/libreoffice") : ppt);
    // The image and capture paths fall back to the data folder when they are not configured; the
    // format is jpg in every row.
    QCOMPARE(m_bar->m_strImagePath, image.isEmpty() ? dataDir : image);
    QCOMPARE(m_bar->m_strCapPath, cap.isEmpty() ? dataDir : cap);
    QCOMPARE(m_bar->m_strImageFormat, QStringLiteral("jpg"));
    // A path refused is shown to the user, not only logged.
    const bool refused = QByteArray(QTest::currentDataTag()).contains("unset");
    if (refused) {
        QVERIFY(log().contains("conf.ini imagepath: value of 5001 bytes ignored"));
        // Waits, since the refusal box may appear only after LoadConfig has returned.
        QTRY_COMPARE(catcher.answered.size(), 1);
        QVERIFY2(catcher.answered[0].startsWith(QStringLiteral("提示|")),
                 qPrintable(catcher.answered[0]));
        QVERIFY2(catcher.answered[0].contains(QStringLiteral("imagepath（5001 字节）")),
                 qPrintable(catcher.answered[0]));
        QVERIFY(catcher.answered[0].contains(QStringLiteral("太长")));
    } else {
        QTest::qWait(100);
        QCOMPARE(catcher.answered.size(), 0);
    }
    // Removes the file so that later rows and tests load no user configuration.
    writeUserConf("<none>");
}

// The presenter scales frames to its screen, but while the comparison window
// is shown they stay whole: its cells zoom into them by themselves.
void TestDivazuDarozuizer::comparisonGetsWholeFrames()
{
    QMainWidget* presenter = m_bar->m_pMainWidget;
    // Whole means the shown pixmap has the frame's own size, not a size scaled to the screen.
    const auto whole = [presenter] {
        return !presenter->currentPixmap().isNull() &&
               presenter->currentPixmap().size() == presenter->frameSize();
    };
    // 1920x1080 frames in a live area 980 pixels high.
    QTRY_VERIFY(!presenter->currentPixmap().isNull());
    QTRY_VERIFY(!whole());
    // OnCompare shows the comparison window, after which frames arrive unscaled. OnShowVisualizer
    // hides it, and scaling returns.
    m_bar->OnCompare();
    QTRY_VERIFY(whole());
    m_bar->OnShowVisualizer();
    QTRY_VERIFY(!whole());
}

int main(int argc, char* argv[])
{
    // A private home, runtime folder and log, and a 1920x1040 work area.
    QTemporaryDir scratch;
    // Returns 1 before any test runs if the scratch folder cannot be created.
    if (!scratch.isValid())
        return 1;
    g_scratch = scratch.path();
    const QString screens = scratch.filePath(QStringLiteral("screens.json"));
    QFile config(screens);
    if (!config.open(QIODevice::WriteOnly))
        return 1;
    // One screen of 1920x1040 at 96 DPI and device pixel ratio 1, which is the size
    // geometryAndWindows checks.
    config.write(R"({"windowFrameMargins": false, "screens": [{"name": "work", "x": 0, "y": 0,
                    "width": 1920, "height": 1040, "logicalDpi": 96, "logicalBaseDpi": 96,
                    "dpr": 1}]})");
    config.close();
    QDir(g_scratch).mkpath(QStringLiteral("home"));
    QDir(g_scratch).mkpath(QStringLiteral("run"));
    // Owner-only permissions, as the XDG base directory rules require of XDG_RUNTIME_DIR.
    QFile::setPermissions(g_scratch + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Every variable is set before QApplication is built, since the platform plugin and these
    // paths are read at startup.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens));
    qputenv("HOME", QFile::encodeName(g_scratch + QStringLiteral("/home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(g_scratch + QStringLiteral("/home/.config")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(g_scratch + QStringLiteral("/run")));
    qputenv("DIVAZU_LOG_FILE", QFile::encodeName(g_scratch + QStringLiteral("/divazudarozu.log")));
    qputenv("DIVAZU_VIRTUAL_CAMERAS", "main,sub");

    QApplication app(argc, argv);
    // Registers the resources before the tests run; languageSwitch loads button pictures from
    // them.
    divazuInitResources();
    TestDivazuDarozuizer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_divazudarozuizer.moc"
