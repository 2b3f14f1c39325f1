// The whole program with two virtual cameras on a 1920x1080 X server: the
// launcher's "对比" shows two empty cells, a cell's camera button shows the
// live desk and writes a photo, and the presenter's compare button puts a
// still beside the live picture.
#include "camera/toolbargeometry.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString BuildDir = QStringLiteral(DIVAZU_BUILD_DIR);
const QSize Screen(1920, 1080);

// Two cells in the 1920x1040 cell area: 894 wide at x 60 and 954; their
// picture areas end 30 pixels above the strip of the window.
const QRect Cell0(60, 0, 894, 1040);
const QRect Cell1(954, 0, 894, 1040);

int distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y) & 0xffffff);
    return int(colours.size());
}

QImage grab(const QRect& rect)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Inside the border and above the cell's button strip.
QRect pictureOf(const QRect& cell)
{
    return cell.adjusted(4, 4, -4, -34);
}

QString xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start("xdotool", arguments);
    if (!tool.waitForFinished(5000) || tool.exitCode() != 0)
        return QString();
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

QString windowId(const QString& title)
{
    return xdotool({"search", "--name", "^" + title + "$"}).section('\n', 0, 0);
}

bool click(const QPoint& at)
{
    return QProcess::execute("xdotool", {"mousemove", QString::number(at.x()),
                                         QString::number(at.y()), "click", "1"}) == 0;
}

// The centre of launcher button `index`, counted from the top.
QPoint launcherButton(int index)
{
    const QString bar = windowId("RuvadaRuvuv");
    // Nothing keeps the bar above full-screen windows without a window manager.
    xdotool({"windowraise", bar});
    const QRegularExpressionMatch position =
        QRegularExpression("Position: (\\d+),(\\d+)").match(xdotool({"getwindowgeometry", bar}));
    if (!position.hasMatch())
        return QPoint(-1, -1);
    return QPoint(position.captured(1).toInt() + 20,
                  position.captured(2).toInt() + index * 32 + 15);
}

} // namespace

class TestCompareWholeProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void compareEmptyThenCameraThenLive();

private:
    int photoCount() const
    {
        return int(QDir(m_pictures).entryList({"*.jpg"}, QDir::Files).size());
    }

    QTemporaryDir m_home;
    QString m_pictures;
    QProcess m_program;
};

void TestCompareWholeProgram::initTestCase()
{
    QVERIFY(m_home.isValid());
    QCOMPARE(QGuiApplication::primaryScreen()->size(), Screen);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", m_home.path());
    env.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
    env.insert("XDG_STATE_HOME", m_home.filePath("state"));
    env.insert("XDG_DATA_HOME", m_home.filePath("data"));
    env.insert("XDG_RUNTIME_DIR", m_home.path());
    env.insert("DIVAZU_VIRTUAL_CAMERAS", "main,sub");
    env.remove("QT_QPA_PLATFORM");
    m_pictures = m_home.filePath("Documents/DivazuDarozuizer");

    m_program.setProcessEnvironment(env);
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
    m_program.start(BuildDir + "/divazudarozuizer");
    QVERIFY(m_program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!windowId("ZedaZodid").isEmpty(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(distinctColours(grab(QRect(100, 200, 1500, 700))) > 50, 15000);
}

void TestCompareWholeProgram::cleanupTestCase()
{
    if (m_program.state() == QProcess::NotRunning)
        return;
    QProcess send;
    send.setProcessEnvironment(m_program.processEnvironment());
    send.start(BuildDir + "/divazu-send", {"RuvadaRuvuv", "Exit"});
    send.waitForFinished(10000);
    if (!m_program.waitForFinished(10000)) {
        m_program.kill();
        m_program.waitForFinished(5000);
    }
}

void TestCompareWholeProgram::compareEmptyThenCameraThenLive()
{
    // "对比": two empty cells in their grey borders.
    QVERIFY(click(launcherButton(0)));
    QTRY_VERIFY_WITH_TIMEOUT(!windowId("同屏对比").isEmpty(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(distinctColours(grab(pictureOf(Cell0))), 1, 5000);
    QCOMPARE(distinctColours(grab(pictureOf(Cell1))), 1);
    for (const QRect& cell : {Cell0, Cell1})
        QCOMPARE(grab(QRect(cell.left(), 500, 1, 1)).pixel(0, 0), qRgb(0x66, 0x66, 0x66));
    // No third cell: the area right of the second one is empty.
    QCOMPARE(distinctColours(grab(QRect(Cell1.right() + 2, 0, 60, 1000))), 1);

    // The first cell's camera button: one photo, then the live desk.
    const int before = photoCount();
    QVERIFY(click(Cell0.topLeft() + QPoint(160 + 12, Cell0.height() - 30 + 12)));
    QTRY_COMPARE_WITH_TIMEOUT(photoCount(), before + 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(distinctColours(grab(pictureOf(Cell0))) > 50, 5000);
    const QImage first = grab(pictureOf(Cell0));
    QTest::qWait(1000);
    QVERIFY2(grab(pictureOf(Cell0)) != first, "the camera cell does not show the live picture");
    QCOMPARE(distinctColours(grab(pictureOf(Cell1))), 1);
    QCOMPARE(photoCount(), before + 1);

    // Back to the presenter ("展台"), then its compare button.
    QVERIFY(click(launcherButton(5)));
    QTRY_VERIFY_WITH_TIMEOUT(distinctColours(grab(QRect(100, 200, 1500, 700))) > 50, 5000);
    const int panel = toolbarPanelHeight(Screen.height());
    const ToolbarGeometry g = toolbarGeometry(Screen.width(), panel);
    QVERIFY(click(g.buttons[9] + QPoint(0, Screen.height() - panel) +
                  QPoint(g.buttonSize / 2, g.buttonSize / 2)));

    // A still on the left, the live picture on the right, over the whole height.
    QTRY_COMPARE_WITH_TIMEOUT(photoCount(), before + 2, 10000);
    const QRect stillArea = QRect(64, 4, 886, 1040);
    const QRect liveArea = QRect(958, 4, 886, 1040);
    QTRY_VERIFY_WITH_TIMEOUT(distinctColours(grab(liveArea)) > 50, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(distinctColours(grab(stillArea)) > 50, 5000);
    // The photo's notice at the top left goes by itself; the still is compared without it.
    QTRY_VERIFY_WITH_TIMEOUT(
        xdotool({"search", "--onlyvisible", "--name", "^文件已保存$"}).isEmpty(), 5000);
    const QImage screen = grab(QRect(QPoint(), Screen));
    const QImage still = screen.copy(stillArea);
    const QImage live = screen.copy(liveArea);
    QTest::qWait(1000);
    QCOMPARE(grab(stillArea), still);
    QVERIFY2(grab(liveArea) != live, "the right cell does not show the live picture");
    QVERIFY(screen.save(m_home.filePath("compare-live.png")));
}

QTEST_MAIN(TestCompareWholeProgram)
#include "tst_comparewholeprogram.moc"
