// Each device fault a classroom camera may have, stood for by a virtual
// camera: the presenter says what is wrong and what to do, in a notice over
// the picture and in the log, and the picture comes once the fault is gone.
#include "../common/wholeprogram.h"
#include "camera/toolbargeometry.h"

#include <QTest>

class TestCameraFaultsWholeProgram : public QObject
{
    Q_OBJECT

private slots:
    void faultIsSaid_data();
    void faultIsSaid();
    void captureWindowSaysItToo();
    void comparisonCellSaysItToo();
    void subCameraWindowRetriesABusySubHead();
};

namespace {

const QString NoticeTitle = QStringLiteral("摄像头提示");

bool waitForLog(const WholeProgram& program, const QByteArray& text, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (program.log().contains(text))
            return true;
        QTest::qWait(200);
    }
    return program.log().contains(text);
}

bool waitForNotice(bool shown, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (windowRect(NoticeTitle).isValid() == shown)
            return true;
        QTest::qWait(200);
    }
    return windowRect(NoticeTitle).isValid() == shown;
}

int visibleWindows(const QString& title)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')});
    if (!search.waitForFinished(5000))
        return -1;
    return int(search.readAllStandardOutput().trimmed().split('\n').size()) -
           (search.exitCode() != 0);
}

} // namespace

void TestCameraFaultsWholeProgram::faultIsSaid_data()
{
    QTest::addColumn<QString>("cameras");
    // Parts of the logged notice: what is wrong and the remedy.
    QTest::addColumn<QStringList>("said");
    // The fault goes by itself (a program lets go of the camera, frames come).
    QTest::addColumn<bool>("recovers");

    QTest::newRow("no permission")
        << QStringLiteral("main:fault=denied")
        << QStringList{QStringLiteral("没有使用摄像头的权限"), QStringLiteral("video 组"),
                       QStringLiteral("重新登录")}
        << false;
    QTest::newRow("held by another program")
        << QStringLiteral("main:fault=busy/5")
        << QStringList{QStringLiteral("被其他程序占用：virtual-holder (pid 1)"),
                       QStringLiteral("自动打开")}
        << true;
    QTest::newRow("USB bandwidth")
        << QStringLiteral("main:fault=bandwidth")
        << QStringList{QStringLiteral("USB 带宽不足"), QStringLiteral("1280×720"),
                       QStringLiteral("USB 3.0 接口")}
        << false;
    QTest::newRow("no frame") << QStringLiteral("other:fault=noframe/6")
                              << QStringList{QStringLiteral("3 秒内没有送来画面"),
                                             QStringLiteral("拔下摄像头再插上")}
                              << true;
}

void TestCameraFaultsWholeProgram::faultIsSaid()
{
    QFETCH(QString, cameras);
    QFETCH(QStringList, said);
    QFETCH(bool, recovers);

    WholeProgram program(cameras);
    QVERIFY(program.isValid());
    QVERIFY(program.start());
    QVERIFY(program.waitUntilReady());

    const QByteArray line = QByteArrayLiteral("主头(摄像头0)故障: ");
    QVERIFY2(waitForLog(program, line, 15000), program.log().right(2000).constData());
    const QByteArray log = program.log();
    const QByteArray notice = log.mid(log.indexOf(line)).split('\n').first();
    for (const QString& part : said)
        QVERIFY2(notice.contains(part.toUtf8()), notice.constData());
    QVERIFY(waitForNotice(true, 5000));
    // The fault is said instead of asking for a camera.
    QVERIFY(!windowExists(QStringLiteral("提示")));

    if (recovers) {
        QVERIFY2(waitForLog(program, "主头(摄像头0)恢复正常", 20000),
                 program.log().right(2000).constData());
        QVERIFY(waitForNotice(false, 3000));
        QTest::qWait(1000);
        // The desk's picture is on the screen.
        QVERIFY(distinctColours(grabScreen()) > 200);
    }
    QVERIFY(program.stop());
}

void TestCameraFaultsWholeProgram::captureWindowSaysItToo()
{
    WholeProgram program(QStringLiteral("main:fault=noframe"));
    QVERIFY(program.isValid());
    QVERIFY(program.start());
    QVERIFY(program.waitUntilReady());
    QVERIFY(waitForLog(program, "主头(摄像头0)故障: ", 15000));
    // "编辑": the capture window shows the main head and says what the
    // presenter says.
    QVERIFY(click(barButton(3)));
    QTRY_VERIFY_WITH_TIMEOUT(!windowRect(QStringLiteral("高拍仪")).isEmpty(), 10000);
    QVERIFY(waitForLog(program, "采集窗口(摄像头0)故障: 摄像头 3 秒内没有送来画面", 5000));
    // A notice of its own, beside the presenter's.
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(NoticeTitle), 2, 5000);
    QVERIFY(program.stop());
}

void TestCameraFaultsWholeProgram::comparisonCellSaysItToo()
{
    WholeProgram program(QStringLiteral("main:fault=bandwidth"));
    QVERIFY(program.isValid());
    QVERIFY(program.start());
    QVERIFY(program.waitUntilReady());
    QVERIFY(waitForLog(program, "主头(摄像头0)故障: USB 带宽不足", 15000));
    // "对比", then the first cell's camera button: the cell shows the
    // presenter's camera and says what is wrong with it over the window.
    QVERIFY(click(barButton(0)));
    QTRY_VERIFY_WITH_TIMEOUT(!windowRect(QStringLiteral("同屏对比")).isEmpty(), 10000);
    const QRect cell(60, 0, 894, 1040);
    QVERIFY(click(cell.topLeft() + QPoint(160 + 12, cell.height() - 30 + 12)));
    QVERIFY2(waitForLog(program, "对比窗口(摄像头0)故障: USB 带宽不足", 10000),
             program.log().right(2000).constData());
    QVERIFY(waitForNotice(true, 5000));
    // The picture still comes, smaller.
    QTRY_VERIFY_WITH_TIMEOUT(distinctColours(grabScreen(cell.adjusted(4, 4, -4, -34))) > 50,
                             5000);
    QVERIFY(program.stop());
}

void TestCameraFaultsWholeProgram::subCameraWindowRetriesABusySubHead()
{
    WholeProgram program(QStringLiteral("main,sub:fault=busy/10"));
    QVERIFY(program.isValid());
    QVERIFY(program.start());
    QVERIFY(program.waitUntilReady());
    // The presenter's settings button (the toolbar's second), then "显示副头".
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const int panel = toolbarPanelHeight(screen.height());
    const ToolbarGeometry bar = toolbarGeometry(screen.width(), panel);
    QVERIFY(click(bar.buttons[1] + QPoint(0, screen.height() - panel) +
                  QPoint(bar.buttonSize / 2, bar.buttonSize / 2)));
    QTRY_VERIFY_WITH_TIMEOUT(!windowRect(QStringLiteral("参数设置")).isEmpty(), 10000);
    QVERIFY(click(windowRect(QStringLiteral("参数设置")).topLeft() + QPoint(255, 485)));

    QVERIFY2(waitForLog(program,
                        "副头(摄像头1)故障: 摄像头正被其他程序占用：virtual-holder (pid 1)", 10000),
             program.log().right(2000).constData());
    QVERIFY2(waitForLog(program, "副头(摄像头1)恢复正常", 20000),
             program.log().right(2000).constData());
    // Opened again by itself until the other program let go.
    QVERIFY(program.log().contains("副头(摄像头1)被占用, 再次尝试打开"));
    QVERIFY(program.stop());
}

QTEST_MAIN(TestCameraFaultsWholeProgram)
#include "tst_camerafaultswholeprogram.moc"
