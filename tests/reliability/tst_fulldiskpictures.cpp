#include "cameralib/outputs/imagewriter.h"
#include "tests/common/filesizelimit.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

// Pictures saved to a full disk: a small picture fits in the file's write
// buffer, so only the final flush meets the full disk; it must still come
// back as a failure and leave no cut picture behind.
class TestFullDiskPictures : public QObject
{
    Q_OBJECT

private slots:
    void pictureThatDoesNotFit_data();
    void pictureThatDoesNotFit();
};

void TestFullDiskPictures::pictureThatDoesNotFit_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("side");
    QTest::newRow("small JPEG") << QStringLiteral("jpg") << 64;
    QTest::newRow("small PNG") << QStringLiteral("png") << 64;
    QTest::newRow("large JPEG") << QStringLiteral("jpg") << 1024;
}

void TestFullDiskPictures::pictureThatDoesNotFit()
{
    QFETCH(QString, suffix);
    QFETCH(int, side);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x ^ y) % 256));
    QString error;
    const QByteArray bytes = ImageWriter::encode(image, suffix, &error);
    QVERIFY2(bytes.size() > 200, qPrintable(error));
    const QString path = dir.filePath(QStringLiteral("picture.") + suffix);

    OutputResult written;
    {
        const FileSizeLimit limit(rlim_t(bytes.size() / 2));
        if (!limit.ok())
            QSKIP("the file size limit cannot be lowered here");
        written = ImageWriter::writeFile(bytes, path);
    }
    QVERIFY(!written);
    QVERIFY(!written.error.isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(TestFullDiskPictures)
#include "tst_fulldiskpictures.moc"
