// The whole program on a 1920x1080 X server without a compositor, its main
// head showing a desk of four coloured quarters: "Photo" sent to the presenter
// writes a picture, the spotlight shows the live picture inside its ellipse
// and grey around it (and moves with the mouse), and "RotateR" turns the live
// picture a quarter clockwise.
#include "camera/toolbargeometry.h"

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

const QString BuildDir = QStringLiteral(DIVAZU_BUILD_DIR);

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

QImage screenshot()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_RGB32);
}

QList<Shade> shadesAt(const QList<QPoint>& points)
{
    const QImage screen = screenshot();
    QList<Shade> shades;
    for (const QPoint& p : points)
        shades << shadeAt(screen, p);
    return shades;
}

bool windowExists(const QString& title)
{
    QProcess search;
    search.start("xdotool", {"search", "--name", "^" + title + "$"});
    return search.waitForFinished(5000) && search.exitCode() == 0 &&
           !search.readAllStandardOutput().trimmed().isEmpty();
}

int xdotool(const QStringList& arguments)
{
    return QProcess::execute("xdotool", arguments);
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
    void cleanupTestCase();
    void photoSpotlightAndTurn();

private:
    int send(const QString& title, const QString& text);
    void clickToolButton(int index);

    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
    QProcess m_program;
};

void TestPresenterRemote::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1920, 1080));
    QDir root(m_dir.path());
    for (const char* sub : {"bin", "home", "run", "state"})
        QVERIFY(root.mkpath(QLatin1String(sub)));
    QFile::setPermissions(root.filePath("run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A copy of the program, so that its conf.ini lands here.
    QVERIFY(QFile::copy(BuildDir + "/divazudarozuizer", root.filePath("bin/divazudarozuizer")));

    QImage desk(1280, 720, QImage::Format_RGB32);
    QPainter painter(&desk);
    painter.fillRect(0, 0, 640, 360, QColor(Shades[Red]));
    painter.fillRect(640, 0, 640, 360, QColor(Shades[Green]));
    painter.fillRect(0, 360, 640, 360, QColor(Shades[Blue]));
    painter.fillRect(640, 360, 640, 360, QColor(Shades[Yellow]));
    painter.end();
    QVERIFY(desk.save(root.filePath("desk.png")));

    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert("HOME", root.filePath("home"));
    m_env.insert("XDG_CONFIG_HOME", root.filePath("home/.config"));
    m_env.insert("XDG_DATA_HOME", root.filePath("home/.local"));
    m_env.insert("XDG_STATE_HOME", root.filePath("state"));
    m_env.insert("XDG_RUNTIME_DIR", root.filePath("run"));
    m_env.insert("DIVAZU_VIRTUAL_CAMERAS",
                 "main:source=" + root.filePath("desk.png") + ":res=1280x720,sub:res=320x240");
    m_env.remove("QT_QPA_PLATFORM");
    m_env.remove("WAYLAND_DISPLAY");
}

void TestPresenterRemote::cleanupTestCase()
{
    if (m_program.state() != QProcess::NotRunning) {
        m_program.kill();
        m_program.waitForFinished(5000);
    }
}

int TestPresenterRemote::send(const QString& title, const QString& text)
{
    QProcess sender;
    sender.setProcessEnvironment(m_env);
    sender.start(BuildDir + "/divazu-send", {title, text});
    if (!sender.waitForFinished(10000))
        return -1;
    return sender.exitCode();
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
    m_program.setProcessEnvironment(m_env);
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
    m_program.start(m_dir.filePath("bin/divazudarozuizer"));
    QVERIFY(m_program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(windowExists("ZedaZodid"), 20000);
    const QList<QPoint> quarters{TopLeft, TopRight, BottomLeft, BottomRight};
    QTRY_COMPARE_WITH_TIMEOUT(shadesAt(quarters), (QList<Shade>{Red, Green, Blue, Yellow}), 15000);

    // "Photo": one picture of the desk in the picture folder.
    const QDir pictures(m_dir.filePath("home/Documents/DivazuDarozuizer"));
    QCOMPARE(send("ZedaZodid", "Photo"), 0);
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
    QCOMPARE(send("ZedaZodid", "RotateR"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(shadesAt(quarters), (QList<Shade>{Blue, Red, Yellow, Green}), 5000);
    QCOMPARE(shadesAt({QPoint(200, 510), QPoint(1700, 510)}),
             (QList<Shade>{Background, Background}));
    QCOMPARE(pictures.entryList({"*.jpg"}, QDir::Files).size(), 1);

    QCOMPARE(send("RuvadaRuvuv", "Exit"), 0);
    QVERIFY(m_program.waitForFinished(10000));
    QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program.exitCode(), 0);
    QCOMPARE(send("ZedaZodid", "Photo"), 1);
}

QTEST_MAIN(TestPresenterRemote)
#include "tst_presenterremote.moc"
