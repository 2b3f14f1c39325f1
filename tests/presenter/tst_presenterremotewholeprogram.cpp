// The whole program on a 1920x1080 X server without a compositor, its main
// head showing a desk of four coloured quarters: "Photo" sent to the presenter
// writes a picture, the spotlight shows the live picture inside its ellipse
// and grey around it (and moves with the mouse), and "RotateR" turns the live
// picture a quarter clockwise.
#include "camera/toolbargeometry.h"
#include "tests/common/wholeprogram.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

enum Shade
{
    Red,
    Green,
    Blue,
    Yellow,
    Grey,       // the spotlight's surroundings
    Background, // the presenter's start colour around the picture
    Other,
};

const QRgb Shades[] = {qRgb(220, 30, 30),  qRgb(30, 200, 30),   qRgb(30, 30, 220),
                       qRgb(230, 220, 30), qRgb(100, 100, 100), qRgb(9, 96, 57)};

// The nearest of the known colours, or Other when none is near.
Shade shadeAt(const QImage& screen, const QPoint& at)
{
    // A small block, so that a single odd pixel does not decide.
    int r = 0, g = 0, b = 0;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const QRgb c = screen.pixel(at + QPoint(dx, dy));
            r += qRed(c);
            g += qGreen(c);
            b += qBlue(c);
        }
    }
    r /= 25;
    g /= 25;
    b /= 25;
    int best = Other;
    int bestDistance = 60 * 60 * 3;
    for (int i = 0; i < int(std::size(Shades)); ++i) {
        const int dr = r - qRed(Shades[i]), dg = g - qGreen(Shades[i]), db = b - qBlue(Shades[i]);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return Shade(best);
}

QList<Shade> shadesAt(const QList<QPoint>& points)
{
    const QImage screen = grabScreen();
    QList<Shade> shades;
    for (const QPoint& p : points)
        shades << shadeAt(screen, p);
    return shades;
}

// Quarters of the live picture: the 1280x720 desk fitted into the 1920x1020
// live area spans x 53 to 1866 over the full height, centred on (960, 510).
const QPoint TopLeft(660, 310);
const QPoint TopRight(1260, 310);
const QPoint BottomLeft(660, 710);
const QPoint BottomRight(1260, 710);

} // namespace

class TestPresenterRemote : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void photoSpotlightAndTurn();

private:
    void clickToolButton(int index);

    WholeProgram m_program;
};

void TestPresenterRemote::initTestCase()
{
    QVERIFY(m_program.isValid());
    QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1920, 1080));
    QImage desk(1280, 720, QImage::Format_RGB32);
    QPainter painter(&desk);
    painter.fillRect(0, 0, 640, 360, QColor(Shades[Red]));
    painter.fillRect(640, 0, 640, 360, QColor(Shades[Green]));
    painter.fillRect(0, 360, 640, 360, QColor(Shades[Blue]));
    painter.fillRect(640, 360, 640, 360, QColor(Shades[Yellow]));
    painter.end();
    QVERIFY(desk.save(m_program.path("desk.png")));
    m_program.environment().insert("DIVAZU_VIRTUAL_CAMERAS",
                                   "main:source=" + m_program.path("desk.png") +
                                       ":res=1280x720,sub:res=320x240");
}

void TestPresenterRemote::clickToolButton(int index)
{
    const ToolbarGeometry g = toolbarGeometry(1920, 60);
    const QPoint at = g.buttons[std::size_t(index)] + QPoint(0, 1080 - 60) +
                      QPoint(g.buttonSize / 2, g.buttonSize / 2);
    QCOMPARE(xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}),
             0);
}

void TestPresenterRemote::photoSpotlightAndTurn()
{
    QVERIFY(m_program.start());
    QTRY_VERIFY_WITH_TIMEOUT(windowExists("ZedaZodid"), 20000);
    const QList<QPoint> quarters{TopLeft, TopRight, BottomLeft, BottomRight};
    QTRY_COMPARE_WITH_TIMEOUT(shadesAt(quarters), (QList<Shade>{Red, Green, Blue, Yellow}), 15000);

    // "Photo": one picture of the desk in the picture folder.
    const QDir pictures(m_program.path("home/Documents/DivazuDarozuizer"));
    QCOMPARE(m_program.send("ZedaZodid", "Photo"), 0);
    const QStringList photos = pictures.entryList({"*.jpg"}, QDir::Files);
    QCOMPARE(photos.size(), 1);
    const QImage photo(pictures.filePath(photos[0]));
    QCOMPARE(photo.size(), QSize(1280, 720));
    QCOMPARE(shadeAt(photo.convertToFormat(QImage::Format_RGB32), QPoint(320, 180)), Red);

    // The spotlight: the live picture inside the ellipse (100,100)-(300,200),
    // grey everywhere else above the toolbar.
    clickToolButton(16);
    const QList<QPoint> probes{QPoint(200, 150), TopLeft, BottomRight, QPoint(960, 1000),
                               QPoint(200, 300)};
    QTRY_COMPARE_WITH_TIMEOUT(shadesAt(probes), (QList<Shade>{Red, Grey, Grey, Grey, Grey}), 5000);
    // Dragged from its middle, the ellipse moves with the mouse.
    QCOMPARE(xdotool({"mousemove", "200", "150", "mousedown", "1", "mousemove", "400", "250",
                      "mousemove", "700", "400", "mouseup", "1"}),
             0);
    QTRY_COMPARE_WITH_TIMEOUT(shadesAt({QPoint(200, 150), QPoint(700, 400)}),
                              (QList<Shade>{Grey, Red}), 5000);
    clickToolButton(16);
    QTRY_COMPARE_WITH_TIMEOUT(shadesAt(quarters), (QList<Shade>{Red, Green, Blue, Yellow}), 5000);

    // "RotateR": a quarter turn clockwise about the centre; the turned picture
    // is 1020 wide, so the background shows left and right of it.
    QCOMPARE(m_program.send("ZedaZodid", "RotateR"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(shadesAt(quarters), (QList<Shade>{Blue, Red, Yellow, Green}), 5000);
    QCOMPARE(shadesAt({QPoint(200, 510), QPoint(1700, 510)}),
             (QList<Shade>{Background, Background}));
    QCOMPARE(pictures.entryList({"*.jpg"}, QDir::Files).size(), 1);

    QCOMPARE(m_program.send("RuvadaRuvuv", "Exit"), 0);
    QVERIFY(m_program.process().waitForFinished(10000));
    QCOMPARE(m_program.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program.process().exitCode(), 0);
    QCOMPARE(m_program.send("ZedaZodid", "Photo"), 1);
}

QTEST_MAIN(TestPresenterRemote)
#include "tst_presenterremotewholeprogram.moc"
