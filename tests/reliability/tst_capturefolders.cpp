#include "capture/qvideowidget.h"
#include "tests/capture/capturetestsupport.h"
#include "tests/common/filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Like the camera library, fails when the picture could not be written.
class WritingCamera : public FakeCaptureCamera
{
public:
    bool capture(int index, const QString& path) override
    {
        FakeCaptureCamera::capture(index, path);
        if (QFileInfo(path).isFile())
            return true;
        error = QStringLiteral("cannot write the picture");
        return false;
    }
};

// The size of the JPEG the stand-in camera writes.
qsizetype fakePictureSize()
{
    QTemporaryDir dir;
    FakeCaptureCamera camera;
    const QString path = dir.filePath(QStringLiteral("probe.jpg"));
    camera.capture(0, path);
    return QFileInfo(path).size();
}

} // namespace

// The capture window's photo and PDF buttons when the folders they write to
// cannot be made or the disk is full: the teacher is told, in words, and no
// broken file is left where pictures are kept.
class TestCaptureFolders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void failureIsShown_data();
    void failureIsShown();

private:
    QTemporaryDir m_dir;
};

void TestCaptureFolders::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("DIVAZU_LOG_FILE", QFile::encodeName(m_dir.filePath(QStringLiteral("capture.log"))));
    // A plain file where a folder is wanted: nothing can be made below it,
    // whoever runs the test.
    QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
}

void TestCaptureFolders::failureIsShown_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QString>("broken"); // capture, temporary or disk
    QTest::addColumn<QString>("message");

    QTest::newRow("photo, capture folder cannot be made")
        << QByteArray("pushButtonCapture") << QStringLiteral("capture")
        << QStringLiteral("照片无法保存");
    QTest::newRow("PDF, capture folder cannot be made")
        << QByteArray("pushButtonPDFCap") << QStringLiteral("capture")
        << QStringLiteral("PDF无法保存");
    QTest::newRow("PDF, temporary folder cannot be made")
        << QByteArray("pushButtonPDFCap") << QStringLiteral("temporary")
        << QStringLiteral("PDF无法保存");
    QTest::newRow("PDF, disk full") << QByteArray("pushButtonPDFCap") << QStringLiteral("disk")
                                    << QStringLiteral("PDF无法保存");
}

void TestCaptureFolders::failureIsShown()
{
    QFETCH(QByteArray, button);
    QFETCH(QString, broken);
    QFETCH(QString, message);

    static int round = 0;
    ++round;
    const QString capture = m_dir.filePath(QStringLiteral("capture %1").arg(round));
    const QString temporary = m_dir.filePath(QStringLiteral("tmp %1/").arg(round));
    QVERIFY(QDir().mkpath(capture));
    QVERIFY(QDir().mkpath(temporary));
    const QString unmakeable = m_dir.filePath(QStringLiteral("blocker/below"));

    auto camera = std::make_unique<WritingCamera>();
    auto context = std::make_unique<TestCaptureContext>();
    context->capture = broken == QLatin1String("capture") ? unmakeable : capture;
    context->temporary = broken == QLatin1String("temporary") ? unmakeable + '/' : temporary;
    context->data = m_dir.filePath(QStringLiteral("data"));
    context->program = m_dir.filePath(QStringLiteral("program/"));
    QVideoWidget widget(std::move(camera), std::move(context));
    auto* pushButton = widget.findChild<QPushButton*>(QString::fromLatin1(button));
    QVERIFY(pushButton);

    ModalCatcher catcher;
    catcher.arm();
    {
        // Room for the camera's picture, not for the PDF around it.
        std::unique_ptr<FileSizeLimit> limit;
        if (broken == QLatin1String("disk")) {
            limit = std::make_unique<FileSizeLimit>(rlim_t(fakePictureSize() + 64));
            if (!limit->ok())
                QSKIP("the file size limit cannot be lowered here");
        }
        QTest::mouseClick(pushButton, Qt::LeftButton);
    }
    QTRY_VERIFY(catcher.seen);
    QCOMPARE(catcher.title, QStringLiteral("提示"));
    QVERIFY2(catcher.text.startsWith(message), qPrintable(catcher.text));
    // Nothing half-written stays among the teacher's files.
    QCOMPARE(QDir(capture).entryList(QDir::Files), QStringList());
}

QTEST_MAIN(TestCaptureFolders)
#include "tst_capturefolders.moc"
