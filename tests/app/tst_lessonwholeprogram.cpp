// A lesson with the whole program on a 1920x1080 X server and two virtual
// cameras: what a teacher meets beyond the picture tools. Notices that must
// not end the program, photos that say where they went, a web address that
// no browser opens, the lock sign, keys (Space, Esc) and window names.
#include "camera/toolbargeometry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString BuildDir = QStringLiteral(DIVAZU_BUILD_DIR);
const QSize Screen(1920, 1080);
const QString NoOffice = QStringLiteral("/opt/no-office/soffice");
const QString Address = QStringLiteral("https://www.example.com/lesson/12");
const QRgb Background = qRgb(9, 96, 57);

QString run(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(5000) || tool.exitCode() != 0)
        return QString();
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

QString xdotool(const QStringList& arguments)
{
    return run(QStringLiteral("xdotool"), arguments);
}

// The top-level window with that exact name: its place, size and whether it is on screen.
struct Window
{
    QRect rect;
    bool shown = false;
};

Window window(const QString& name)
{
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-name"), name});
    Window w;
    const auto number = [&](const char* field) {
        const QRegularExpressionMatch m =
            QRegularExpression(QLatin1String(field) + QStringLiteral(":\\s+(-?\\d+)")).match(info);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    w.rect = QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"),
                   number("Width"), number("Height"));
    w.shown = info.contains(QLatin1String("Map State: IsViewable"));
    return w;
}

bool shown(const QString& name)
{
    return window(name).shown;
}

QImage grab(const QRect& rect)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

int distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y) & 0xffffff);
    return int(colours.size());
}

// Share of the pixels that differ clearly between two pictures of one size.
double changed(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                    std::abs(qBlue(p) - qBlue(q)) >
                90)
                ++count;
        }
    return double(count) / (a.width() * a.height());
}

bool allBackground(const QImage& image)
{
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if ((image.pixel(x, y) & 0xffffff) != (Background & 0xffffff))
                return false;
    return true;
}

bool click(const QPoint& at, int times = 1)
{
    return QProcess::execute("xdotool", {"mousemove", QString::number(at.x()),
                                         QString::number(at.y()), "click", "--repeat",
                                         QString::number(times), "--delay", "80", "1"}) == 0;
}

bool moveMouse(const QPoint& to)
{
    return QProcess::execute("xdotool",
                             {"mousemove", QString::number(to.x()), QString::number(to.y())}) == 0;
}

bool key(const QString& keys)
{
    return QProcess::execute("xdotool", {"key", keys}) == 0;
}

// Gives the window with that name the keyboard and presses keys there.
bool keyTo(const QString& name, const QString& keys)
{
    const QString id = xdotool({"search", "--name", "^" + name + "$"}).section('\n', 0, 0);
    if (id.isEmpty())
        return false;
    xdotool({"windowfocus", id});
    return key(keys);
}

// The centre of launcher button `index`, counted from the top.
QPoint launcherButton(int index)
{
    const QString bar = xdotool({"search", "--name", "^RuvadaRuvuv$"}).section('\n', 0, 0);
    // Nothing keeps the bar above full-screen windows without a window manager.
    xdotool({"windowraise", bar});
    const QRegularExpressionMatch position =
        QRegularExpression("Position: (\\d+),(\\d+)").match(xdotool({"getwindowgeometry", bar}));
    if (!position.hasMatch())
        return QPoint(-1, -1);
    return QPoint(position.captured(1).toInt() + 20,
                  position.captured(2).toInt() + index * 32 + 15);
}

enum LauncherButton
{
    Compare = 0,
    PowerPoint = 2,
    Snap = 4,
    Presenter = 5,
    Desktop = 6,
};

// The centre of the presenter's toolbar button `index` (left to right).
QPoint toolButton(int index)
{
    const int panel = toolbarPanelHeight(Screen.height());
    const ToolbarGeometry g = toolbarGeometry(Screen.width(), panel);
    return g.buttons[std::size_t(index)] + QPoint(0, Screen.height() - panel) +
           QPoint(g.buttonSize / 2, g.buttonSize / 2);
}

enum ToolButton
{
    RotateLeft = 7,
    RotateRight = 8,
    ReadBarcode = 15,
};

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestLessonWholeProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void photoSaysWhereItWent();
    void closingANoticeKeepsTheProgram();
    void unopenedAddressIsShown();
    void lockSignGoesWithTheLock();
    void spaceDoesNotPressAgain();
    void escapeGoesBack();
    void windowsHaveNames();
    void emptyReadSaysNoBarcode();

private:
    void start(const QString& cameras);
    void exitProgram();
    int photoCount() const
    {
        return int(QDir(m_pictures).entryList({"*.jpg"}, QDir::Files).size());
    }
    int send(const QString& title, const QString& text)
    {
        QProcess sender;
        sender.setProcessEnvironment(m_program.processEnvironment());
        sender.start(BuildDir + "/divazu-send", {title, text});
        return sender.waitForFinished(10000) ? sender.exitCode() : -1;
    }
    QByteArray log() const { return readAll(m_log); }
    QByteArray opened() const { return readAll(m_opened); }

    QTemporaryDir m_home;
    QString m_pictures;
    QString m_log;
    QString m_opened;
    QProcessEnvironment m_env;
    QProcess m_program;
};

void TestLessonWholeProgram::initTestCase()
{
    QVERIFY(m_home.isValid());
    QCOMPARE(QGuiApplication::primaryScreen()->size(), Screen);
    m_pictures = m_home.filePath("Documents/DivazuDarozuizer");
    m_log = m_home.filePath("divazudarozu.log");
    m_opened = m_home.filePath("opened.txt");

    // The desktop's opener: notes what it was asked to open; no browser takes
    // a web address, as on a classroom PC without one.
    QVERIFY(QDir(m_home.path()).mkpath("bin"));
    QFile opener(m_home.filePath("bin/xdg-open"));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\necho \"$*\" >> '" + m_opened.toLocal8Bit() +
                 "'\ncase \"$1\" in http*) exit 3 ;; esac\nexit 0\n");
    opener.close();
    QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // The office program is set to a path where there is none.
    QVERIFY(QDir().mkpath(m_pictures));
    QFile conf(m_pictures + "/conf.ini");
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[quelvo]\r\npptpath=" + NoOffice.toLocal8Bit() + "\r\n");
    conf.close();

    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert("HOME", m_home.path());
    m_env.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
    m_env.insert("XDG_STATE_HOME", m_home.filePath("state"));
    m_env.insert("XDG_DATA_HOME", m_home.filePath("data"));
    m_env.insert("XDG_RUNTIME_DIR", m_home.path());
    m_env.insert("DIVAZU_LOG_FILE", m_log);
    m_env.insert("PATH", m_home.filePath("bin") + ":" + m_env.value("PATH"));
    m_env.remove("QT_QPA_PLATFORM");
    m_env.remove("WAYLAND_DISPLAY");
    start("main,sub");
}

void TestLessonWholeProgram::start(const QString& cameras)
{
    QProcessEnvironment env = m_env;
    env.insert("DIVAZU_VIRTUAL_CAMERAS", cameras);
    m_program.setProcessEnvironment(env);
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
    m_program.start(BuildDir + "/divazudarozuizer");
    QVERIFY(m_program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(shown("ZedaZodid"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(distinctColours(grab(QRect(100, 200, 1500, 700))) > 50, 15000);
}

void TestLessonWholeProgram::exitProgram()
{
    if (m_program.state() == QProcess::NotRunning)
        return;
    send("RuvadaRuvuv", "Exit");
    if (!m_program.waitForFinished(10000)) {
        m_program.kill();
        m_program.waitForFinished(5000);
    }
}

void TestLessonWholeProgram::cleanupTestCase()
{
    exitProgram();
}

void TestLessonWholeProgram::photoSaysWhereItWent()
{
    QVERIFY(moveMouse(QPoint(960, 700)));
    const int before = photoCount();
    QCOMPARE(send("ZedaZodid", "Photo"), 0);
    QCOMPARE(photoCount(), before + 1);
    QTRY_VERIFY_WITH_TIMEOUT(shown("文件已保存"), 3000);
    QElapsedTimer clock;
    clock.start();

    // At the screen's top edge, off the middle of the picture.
    const QRect notice = window("文件已保存").rect;
    QCOMPARE(notice.topLeft(), QPoint(16, 16));
    QVERIFY2(!notice.intersects(QRect(480, 270, 960, 540)),
             qPrintable(QString::number(notice.width())));
    QVERIFY(notice.height() < 150);
    QVERIFY(log().contains("已保存: " + m_pictures.toLocal8Bit()));
    // Nothing modal came up with it: the presenter still takes window messages.
    QCOMPARE(send("ZedaZodid", "ZommIn"), 0);
    QCOMPARE(send("ZedaZodid", "ZommOut"), 0);

    // It goes by itself after about two seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!shown("文件已保存"), 5000);
    QVERIFY2(clock.elapsed() > 1500, qPrintable(QString::number(clock.elapsed())));

    // A click on it opens the folder.
    QCOMPARE(send("ZedaZodid", "Photo"), 0);
    QTRY_VERIFY_WITH_TIMEOUT(shown("文件已保存"), 3000);
    QVERIFY(click(notice.topLeft() + QPoint(20, 20)));
    QTRY_VERIFY_WITH_TIMEOUT(opened().contains(m_pictures.toUtf8()), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!shown("文件已保存"), 1000);
}

void TestLessonWholeProgram::closingANoticeKeepsTheProgram()
{
    // "桌面" hides the presenter; "PPT" then finds no office program.
    QVERIFY(click(launcherButton(Desktop)));
    QTRY_VERIFY_WITH_TIMEOUT(!shown("ZedaZodid"), 5000);
    QVERIFY(click(launcherButton(PowerPoint)));
    QTRY_VERIFY_WITH_TIMEOUT(shown("提示"), 5000);
    // The notice names the path that holds no program.
    QVERIFY(log().contains("找不到PPT程序： " + NoOffice.toLocal8Bit()));
    QVERIFY(keyTo("提示", "Return"));
    QTRY_VERIFY_WITH_TIMEOUT(!shown("提示"), 5000);
    QTest::qWait(500);
    QCOMPARE(m_program.state(), QProcess::Running);
    QCOMPARE(send("RuvadaRuvuv", "Hello"), 0);

    // The same for the hot key's notice.
    QVERIFY(key("ctrl+shift+q"));
    QTRY_VERIFY_WITH_TIMEOUT(shown("提示"), 5000);
    QVERIFY(keyTo("提示", "Return"));
    QTRY_VERIFY_WITH_TIMEOUT(!shown("提示"), 5000);
    QTest::qWait(500);
    QCOMPARE(m_program.state(), QProcess::Running);
    QCOMPARE(send("RuvadaRuvuv", "Hello"), 0);
    QVERIFY(!log().contains("OnExit"));

    QVERIFY(click(launcherButton(Presenter)));
    QTRY_VERIFY_WITH_TIMEOUT(shown("ZedaZodid"), 5000);
}

void TestLessonWholeProgram::unopenedAddressIsShown()
{
    // The desk's QR code holds a web address; the opener finds no browser.
    QVERIFY(click(toolButton(ReadBarcode)));
    QTRY_VERIFY_WITH_TIMEOUT(opened().contains(Address.toUtf8()), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(shown("条码识别结果"), 5000);
    QVERIFY(log().contains("网址无法打开: " + Address.toUtf8()));
    // Large: the address alone is set in a font taller than 40 pixels.
    QVERIFY2(window("条码识别结果").rect.height() > 120,
             qPrintable(QString::number(window("条码识别结果").rect.height())));
    QVERIFY(keyTo("条码识别结果", "Return"));
    QTRY_VERIFY_WITH_TIMEOUT(!shown("条码识别结果"), 5000);
}

void TestLessonWholeProgram::lockSignGoesWithTheLock()
{
    // The sign stands above the middle of the live area.
    const QRect sign(Screen.width() / 2 - 60, Screen.height() / 2 - 180, 60, 60);
    const QPoint picture(400, 700);
    QVERIFY(moveMouse(picture));
    const QImage open = grab(sign);

    QVERIFY(click(picture, 2));
    QTRY_VERIFY_WITH_TIMEOUT(changed(grab(sign), open) > 0.3, 5000);
    QVERIFY(log().contains("m_bLock = 1"));

    // A double-click on the locked picture unlocks it, and the sign goes.
    QVERIFY(click(picture, 2));
    QTRY_VERIFY_WITH_TIMEOUT(changed(grab(sign), open) < 0.05, 5000);
}

void TestLessonWholeProgram::spaceDoesNotPressAgain()
{
    // Landscape fills the width but for a narrow band; turned upright, the
    // background shows far into the screen's left side.
    const QRect left(100, 300, 60, 400);
    QVERIFY(!allBackground(grab(left)));
    QVERIFY(click(toolButton(RotateRight)));
    QTRY_VERIFY_WITH_TIMEOUT(allBackground(grab(left)), 5000);
    QVERIFY(key("space"));
    QTest::qWait(700);
    QVERIFY2(allBackground(grab(left)), "Space turned the picture again");
    QVERIFY(click(toolButton(RotateLeft)));
    QTRY_VERIFY_WITH_TIMEOUT(!allBackground(grab(left)), 5000);
}

void TestLessonWholeProgram::escapeGoesBack()
{
    QVERIFY(click(launcherButton(Compare)));
    QTRY_VERIFY_WITH_TIMEOUT(shown("同屏对比"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!shown("ZedaZodid"), 5000);
    // The first cell's full-screen button.
    QVERIFY(click(QPoint(60 + 192 + 12, 1040 - 30 + 12)));
    QTRY_VERIFY_WITH_TIMEOUT(shown("图片查看"), 5000);

    QVERIFY(moveMouse(QPoint(960, 540)));
    QVERIFY(key("Escape"));
    QTRY_VERIFY_WITH_TIMEOUT(!shown("图片查看"), 5000);
    QVERIFY(shown("同屏对比"));
    QVERIFY(key("Escape"));
    QTRY_VERIFY_WITH_TIMEOUT(!shown("同屏对比"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(shown("ZedaZodid"), 5000);
}

void TestLessonWholeProgram::windowsHaveNames()
{
    QVERIFY(click(launcherButton(Snap)));
    QTRY_VERIFY_WITH_TIMEOUT(shown("抓图"), 5000);
    // Every window the program made so far (presenter, comparison, viewer,
    // snapshot, notices): none is named after its class.
    const QStringList ids =
        xdotool({"search", "--pid", QString::number(m_program.processId())}).split('\n');
    QVERIFY(ids.size() > 5);
    static const QRegularExpression className(QStringLiteral("^Q[A-Z][A-Za-z]+$"));
    for (const QString& id : ids) {
        const QString name = xdotool({"getwindowname", id});
        QVERIFY2(!className.match(name).hasMatch(), qPrintable(name));
    }
    QVERIFY(click(launcherButton(Presenter)));
    QTRY_VERIFY_WITH_TIMEOUT(shown("ZedaZodid"), 5000);
}

void TestLessonWholeProgram::emptyReadSaysNoBarcode()
{
    exitProgram();
    // A desk with writing but no code on it.
    QImage desk(1280, 720, QImage::Format_RGB32);
    desk.fill(Qt::white);
    QPainter painter(&desk);
    painter.setFont(QFont(QString(), 40));
    painter.drawText(desk.rect(), Qt::AlignCenter, QStringLiteral("没有条码的一页"));
    painter.end();
    const QString source = m_home.filePath("desk.png");
    QVERIFY(desk.save(source));
    start("main:source=" + source);

    QVERIFY(click(toolButton(ReadBarcode)));
    QTRY_VERIFY_WITH_TIMEOUT(shown("条码识别结果"), 10000);
    QVERIFY(log().contains("条码识别结果: 未发现条码"));
    QVERIFY(keyTo("条码识别结果", "Return"));
    QTRY_VERIFY_WITH_TIMEOUT(!shown("条码识别结果"), 5000);
}

QTEST_MAIN(TestLessonWholeProgram)
#include "tst_lessonwholeprogram.moc"
