// The whole program with virtual cameras on an X server: the launcher's
// "编辑" opens the capture window with the library's live preview in it, and
// its "拍照" writes a picture into the capture folder.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

const QString kProgram = QStringLiteral(DIVAZU_BUILD_DIR "/divazudarozuizer");
const QString kSend = QStringLiteral(DIVAZU_BUILD_DIR "/divazu-send");

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Where xwininfo finds the window with that name; empty when there is none
// or it is not mapped.
QRect windowRect(const QString& name)
{
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-name"), name});
    if (!xwininfo.waitForFinished(5000) || xwininfo.exitCode() != 0)
        return {};
    const QString text = QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
    if (!text.contains(QStringLiteral("IsViewable")))
        return {};
    auto value = [&text](const char* key) {
        const QRegularExpression line(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(key)));
        return line.match(text).captured(1).toInt();
    };
    return QRect(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
                 value("Height"));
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
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y) & 0xffffff);
    return int(colours.size());
}

bool click(const QPoint& at)
{
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("mousemove"), QString::number(at.x()),
                              QString::number(at.y()), QStringLiteral("click"),
                              QStringLiteral("1")}) == 0;
}

} // namespace

class TestCaptureWholeProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void editOpensTheCaptureWindowAndCaptures();

private:
    int send(const QString& title, const QString& text);

    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
    QString m_log;
    QProcess m_program;
};

void TestCaptureWholeProgram::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server (xvfb-run)");
    QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1920, 1080));

    // A copy of the program, so that its own conf.ini lands here.
    QDir root(m_dir.path());
    for (const char* sub : {"bin", "home", "run", "state"})
        QVERIFY(root.mkpath(QLatin1String(sub)));
    QFile::setPermissions(root.filePath("run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(QFile::copy(kProgram, root.filePath("bin/divazudarozuizer")));
    m_log = root.filePath("divazudarozu.log");

    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert("HOME", root.filePath("home"));
    m_env.insert("XDG_CONFIG_HOME", root.filePath("home/.config"));
    m_env.insert("XDG_DATA_HOME", root.filePath("home/.local"));
    m_env.insert("XDG_STATE_HOME", root.filePath("state"));
    m_env.insert("XDG_RUNTIME_DIR", root.filePath("run"));
    m_env.insert("DIVAZU_LOG_FILE", m_log);
    m_env.insert("DIVAZU_VIRTUAL_CAMERAS", "main:res=1280x720,sub:res=640x480");
    m_env.remove("QT_QPA_PLATFORM");
    m_env.remove("WAYLAND_DISPLAY");
}

void TestCaptureWholeProgram::cleanupTestCase()
{
    if (m_program.state() != QProcess::NotRunning) {
        m_program.kill();
        m_program.waitForFinished(5000);
    }
}

int TestCaptureWholeProgram::send(const QString& title, const QString& text)
{
    QProcess sender;
    sender.setProcessEnvironment(m_env);
    sender.start(kSend, {title, text});
    return sender.waitForFinished(10000) ? sender.exitCode() : -1;
}

void TestCaptureWholeProgram::editOpensTheCaptureWindowAndCaptures()
{
    m_program.setProcessEnvironment(m_env);
    m_program.setWorkingDirectory(m_dir.path());
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
    m_program.start(m_dir.filePath("bin/divazudarozuizer"), {});
    QVERIFY(m_program.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(readAll(m_log).contains("初始化设置完成"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!windowRect("RuvadaRuvuv").isEmpty(), 10000);
    QVERIFY(windowRect(QStringLiteral("高拍仪")).isEmpty());

    // "编辑" is the fourth of the bar's eight buttons, 2 pixels apart.
    const QRect bar = windowRect("RuvadaRuvuv");
    const int buttonHeight = (bar.height() - 7 * 2) / 8;
    QVERIFY(
        click(bar.topLeft() + QPoint(bar.width() / 2, 3 * (buttonHeight + 2) + buttonHeight / 2)));
    QTRY_VERIFY_WITH_TIMEOUT(!windowRect(QStringLiteral("高拍仪")).isEmpty(), 10000);
    const QRect window = windowRect(QStringLiteral("高拍仪"));
    QCOMPARE(window.size(), QSize(900, 584));

    // The preview fills what the button column (220) and the folder bar (60)
    // leave; the live desk is painted in its middle and keeps moving.
    const QRect preview(window.x() + 80, window.y() + 120, 900 - 220 - 160, 584 - 60 - 240);
    QTRY_VERIFY_WITH_TIMEOUT(distinctColours(grab(preview)) > 50, 15000);
    const QImage first = grab(preview);
    QTest::qWait(1000);
    QVERIFY2(grab(preview) != first, "the preview did not change within a second");

    // "拍照": the top button of the column, 220 wide at the right.
    const QString folder = m_dir.filePath("home/Documents/DivazuDarozuizer");
    QCOMPARE(QDir(folder).entryList({"*.jpg"}, QDir::Files).size(), 0);
    QVERIFY(click(window.topLeft() + QPoint(900 - 220 + 70 + 46, 12 + 14)));
    QTRY_COMPARE_WITH_TIMEOUT(QDir(folder).entryList({"*.jpg"}, QDir::Files).size(), 1, 10000);
    const QString photo =
        QDir(folder).filePath(QDir(folder).entryList({"*.jpg"}, QDir::Files).constFirst());
    QVERIFY(QRegularExpression("/\\d{14}\\.jpg$").match(photo).hasMatch());
    QImageReader reader(photo);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    QCOMPARE(reader.size(), QSize(1280, 720));

    // "关闭窗口" hides the window; the program goes on.
    QVERIFY(click(window.topLeft() + QPoint(780 + 46, 584 - 60 + 20 + 14)));
    QTRY_VERIFY_WITH_TIMEOUT(windowRect(QStringLiteral("高拍仪")).isEmpty(), 5000);

    QCOMPARE(send("RuvadaRuvuv", "Exit"), 0);
    QVERIFY(m_program.waitForFinished(10000));
    QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program.exitCode(), 0);
}

QTEST_MAIN(TestCaptureWholeProgram)
#include "tst_capturewholeprogram.moc"
