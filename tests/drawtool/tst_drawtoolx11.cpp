// The real drawing board on an X server without a compositor: the ink
// windows are shaped to the ink, so the picture beneath keeps moving around
// it, and clicks pass through in mouse mode.
#include "platform/windowmessageclient.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>
#include <QtTest>

namespace {

const QString kBoard = QStringLiteral(DIVAZU_BUILD_DIR "/drawtool");
const QColor kInk(230, 0, 0);

// Stands for the live picture: repaints in a new shade 30 times a second and
// counts the clicks that reach it.
class LivePicture : public QWidget
{
public:
    LivePicture() : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        setGeometry(QGuiApplication::primaryScreen()->geometry());
        startTimer(33);
    }
    int presses = 0;
    int frame = 0;

protected:
    void timerEvent(QTimerEvent*) override
    {
        ++frame;
        update();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), QColor(0, 40, 100 + frame % 100));
    }
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

QImage grab(const QRect& rect)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QColor pixelAt(int x, int y)
{
    return grab(QRect(x, y, 1, 1)).pixelColor(0, 0);
}

bool xdotool(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// A stroke from (x0, y) to (x1, y) in small steps, as a hand moves.
bool dragAcross(int x0, int x1, int y)
{
    QStringList args{"mousemove", QString::number(x0), QString::number(y), "mousedown", "1"};
    for (int x = x0 + 20; x <= x1; x += 20)
        args << "mousemove" << QString::number(x) << QString::number(y);
    args << "mouseup"
         << "1";
    return xdotool(args);
}

// The palette's width as xdotool reports it, 0 without a palette.
int paletteWidth()
{
    QProcess tool;
    tool.start("xdotool", {"search", "--name", "^画板$", "getwindowgeometry"});
    tool.waitForFinished(5000);
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    const QRegularExpressionMatch m = QRegularExpression("Geometry: (\\d+)x").match(out);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

} // namespace

class TestDrawToolX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void drawOverTheLivePicture();
    void secondStartShowsThePalette();
    void exitEndsTheBoard();
    void translucentUnderACompositor();

private:
    SendResult send(const QByteArray& command)
    {
        return sendWindowMessage("DrawTool", command, 5000);
    }

    QTemporaryDir m_dir;
    QProcess m_board;
    std::unique_ptr<LivePicture> m_live;
};

void TestDrawToolX11::initTestCase()
{
    QVERIFY(QFile::exists(kBoard));
    QDir root(m_dir.path());
    for (const char* sub : {"home", "run", "state"})
        QVERIFY(root.mkpath(QLatin1String(sub)));
    QFile::setPermissions(root.filePath("run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The board and this test meet in the same runtime folder.
    qputenv("HOME", QFile::encodeName(root.filePath("home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath("home/.config")));
    qputenv("XDG_STATE_HOME", QFile::encodeName(root.filePath("state")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.filePath("run")));

    m_live = std::make_unique<LivePicture>();
    m_live->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_live.get()));

    m_board.setProgram(kBoard);
    m_board.setArguments({"-quelvo"});
    m_board.setProcessChannelMode(QProcess::ForwardedChannels);
    m_board.start();
    QVERIFY(m_board.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(windowExists("DrawTool"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(paletteWidth() > 0, 5000);
}

void TestDrawToolX11::cleanupTestCase()
{
    if (m_board.state() != QProcess::NotRunning) {
        m_board.kill();
        m_board.waitForFinished();
    }
}

void TestDrawToolX11::drawOverTheLivePicture()
{
    const QRect area(300, 300, 700, 300);
    // In mouse mode with no ink the board covers nothing.
    QTRY_COMPARE(grab(area).pixelColor(350, 100), grab(area).pixelColor(10, 10));
    QVERIFY(pixelAt(600, 400).red() == 0);

    QElapsedTimer switching;
    switching.start();
    QCOMPARE(send("Switch"), SendResult::Handled);
    QVERIFY2(switching.elapsed() < 50, qPrintable(QString::number(switching.elapsed())));

    const int pressesBefore = m_live->presses;
    QVERIFY(dragAcross(400, 800, 400));
    // The default ink: red and 4 pixels wide, with no fringe beside it.
    QTRY_COMPARE(pixelAt(600, 400), kInk);
    const QImage column = grab(QRect(600, 394, 1, 13));
    int red = 0;
    for (int y = 0; y < column.height(); ++y) {
        const QColor c = column.pixelColor(0, y);
        QVERIFY2(c == kInk || (c.red() == 0 && c.green() == 40), qPrintable(c.name()));
        red += c == kInk;
    }
    QCOMPARE(red, 4);
    QCOMPARE(m_live->presses, pressesBefore); // drawing took the pointer

    // The picture keeps moving around the ink.
    const QColor before = pixelAt(600, 450);
    QTRY_VERIFY(pixelAt(600, 450) != before);
    QCOMPARE(pixelAt(600, 400), kInk);

    // Mouse mode: a click on the ink reaches the window beneath.
    QCOMPARE(send("Switch"), SendResult::Handled);
    QVERIFY(xdotool({"mousemove", "600", "400", "click", "1"}));
    QTRY_COMPARE(m_live->presses, pressesBefore + 1);
    QCOMPARE(pixelAt(600, 400), kInk);

    // Saved: a PNG of the screen with the ink, in the data folder.
    const QDir pictures(m_dir.filePath("home/Documents/DivazuDarozuizer"));
    QCOMPARE(send("Save"), SendResult::Handled);
    QTRY_COMPARE_WITH_TIMEOUT(pictures.entryList({"*.png"}).size(), 1, 10000);
    QCOMPARE(send("Save"), SendResult::Handled);
    QTRY_COMPARE_WITH_TIMEOUT(pictures.entryList({"*.png"}).size(), 2, 10000);
    const QImage saved(pictures.filePath(pictures.entryList({"*.png"}).first()));
    QCOMPARE(saved.size(), QSize(1920, 1080));
    QCOMPARE(saved.pixelColor(600, 400), kInk);
    QCOMPARE(saved.pixelColor(600, 420).red(), 0);

    // Cleared: the shape shows nothing again.
    QCOMPARE(send("ClearSrn"), SendResult::Handled);
    QTRY_VERIFY(pixelAt(600, 400).red() == 0);
    QTRY_COMPARE(grab(area).pixelColor(300, 100), grab(area).pixelColor(10, 10));

    // While drawing, a right click goes back to mouse mode.
    QCOMPARE(send("Switch"), SendResult::Handled);
    QVERIFY(xdotool({"mousemove", "900", "500", "click", "3"}));
    const int pressesNow = m_live->presses;
    QTRY_VERIFY(xdotool({"mousemove", "900", "500", "click", "1"}) && m_live->presses > pressesNow);
}

void TestDrawToolX11::secondStartShowsThePalette()
{
    // Folded at first: one button that fits the presenter's 53-pixel margin.
    QVERIFY(paletteWidth() <= 53);
    QProcess second;
    second.start(kBoard, {"-quelvo"});
    QVERIFY(second.waitForFinished(5000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(m_board.state(), QProcess::Running);
    // The running board's palette opens.
    QTRY_VERIFY(paletteWidth() > 150);
}

void TestDrawToolX11::exitEndsTheBoard()
{
    QCOMPARE(send("Exit"), SendResult::Handled);
    QVERIFY(m_board.waitForFinished(5000));
    QCOMPARE(m_board.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_board.exitCode(), 0);
    QCOMPARE(send("ClearSrn"), SendResult::NotFound);
}

// With a compositing manager the board is one translucent window: the same
// drawing, the same clicks through it.
void TestDrawToolX11::translucentUnderACompositor()
{
    if (QStandardPaths::findExecutable("xcompmgr").isEmpty())
        QSKIP("xcompmgr is not installed");
    QProcess compositor;
    compositor.start("xcompmgr", QStringList());
    QVERIFY(compositor.waitForStarted());
    auto stopCompositor = qScopeGuard([&] {
        compositor.kill();
        compositor.waitForFinished();
    });
    QTest::qWait(500);

    QProcess board;
    board.setProcessChannelMode(QProcess::ForwardedChannels);
    board.start(kBoard, {"-quelvo"});
    QTRY_VERIFY_WITH_TIMEOUT(windowExists("DrawTool"), 10000);
    auto stopBoard = qScopeGuard([&] {
        send("Exit");
        if (!board.waitForFinished(5000))
            board.kill();
    });

    QCOMPARE(send("Switch"), SendResult::Handled);
    const int pressesBefore = m_live->presses;
    QVERIFY(dragAcross(400, 800, 700));
    QTRY_VERIFY(pixelAt(600, 700).red() > 200 && pixelAt(600, 700).green() < 30);
    QCOMPARE(m_live->presses, pressesBefore);
    const QColor beside = pixelAt(600, 750);
    QTRY_VERIFY(pixelAt(600, 750) != beside);

    QCOMPARE(send("Switch"), SendResult::Handled);
    QVERIFY(xdotool({"mousemove", "600", "700", "click", "1"}));
    QTRY_COMPARE(m_live->presses, pressesBefore + 1);
}

QTEST_MAIN(TestDrawToolX11)
#include "tst_drawtoolx11.moc"
