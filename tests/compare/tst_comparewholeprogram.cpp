// The whole program with two virtual cameras on a 1920x1080 X server: the
// launcher's "对比" shows two empty cells, a cell's camera button shows the
// live desk and writes a photo, and the presenter's compare button puts a
// still beside the live picture.
#include "camera/toolbargeometry.h"
#include "tests/common/wholeprogram.h"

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

const QSize Screen(1920, 1080);

// Two cells in the 1920x1040 cell area: 894 wide at x 60 and 954; their
// picture areas end 30 pixels above the strip of the window.
const QRect Cell0(60, 0, 894, 1040);
const QRect Cell1(954, 0, 894, 1040);

// Inside the border and above the cell's button strip.
QRect pictureOf(const QRect& cell)
{
    return cell.adjusted(4, 4, -4, -34);
}

QString xdotoolOutput(const QStringList& arguments)
{
    QProcess tool;
    tool.start("xdotool", arguments);
    if (!tool.waitForFinished(5000) || tool.exitCode() != 0)
        return QString();
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

QString windowId(const QString& title)
{
    return xdotoolOutput({"search", "--name", "^" + title + "$"}).section('\n', 0, 0);
}

// The centre of launcher button `index`, counted from the top.
QPoint launcherButton(int index)
{
    const QString bar = windowId("RuvadaRuvuv");
    // Nothing keeps the bar above full-screen windows without a window manager.
    xdotoolOutput({"windowraise", bar});
    const QRegularExpressionMatch position = QRegularExpression("Position: (\\d+),(\\d+)")
                                                 .match(xdotoolOutput({"getwindowgeometry", bar}));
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

    WholeProgram m_program;
    QString m_pictures;
};

void TestCompareWholeProgram::initTestCase()
{
    QVERIFY(m_program.isValid());
    QCOMPARE(QGuiApplication::primaryScreen()->size(), Screen);
    m_pictures = m_program.path("home/Documents/DivazuDarozuizer");
    QVERIFY(m_program.start());
    QTRY_VERIFY_WITH_TIMEOUT(!windowId("ZedaZodid").isEmpty(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(distinctColours(grabScreen(QRect(100, 200, 1500, 700))) > 50, 15000);
}

void TestCompareWholeProgram::cleanupTestCase()
{
    m_program.stop();
}

void TestCompareWholeProgram::compareEmptyThenCameraThenLive()
{
    // "对比": two empty cells in their grey borders.
    QVERIFY(click(launcherButton(0)));
    QTRY_VERIFY_WITH_TIMEOUT(!windowId("同屏对比").isEmpty(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(distinctColours(grabScreen(pictureOf(Cell0))), 1, 5000);
    QCOMPARE(distinctColours(grabScreen(pictureOf(Cell1))), 1);
    for (const QRect& cell : {Cell0, Cell1})
        QCOMPARE(grabScreen(QRect(cell.left(), 500, 1, 1)).pixel(0, 0), qRgb(0x66, 0x66, 0x66));
    // No third cell: the area right of the second one is empty.
    QCOMPARE(distinctColours(grabScreen(QRect(Cell1.right() + 2, 0, 60, 1000))), 1);

    // The first cell's camera button: one photo, then the live desk.
    const int before = photoCount();
    QVERIFY(click(Cell0.topLeft() + QPoint(160 + 12, Cell0.height() - 30 + 12)));
    QTRY_COMPARE_WITH_TIMEOUT(photoCount(), before + 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(distinctColours(grabScreen(pictureOf(Cell0))) > 50, 5000);
    const QImage first = grabScreen(pictureOf(Cell0));
    QTest::qWait(1000);
    QVERIFY2(grabScreen(pictureOf(Cell0)) != first,
             "the camera cell does not show the live picture");
    QCOMPARE(distinctColours(grabScreen(pictureOf(Cell1))), 1);
    QCOMPARE(photoCount(), before + 1);

    // Back to the presenter ("展台"), then its compare button.
    QVERIFY(click(launcherButton(5)));
    QTRY_VERIFY_WITH_TIMEOUT(distinctColours(grabScreen(QRect(100, 200, 1500, 700))) > 50, 5000);
    const int panel = toolbarPanelHeight(Screen.height());
    const ToolbarGeometry g = toolbarGeometry(Screen.width(), panel);
    QVERIFY(click(g.buttons[9] + QPoint(0, Screen.height() - panel) +
                  QPoint(g.buttonSize / 2, g.buttonSize / 2)));

    // A still on the left, the live picture on the right, over the whole height.
    QTRY_COMPARE_WITH_TIMEOUT(photoCount(), before + 2, 10000);
    const QRect stillArea = QRect(64, 4, 886, 1040);
    const QRect liveArea = QRect(958, 4, 886, 1040);
    QTRY_VERIFY_WITH_TIMEOUT(distinctColours(grabScreen(liveArea)) > 50, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(distinctColours(grabScreen(stillArea)) > 50, 5000);
    // The photo's notice at the top left goes by itself; the still is compared without it.
    QTRY_VERIFY_WITH_TIMEOUT(
        xdotoolOutput({"search", "--onlyvisible", "--name", "^文件已保存$"}).isEmpty(), 5000);
    const QImage screen = grabScreen(QRect(QPoint(), Screen));
    const QImage still = screen.copy(stillArea);
    const QImage live = screen.copy(liveArea);
    QTest::qWait(1000);
    QCOMPARE(grabScreen(stillArea), still);
    QVERIFY2(grabScreen(liveArea) != live, "the right cell does not show the live picture");
    QVERIFY(screen.save(m_program.path("compare-live.png")));
}

QTEST_MAIN(TestCompareWholeProgram)
#include "tst_comparewholeprogram.moc"
