/*
 * Tests the picture writer and the in-place file operations by writing a marked picture into a
 * temporary folder with ImageWriter::write, then optionally resampling or turning it with
 * ImageFileOps. The result is read back with command-line tools rather than the library's own
 * decoders, and the test checks its size, the colours at its corners and that the folder holds
 * exactly the expected file. Refused or failing writes must return an OutputResult that is not ok
 * and carries an error text. They must also leave the folder as it was: no new file, no temporary
 * file and an earlier file byte for byte unchanged.
 */
#include "cameralib/outputs/imagefileops.h"
#include "cameralib/outputs/imagewriter.h"
#include "tests/common/filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A picture whose corners tell its orientation and whose colours tell a
// swapped channel order: red top-left, green top-right, blue bottom-left.
QImage markedPicture(const QSize& size)
{
    // Three bytes per pixel in blue, green, red order, so the red and blue marks only come out
    // right if a writer honours this byte order.
    QImage image(size, QImage::Format_BGR888);
    image.fill(Qt::white);
    QPainter painter(&image);
    // A quarter of each side: for 320x240 each mark is 80x60, so the sample points 10 pixels in
    // from the corners lie well inside the marks, and the bottom-right corner stays white.
    const QSize mark = size / 4;
    painter.fillRect(QRect(QPoint(0, 0), mark), Qt::red);
    painter.fillRect(QRect(QPoint(size.width() - mark.width(), 0), mark), Qt::green);
    painter.fillRect(QRect(QPoint(0, size.height() - mark.height()), mark), Qt::blue);
    return image;
}

// Decodes any picture file with ImageMagick's command line, independent of
// the writers under test.
QImage decodeIndependently(const QString& path)
{
    QProcess convert;
    // The "[0]" suffix selects the first frame or page, and "png:-" makes convert write PNG to
    // standard output, which Qt then decodes.
    convert.start("convert", {path + "[0]", "png:-"});
    // A timeout after 30 s or a non-zero exit gives a null image, whose size then fails the
    // caller's comparison.
    if (!convert.waitForFinished(30000) || convert.exitCode() != 0)
        return {};
    return QImage::fromData(convert.readAllStandardOutput(), "png");
}

// Pixel size of the single image embedded in a PDF, taken from the "pdfimages -list" table; an
// invalid size when the tool fails or the table does not list exactly one image.
QSize pdfImageSize(const QString& path)
{
    QProcess list;
    list.start("pdfimages", {"-list", path});
    if (!list.waitForFinished(30000) || list.exitCode() != 0)
        return {};
    const QStringList lines = QString::fromUtf8(list.readAllStandardOutput()).split('\n');
    // The third line is the first image row; after simplified() its fourth and fifth columns are
    // the width and height.
    const QStringList columns = lines.value(2).simplified().split(' ');
    // split('\n') turns two header lines, one image row and the empty text after the final newline
    // into four entries, so a second image makes five.
    if (lines.size() != 4) // two header lines, one image, the final newline
        return {};
    return QSize(columns.value(3).toInt(), columns.value(4).toInt());
}

// Compares red, green and blue separately and ignores alpha; 40 per channel lets lossy formats
// pass, e.g. a red of 230 still counts as 255.
bool near(QRgb a, QRgb b, int tolerance = 40)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

QStringList filesIn(const QString& folder)
{
    // Hidden files are listed too, so a leftover dot-named temporary file makes the single-name
    // comparisons fail.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    // An empty array when the file can't be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test fixture: each private slot is a test, and each slot ending in _data supplies the rows of
// the test with the same name.
class TstCapture : public QObject
{
    Q_OBJECT

private slots:
    void writesEachFormat_data();
    void writesEachFormat();
    void refusesWithoutLeavingAFile_data();
    void refusesWithoutLeavingAFile();
    void fullDiskKeepsTheOldFile();
    void resampleAndRotate_data();
    void resampleAndRotate();
    void otherAnglesLeaveTheFileAlone();
};

void TstCapture::writesEachFormat_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("colour"); // false: the format keeps grey only
    // Every format in this list is expected to keep colour.
    for (const char* suffix : {"jpg", "bmp", "tif", "png", "tga", "pcx", "ras"})
        QTest::newRow(suffix) << QString(suffix) << true;
    QTest::newRow("pgx") << QString("pgx") << false;
    // PDF output is checked only by the size of its embedded image, not by its pixels.
    QTest::newRow("pdf") << QString("pdf") << true;
}

void TstCapture::writesEachFormat()
{
    QFETCH(QString, suffix);
    QFETCH(bool, colour);
    QTemporaryDir dir;
    const QString path = dir.filePath("shot." + suffix);
    const QImage picture = markedPicture(QSize(320, 240));

    const OutputResult written = ImageWriter::write(picture, path);
    QVERIFY2(written.ok, qPrintable(written.error));
    // Exactly the target file and nothing beside it.
    QCOMPARE(filesIn(dir.path()), QStringList{"shot." + suffix});

    if (suffix == "pdf") {
        QCOMPARE(pdfImageSize(path), picture.size());
        return;
    }
    const QImage back = decodeIndependently(path);
    QCOMPARE(back.size(), picture.size());
    // Each corner point lies 10 pixels inside its 80x60 mark; the middle point is outside every
    // mark and must stay white.
    const QPoint topLeft(10, 10), topRight(310, 10), bottomLeft(10, 230), middle(160, 120);
    if (colour) {
        QVERIFY(near(back.pixel(topLeft), qRgb(255, 0, 0)));
        QVERIFY(near(back.pixel(topRight), qRgb(0, 255, 0)));
        QVERIFY(near(back.pixel(bottomLeft), qRgb(0, 0, 255)));
    } else {
        // Grey-only output can't tell the marks apart, so only darkness is checked: qGray of pure
        // red is about 87, well under 200, while white is 255.
        QVERIFY(qGray(back.pixel(topLeft)) < 200);
    }
    QVERIFY(near(back.pixel(middle), qRgb(255, 255, 255)));
}

void TstCapture::refusesWithoutLeavingAFile_data()
{
    // The name is joined to the temporary folder; the expected message only has to appear
    // somewhere in the error.
    QTest::addColumn<QString>("name"); // inside the temporary folder
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown extension") << "shot.xyz"
                                       << "unknown picture format";
    QTest::newRow("no extension") << "shot"
                                  << "unknown picture format";
    QTest::newRow("missing folder") << "missing/shot.jpg"
                                    << "folder does not exist";
    QTest::newRow("folder is a file") << "file/shot.jpg"
                                      << "folder does not exist";
    // A single 304-character name, longer than the 255-byte name limit of common file systems.
    QTest::newRow("name too long") << QString(300, 'x') + ".jpg"
                                   << "too long";
    // Twenty 251-character components plus the name make about 5 000 characters; those folders
    // don't exist, yet "too long" is expected rather than the missing-folder message.
    QTest::newRow("path too long") << (QString(250, QChar('y')) + "/").repeated(20) + "shot.png"
                                   << "too long";
    QTest::newRow("name is a folder") << "folder.png"
                                      << "a folder has that name";
}

void TstCapture::refusesWithoutLeavingAFile()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // Fixtures used by the rows: a folder named "folder.png" and an empty plain file named "file"
    // standing where a folder is expected.
    QVERIFY(QDir(dir.path()).mkdir("folder.png"));
    QFile file(dir.filePath("file"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    const OutputResult written =
        ImageWriter::write(markedPicture(QSize(64, 48)), dir.filePath(name));
    QVERIFY(!written.ok);
    QVERIFY2(written.error.contains(message), qPrintable(written.error));
    // filesIn lists plain files only, so "folder.png" is never listed and "file" must remain the
    // only entry.
    QCOMPARE(filesIn(dir.path()), QStringList{"file"});
}

// A write that fails half way (here: past the process's file size limit,
// as on a full disk) reports it, leaves no temporary file and keeps the
// file that was there before.
void TstCapture::fullDiskKeepsTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shot.bmp");
    // A small 32x32 BMP of a few kilobytes is written first; its bytes are the reference the
    // failed overwrite must not touch.
    QVERIFY(ImageWriter::write(markedPicture(QSize(32, 32)), path).ok);
    const QByteArray before = contentOf(path);
    OutputResult written;
    {
        // 64 KiB is far below a 640x480 24-bit BMP of about 900 KB, so the second write hits the
        // limit part way through; the limit object lives only for this block.
        FileSizeLimit limit(64 * 1024);
        if (!limit.ok())
            QSKIP("cannot lower the file size limit");
        written = ImageWriter::write(markedPicture(QSize(640, 480)), path);
    }
    QVERIFY(!written.ok);
    // The error must name the file it failed to write.
    QVERIFY2(written.error.contains("shot.bmp"), qPrintable(written.error));
    QCOMPARE(filesIn(dir.path()), QStringList{"shot.bmp"});
    QCOMPARE(contentOf(path), before);
}

void TstCapture::resampleAndRotate_data()
{
    QTest::addColumn<QString>("suffix");
    // resampleTo is given in the picture's unturned orientation and is applied before the turn.
    QTest::addColumn<QSize>("resampleTo"); // invalid: no resample
    QTest::addColumn<int>("degrees");
    // The size expected after both steps.
    QTest::addColumn<QSize>("size");
    // Corners where the red and green marks end up, as fractions of the result.
    QTest::addColumn<QPointF>("red");
    QTest::addColumn<QPointF>("green");
    // Fractions 5 % in from each edge: for a 240x320 result, tr becomes pixel (int(0.95*239),
    // int(0.05*319)) = (227, 15).
    const QPointF tl(0.05, 0.05), tr(0.95, 0.05), bl(0.05, 0.95), br(0.95, 0.95);
    QTest::newRow("enlarge jpg") << "jpg" << QSize(800, 600) << 0 << QSize(800, 600) << tl << tr;
    QTest::newRow("shrink png") << "png" << QSize(160, 90) << 0 << QSize(160, 90) << tl << tr;
    // A right turn makes 320x240 into 240x320 and moves the top-left red mark to the top-right and
    // the top-right green mark to the bottom-right.
    QTest::newRow("right turn png") << "png" << QSize() << 90 << QSize(240, 320) << tr << br;
    QTest::newRow("half turn tif") << "tif" << QSize() << 180 << QSize(320, 240) << br << bl;
    QTest::newRow("left turn tga") << "tga" << QSize() << 270 << QSize(240, 320) << bl << tl;
    // -90 degrees must give the same result as 270.
    QTest::newRow("minus quarter bmp") << "bmp" << QSize() << -90 << QSize(240, 320) << bl << tl;
    // Resampled to 640x480 first, so the quarter turn yields 480x640.
    QTest::newRow("enlarge, then turn ras")
        << "ras" << QSize(640, 480) << 90 << QSize(480, 640) << tr << br;
}

void TstCapture::resampleAndRotate()
{
    QFETCH(QString, suffix);
    QFETCH(QSize, resampleTo);
    QFETCH(int, degrees);
    QFETCH(QSize, size);
    QFETCH(QPointF, red);
    QFETCH(QPointF, green);
    QTemporaryDir dir;
    const QString path = dir.filePath("shot." + suffix);
    QVERIFY(ImageWriter::write(markedPicture(QSize(320, 240)), path).ok);

    // Resample before rotate, matching the order the expected sizes assume.
    if (resampleTo.isValid()) {
        const OutputResult resampled = ImageFileOps::resample(path, resampleTo);
        QVERIFY2(resampled.ok, qPrintable(resampled.error));
    }
    if (degrees != 0) {
        const OutputResult rotated = ImageFileOps::rotate(path, degrees);
        QVERIFY2(rotated.ok, qPrintable(rotated.error));
    }
    // Both operations replace the file in place and leave no other file.
    QCOMPARE(filesIn(dir.path()), QStringList{"shot." + suffix});
    const QImage back = decodeIndependently(path);
    QCOMPARE(back.size(), size);
    const auto at = [&](const QPointF& f) {
        // Scaling by size minus one keeps a fraction of 1.0 inside the picture.
        return back.pixel(int(f.x() * (size.width() - 1)), int(f.y() * (size.height() - 1)));
    };
    QVERIFY(near(at(red), qRgb(255, 0, 0)));
    QVERIFY(near(at(green), qRgb(0, 255, 0)));
}

void TstCapture::otherAnglesLeaveTheFileAlone()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shot.png");
    QVERIFY(ImageWriter::write(markedPicture(QSize(320, 240)), path).ok);
    const QByteArray before = contentOf(path);
    // Angles that are not multiples of 90 degrees, including 359, must be refused with a message.
    for (int degrees : {45, 1, -30, 359}) {
        const OutputResult rotated = ImageFileOps::rotate(path, degrees);
        QVERIFY(!rotated.ok);
        QVERIFY(!rotated.error.isEmpty());
    }
    // A full turn is accepted, and the content check below requires it to leave the file's bytes
    // identical.
    QVERIFY(ImageFileOps::rotate(path, 360).ok);
    // A zero width and a missing source file are refused too.
    QVERIFY(!ImageFileOps::resample(path, QSize(0, 10)).ok);
    QVERIFY(!ImageFileOps::resample(dir.filePath("missing.png"), QSize(10, 10)).ok);
    // None of the refused calls, nor the full turn, changed the file.
    QCOMPARE(contentOf(path), before);
    QCOMPARE(filesIn(dir.path()), QStringList{"shot.png"});
}

// Runs under QCoreApplication, without a window system.
QTEST_GUILESS_MAIN(TstCapture)
#include "tst_capture.moc"
