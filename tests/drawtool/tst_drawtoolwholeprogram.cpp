// The drawing board as a teacher meets it: the program with two virtual
// cameras starts the real board beside itself, on an X server without a
// compositor. Ink goes over the moving live picture, a presenter button under
// the ink still works in mouse mode, and the commands clear, save and end.
#include "camera/toolbargeometry.h"
#include "tests/common/wholeprogram.h"

#include <QDir>
#include <QtTest>

namespace {

const QColor kInk(230, 0, 0);

QColor pixelAt(const QPoint& at)
{
    return grabScreen(QRect(at, QSize(1, 1))).pixelColor(0, 0);
}

bool isInk(const QColor& c)
{
    return c == kInk;
}

// A stroke from `from` to `to` in small steps, as a hand moves.
bool drag(const QPoint& from, const QPoint& to)
{
    QStringList args{"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown",
                     "1"};
    const int steps = 20;
    for (int i = 1; i <= steps; ++i) {
        const QPoint at = from + (to - from) * i / steps;
        args << "mousemove" << QString::number(at.x()) << QString::number(at.y());
    }
    args << "mouseup"
         << "1";
    return xdotool(args) == 0;
}

} // namespace

class TestDrawToolWholeProgram : public QObject
{
    Q_OBJECT

private slots:
    void drawOverTheLivePresenter();
};

void TestDrawToolWholeProgram::drawOverTheLivePresenter()
{
    QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1920, 1080));
    WholeProgram program(QStringLiteral("main:res=1280x720,sub:res=640x480"));
    QVERIFY(program.isValid());
    // The program starts the board from its own folder.
    QVERIFY(
        QFile::copy(QStringLiteral(DIVAZU_BUILD_DIR "/drawtool"), program.path("bin/drawtool")));
    QVERIFY(program.start());
    QVERIFY(program.waitUntilReady());
    QTRY_VERIFY_WITH_TIMEOUT(windowExists("ZedaZodid"), 20000);

    // The palette appears, folded, clear of the presenter's toolbar and the bar.
    QTRY_VERIFY_WITH_TIMEOUT(!windowRect(QStringLiteral("画板")).isEmpty(), 15000);
    const QRect palette = windowRect(QStringLiteral("画板"));
    QVERIFY2(palette.right() < windowRect(QStringLiteral("RuvadaRuvuv")).left(),
             "the palette covers the launcher bar");
    QVERIFY2(palette.bottom() < 1080 - 60, "the palette covers the presenter's toolbar");

    const QRect live(300, 300, 1100, 500);
    QTRY_VERIFY_WITH_TIMEOUT(distinctColours(grabScreen(live)) > 50, 15000);

    // Draw mode: a stroke over the live picture in red, 4 pixels wide.
    QCOMPARE(program.send("DrawTool", "Switch"), 0);
    QVERIFY(drag({400, 500}, {800, 500}));
    QTRY_VERIFY(isInk(pixelAt({600, 500})));
    const QImage column = grabScreen(QRect(600, 490, 1, 21));
    int ink = 0;
    for (int y = 0; y < column.height(); ++y)
        ink += isInk(column.pixelColor(0, y));
    QCOMPARE(ink, 4);
    // ... while the picture around the ink keeps moving (the camera's clock).
    const QRect picture(0, 0, 1900, 1000);
    const QImage before = grabScreen(picture);
    QTRY_VERIFY(grabScreen(picture) != before);
    QVERIFY(isInk(pixelAt({600, 500})));

    // A stroke across the presenter's capture button.
    const ToolbarGeometry g = toolbarGeometry(1920, 60);
    const QPoint capture =
        g.buttons[10] + QPoint(0, 1080 - 60) + QPoint(g.buttonSize / 2, g.buttonSize / 2);
    QVERIFY(drag(capture - QPoint(20, 0), capture + QPoint(20, 0)));
    QTRY_VERIFY(isInk(pixelAt(capture)));

    // Mouse mode: a click on the ink over the button takes a photo.
    QCOMPARE(program.send("DrawTool", "Switch"), 0);
    const QDir pictures(program.dataFolder());
    const int photos = pictures.entryList({"*.jpg"}, QDir::Files).size();
    QVERIFY(click(capture));
    QTRY_COMPARE_WITH_TIMEOUT(pictures.entryList({"*.jpg"}, QDir::Files).size(), photos + 1, 10000);
    QVERIFY(isInk(pixelAt(capture)));

    // Save: a PNG of the screen with the ink, in the picture folder.
    QCOMPARE(program.send("DrawTool", "Save"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(pictures.entryList({"*.png"}, QDir::Files).size(), 1, 10000);
    const QImage saved(pictures.filePath(pictures.entryList({"*.png"}, QDir::Files).first()));
    QCOMPARE(saved.size(), QSize(1920, 1080));
    QVERIFY(isInk(saved.pixelColor(600, 500)));
    QVERIFY(!isInk(saved.pixelColor(600, 520)));

    // ClearSrn: the ink is gone, the live picture shows there again.
    QCOMPARE(program.send("DrawTool", "ClearSrn"), 0);
    QTRY_VERIFY(!isInk(pixelAt({600, 500})) && !isInk(pixelAt(capture)));

    // Exit ends the board; the program goes on.
    QCOMPARE(program.send("DrawTool", "Exit"), 0);
    QTRY_VERIFY_WITH_TIMEOUT(windowRect(QStringLiteral("画板")).isEmpty(), 10000);
    QVERIFY(program.send("DrawTool", "Switch") != 0);
    QCOMPARE(program.process().state(), QProcess::Running);
    QVERIFY(program.stop());
}

QTEST_MAIN(TestDrawToolWholeProgram)
#include "tst_drawtoolwholeprogram.moc"
