// The whole program with two virtual cameras on a 1920x1080 X server: the
// presenter shows the live desk, the thumbnail shows it too, the capture button
// writes a photo, and the background colour is saved at exit; with cameras
// that send what real ones send (Motion-JPEG, YUYV) too, and the photo is then
// the camera's own JPEG.
#include "camera/toolbargeometry.h"
#include "tests/common/wholeprogram.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// A JPEG's quantisation tables (its DQT segments): they tell the quality it
// was encoded at.
QByteArray quantisationTables(const QByteArray& jpeg)
{
    QByteArray tables;
    const auto* b = reinterpret_cast<const unsigned char*>(jpeg.constData());
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && b[at] == 0xff && b[at + 1] != 0xda) {
        const qsizetype length = (b[at + 2] << 8 | b[at + 3]) + 2;
        if (b[at + 1] == 0xdb)
            tables += jpeg.mid(at, length);
        at += length;
    }
    return tables;
}

QByteArray jpegAtQuality(int quality)
{
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", quality);
    return bytes;
}

} // namespace

class TestPresenterLive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void liveDeskPhotoAndExit_data();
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

void TestPresenterLive::liveDeskPhotoAndExit_data()
{
    QTest::addColumn<QString>("cameras");
    QTest::addColumn<int>("photoQuality");
    QTest::newRow("pixels") << "main:res=1280x720,sub:res=640x480" << 92;
    // The camera's JPEGs are quality 85; the program's own, 92.
    QTest::newRow("mjpeg and yuyv")
        << "main:res=1280x720:format=mjpeg,sub:res=640x480:format=yuyv" << 85;
}

void TestPresenterLive::liveDeskPhotoAndExit()
{
    QFETCH(QString, cameras);
    QFETCH(int, photoQuality);
    m_env.insert("DIVAZU_VIRTUAL_CAMERAS", cameras);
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
    // The name is claimed by an empty file first; the photo replaces it whole.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(photo).size() > 0, 10000);
    QImageReader reader(photo);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    QCOMPARE(reader.size(), QSize(1280, 720));
    QFile photoFile(photo);
    QVERIFY(photoFile.open(QIODevice::ReadOnly));
    const QByteArray tables = quantisationTables(photoFile.readAll());
    QVERIFY(!tables.isEmpty());
    QCOMPARE(tables, quantisationTables(jpegAtQuality(photoQuality)));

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
