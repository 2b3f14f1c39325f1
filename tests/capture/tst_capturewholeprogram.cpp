// The whole program with virtual cameras on an X server: the launcher's
// "编辑" opens the capture window with the library's live preview in it, and
// its "拍照" writes a picture into the capture folder.
#include "tests/common/wholeprogram.h"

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

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestCaptureWholeProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void editOpensTheCaptureWindowAndCaptures();

private:
    WholeProgram m_program{QStringLiteral("main:res=1280x720,sub:res=640x480")};
    QString m_log;
};

void TestCaptureWholeProgram::initTestCase()
{
    QVERIFY(m_program.isValid());
    QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server (xvfb-run)");
    QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1920, 1080));
    m_log = m_program.path("divazudarozu.log");
    m_program.environment().insert("DIVAZU_LOG_FILE", m_log);
}

void TestCaptureWholeProgram::editOpensTheCaptureWindowAndCaptures()
{
    m_program.process().setWorkingDirectory(m_program.path("."));
    QVERIFY(m_program.start());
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
    QTRY_VERIFY_WITH_TIMEOUT(distinctColours(grabScreen(preview), 3) > 50, 15000);
    const QImage first = grabScreen(preview);
    QTest::qWait(1000);
    QVERIFY2(grabScreen(preview) != first, "the preview did not change within a second");

    // "拍照": the top button of the column, 220 wide at the right.
    const QString folder = m_program.path("home/Documents/DivazuDarozuizer");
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

    QCOMPARE(m_program.send("RuvadaRuvuv", "Exit"), 0);
    QVERIFY(m_program.process().waitForFinished(10000));
    QCOMPARE(m_program.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program.process().exitCode(), 0);
}

QTEST_MAIN(TestCaptureWholeProgram)
#include "tst_capturewholeprogram.moc"
