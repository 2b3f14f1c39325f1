// The whole program with two virtual cameras on a 1920x1080 X server: the
// presenter shows the live desk, the thumbnail shows it too, the capture button
// writes a photo, and the background colour is saved at exit.
#include "camera/toolbargeometry.h"
#include "tests/common/wholeprogram.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString BuildDir = QStringLiteral(DIVAZU_BUILD_DIR);

void removeKey(const QString& path, const QByteArray& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray kept;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.trimmed().toLower().startsWith(key + "="))
            kept += line + '\n';
    file.close();
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(kept.chopped(1));
}

} // namespace

class TestPresenterLive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void liveDeskPhotoAndExit();

private:
    QTemporaryDir m_home;
    QProcessEnvironment m_env;
    QProcess m_program;
};

void TestPresenterLive::initTestCase()
{
    QVERIFY(m_home.isValid());
    QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1920, 1080));
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert("HOME", m_home.path());
    m_env.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
    m_env.insert("XDG_STATE_HOME", m_home.filePath("state"));
    m_env.insert("XDG_DATA_HOME", m_home.filePath("data"));
    m_env.insert("XDG_RUNTIME_DIR", m_home.path());
    m_env.insert("DIVAZU_VIRTUAL_CAMERAS", "main:res=1280x720,sub:res=640x480");
    m_env.remove("QT_QPA_PLATFORM");
    removeKey(BuildDir + "/conf.ini", "bkclr");
}

void TestPresenterLive::cleanupTestCase()
{
    if (m_program.state() != QProcess::NotRunning) {
        m_program.kill();
        m_program.waitForFinished(5000);
    }
}

void TestPresenterLive::liveDeskPhotoAndExit()
{
    m_program.setProcessEnvironment(m_env);
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
    m_program.start(BuildDir + "/divazudarozuizer");
    QVERIFY(m_program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(windowExists("ZedaZodid"), 20000);

    // The live area, clear of the thumbnail and the launcher bar.
    const QRect live(100, 200, 1500, 700);
    QTRY_VERIFY_WITH_TIMEOUT(distinctColours(grabScreen(live)) > 50, 15000);
    const QImage first = grabScreen(live);
    QTest::qWait(1000);
    const QImage second = grabScreen(live);
    QVERIFY(distinctColours(second) > 50);
    QVERIFY2(first != second, "the live picture did not change within a second");

    const QImage thumb = grabScreen(QRect(1718 + 4, 2 + 4, 192, 152));
    QVERIFY2(distinctColours(thumb) > 20, "the thumbnail shows no picture");

    const QString pictures = m_home.filePath("Documents/DivazuDarozuizer");
    const int before = QDir(pictures).entryList({"*.jpg"}, QDir::Files).size();
    const ToolbarGeometry g = toolbarGeometry(1920, 60);
    const QPoint capture =
        g.buttons[10] + QPoint(0, 1080 - 60) + QPoint(g.buttonSize / 2, g.buttonSize / 2);
    QCOMPARE(QProcess::execute("xdotool", {"mousemove", QString::number(capture.x()),
                                           QString::number(capture.y()), "click", "1"}),
             0);
    QTRY_COMPARE_WITH_TIMEOUT(QDir(pictures).entryList({"*.jpg"}, QDir::Files).size(), before + 1,
                              10000);
    const QString photo =
        QDir(pictures).filePath(QDir(pictures).entryList({"*.jpg"}, QDir::Files).constLast());
    QImageReader reader(photo);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    QCOMPARE(reader.size(), QSize(1280, 720));

    QProcess send;
    send.setProcessEnvironment(m_env);
    send.start(BuildDir + "/divazu-send", {"RuvadaRuvuv", "Exit"});
    QVERIFY(send.waitForFinished(10000));
    QVERIFY(m_program.waitForFinished(10000));
    QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program.exitCode(), 0);

    // Kept in the user's own configuration: the program's folder may be read-only.
    QFile conf(m_home.filePath("config/DivazuDarozuizer/conf.ini"));
    QVERIFY(conf.open(QIODevice::ReadOnly));
    QVERIFY2(conf.readAll().contains("bkclr"), "bkclr was not written at exit");
}

QTEST_MAIN(TestPresenterLive)
#include "tst_presenterlivewholeprogram.moc"
