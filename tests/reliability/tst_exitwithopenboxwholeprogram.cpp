// The whole program asked to end ("Exit" to "RuvadaRuvuv", as the drawing
// program's exit button sends it) while a box is open that the presenter, or a
// window it owns or calls, showed: it ends in order, answers the sender and
// does not crash.

#include "camera/toolbargeometry.h"
#include "tests/common/wholeprogram.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

// The centre of the presenter's toolbar button at index on the 1920x1080 screen.
QPoint toolButton(int index)
{
    const ToolbarGeometry g = toolbarGeometry(1920, 60);
    return g.buttons[std::size_t(index)] + QPoint(0, 1080 - 60) +
           QPoint(g.buttonSize / 2, g.buttonSize / 2);
}

constexpr int PhotoButton = 10;
constexpr int SettingsButton = 1;
constexpr int EditBarButton = 3;
constexpr int SnapBarButton = 4;

} // namespace

class TestExitWithOpenBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server (xvfb-run)");
        QVERIFY(m_program.isValid());
    }
    void cleanup() { m_program.kill(); }
    void exitEndsInOrder_data();
    void exitEndsInOrder();

private:
    WholeProgram m_program;
};

void TestExitWithOpenBox::exitEndsInOrder_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("box"); // the title of the window that must be open
    QTest::newRow("presenter's photo button") << "photo button"
                                              << "提示";
    QTest::newRow("Photo message") << "Photo message"
                                   << "提示";
    QTest::newRow("settings dialog") << "settings"
                                     << "参数设置";
    QTest::newRow("capture window's photo") << "capture window"
                                            << "提示";
    QTest::newRow("snapshot window's photo") << "snapshot window"
                                             << "提示";
}

void TestExitWithOpenBox::exitEndsInOrder()
{
    QFETCH(QString, how);
    QFETCH(QString, box);
    // Folders that do not exist: every photo fails with a notice.
    const QByteArray missing = QFile::encodeName(m_program.path("no such folder"));
    QVERIFY(
        m_program.writeUserConf("[quelvo]\nimagepath=" + missing + "\ncappath=" + missing + "\n"));
    QFile::remove(m_program.logPath());
    QVERIFY(m_program.start());
    QVERIFY(m_program.waitUntilReady());

    std::unique_ptr<QProcess> photoSender;
    if (how == QLatin1String("photo button")) {
        QVERIFY(click(toolButton(PhotoButton)));
    } else if (how == QLatin1String("Photo message")) {
        photoSender = m_program.sendLater("ZedaZodid", "Photo");
    } else if (how == QLatin1String("settings")) {
        QVERIFY(click(toolButton(SettingsButton)));
    } else if (how == QLatin1String("capture window")) {
        QVERIFY(click(barButton(EditBarButton)));
        QTRY_VERIFY_WITH_TIMEOUT(!windowRect("高拍仪").isEmpty(), 10000);
        const QRect window = windowRect("高拍仪");
        // "拍照": the top button of the column, 220 wide at the right.
        QVERIFY(click(window.topLeft() + QPoint(900 - 220 + 70 + 46, 12 + 14)));
    } else {
        QVERIFY(click(barButton(SnapBarButton)));
        QTRY_VERIFY_WITH_TIMEOUT(!windowRect("抓图").isEmpty(), 10000);
        const QRect window = windowRect("抓图");
        QVERIFY(click(window.center()));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!windowRect(box).isEmpty(), 15000);
    if (photoSender) {
        // The sender had its answer without anyone closing the notice.
        QVERIFY(photoSender->state() == QProcess::NotRunning ||
                photoSender->waitForFinished(10000));
        QCOMPARE(photoSender->exitStatus(), QProcess::NormalExit);
        QCOMPARE(photoSender->exitCode(), 0);
    }

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(m_program.send("RuvadaRuvuv", "Exit"), 0);
    QVERIFY(m_program.process().waitForFinished(10000));
    QCOMPARE(m_program.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program.process().exitCode(), 0);
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));

    // The orderly exit, step by step: the presenter went (saving its
    // background colour) before the bar.
    const QByteArray log = m_program.log();
    qsizetype at = 0;
    for (const char* line :
         {"OnExit 程序退出", "~QMainWidget()", "~DivazuDarozuizer()", "OnExit 程序退出"}) {
        const qsizetype found = log.indexOf(line, at);
        QVERIFY2(found >= at, line);
        at = found + 1;
    }
    QVERIFY(WholeProgram::readAll(m_program.path("home/.config/DivazuDarozuizer/conf.ini"))
                .contains("bkclr="));
}

QTEST_GUILESS_MAIN(TestExitWithOpenBox)
#include "tst_exitwithopenboxwholeprogram.moc"
