/*
 * Tests Image2Pdf, which builds a PDF with one page per JPEG, and the ClearAll, AddImage and
 * MakePDF calls, which keep a list of pending pages between calls. The output is checked with the
 * pdfimages and pdfinfo tools. The page size must follow the picture's orientation, the image
 * stream must equal the JPEG bytes, and the placement matrix must centre the picture inside the
 * margins. Other cases cover grey, progressive and CMYK input, the refusal of files that are not
 * JPEG, and write failures, which must leave neither the PDF nor a temporary file behind.
 */
#include "image2pdf/image2pdf.h"
#include "tests/common/filesizelimit.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>


namespace {

// White with a dark blue top-left quarter, so the picture is not one flat colour.
QByteArray makeJpeg(const QSize& size)
{
    QImage image(size, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(QRect(QPoint(), size / 2), Qt::darkBlue);
    painter.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(image);
    return buffer.data();
}

// True only when every byte reached the file.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A tool that is missing, runs longer than 20 seconds or exits with an error yields an empty
    // string, so the checks that follow fail on missing output.
    if (!process.waitForFinished(20000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Image rows of "pdfimages -list" (after its two header lines).
QStringList pdfImages(const QString& pdf)
{
    // SkipEmptyParts drops the empty piece after the last newline.
    QStringList lines = run("pdfimages", {"-list", pdf}).split('\n', Qt::SkipEmptyParts);
    return lines.mid(2);
}

QStringList filesIn(const QString& folder)
{
    // Hidden is included so that a leftover dot-named file would be seen too.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

class TstImage2Pdf : public QObject
{
    Q_OBJECT

private slots:
    void pageFitsPicture_data();
    void pageFitsPicture();
    void embedsEveryKindOfJpeg_data();
    void embedsEveryKindOfJpeg();
    void pendingPagesThroughTheLibraryCalls();
    void refusals_data();
    void refusals();
    void failedWriteLeavesNoFile();
    void fullDiskLeavesNoFile_data();
    void fullDiskLeavesNoFile();
};

void TstImage2Pdf::pageFitsPicture_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSizeF>("page");
    // A4 in points: 210 mm / 25.4 × 72 = 595.276, and 297 mm gives 841.89.
    const QSizeF portrait(595.276, 841.89);
    const QSizeF landscape(841.89, 595.276);
    QTest::newRow("landscape 4k") << QSize(3840, 2160) << landscape;
    QTest::newRow("portrait") << QSize(600, 900) << portrait;
    // A square picture gets a portrait page.
    QTest::newRow("square") << QSize(500, 500) << portrait;
    QTest::newRow("thin strip") << QSize(2000, 50) << landscape;
}

// One page of A4 in the picture's orientation, the JPEG stored byte for
// byte, drawn centred inside 10 mm margins at the picture's aspect.
void TstImage2Pdf::pageFitsPicture()
{
    QFETCH(QSize, picture);
    QFETCH(QSizeF, page);
    QTemporaryDir dir;
    const QByteArray jpeg = makeJpeg(picture);
    const QString jpegPath = dir.filePath("page.jpg");
    const QString pdfPath = dir.filePath("out.pdf");
    QVERIFY(writeFile(jpegPath, jpeg));

    Image2Pdf doc;
    QVERIFY(doc.addImage(jpegPath).ok);
    QVERIFY(QFile::remove(jpegPath)); // the page was read when it was added
    const PdfResult made = doc.makePdf(pdfPath);
    QVERIFY2(made.ok, qPrintable(made.error));
    QCOMPARE(filesIn(dir.path()), QStringList{"out.pdf"}); // and no temporary file
    // Readable by others, as a new file is, not the owner's alone.
    QVERIFY(QFile::permissions(dir.filePath("out.pdf")) & QFileDevice::ReadOther);

    QFile file(pdfPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    // The image stream, as pdfimages takes it out, is the JPEG file itself.
    run("pdfimages", {"-j", pdfPath, dir.filePath("stream")});
    QFile stream(dir.filePath("stream-000.jpg"));
    QVERIFY(stream.open(QIODevice::ReadOnly));
    QVERIFY(stream.readAll() == jpeg);

    const QStringList images = pdfImages(pdfPath);
    QCOMPARE(images.size(), 1);
    // simplified() collapses the column padding, so splitting on single spaces gives the columns
    // by index.
    const QStringList columns = images.first().simplified().split(' ');
    QCOMPARE(columns.value(0), QString("1")); // page
    QCOMPARE(columns.value(3), QString::number(picture.width()));
    QCOMPARE(columns.value(4), QString::number(picture.height()));
    QCOMPARE(columns.value(8), QString("jpeg"));

    const QString info = run("pdfinfo", {pdfPath});
    QVERIFY2(QRegularExpression(R"(Pages:\s+1\n)").match(info).hasMatch(), qPrintable(info));
    const QRegularExpressionMatch size =
        QRegularExpression(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)").match(info);
    QVERIFY(size.hasMatch());
    // Compared exactly, so the page size must match the digits pdfinfo prints.
    QCOMPARE(size.captured(1).toDouble(), page.width());
    QCOMPARE(size.captured(2).toDouble(), page.height());

    // The placement matrix of the picture: "w 0 0 h x y cm".
    const QRegularExpressionMatch cm =
        QRegularExpression(R"(([\d.]+) 0 0 ([\d.]+) ([\d.]+) ([\d.]+) cm)")
            .match(QString::fromLatin1(pdf));
    QVERIFY(cm.hasMatch());
    const double w = cm.captured(1).toDouble(), h = cm.captured(2).toDouble();
    const double x = cm.captured(3).toDouble(), y = cm.captured(4).toDouble();
    // 10 mm in points: 10 / 25.4 × 72 ≈ 28.35.
    const double margin = 10 / 25.4 * 72;
    QVERIFY(qAbs(w / h - double(picture.width()) / picture.height()) < 0.01 * w / h);
    QVERIFY(x >= margin - 0.01 && y >= margin - 0.01);
    // For 3840×2160 on landscape A4 the room is about 785.2 × 538.6, and the wide aspect makes the
    // width the limit. So w ≈ 785.2, h ≈ 441.7, x ≈ 28.35 and y ≈ (595.28 − 441.7) / 2 ≈ 76.8.
    QVERIFY(qAbs(x - (page.width() - w) / 2) < 0.01);
    QVERIFY(qAbs(y - (page.height() - h) / 2) < 0.01);
    // Fitted: one side touches the margins.
    QVERIFY(qAbs(x - margin) < 0.01 || qAbs(y - margin) < 0.01);
}

void TstImage2Pdf::embedsEveryKindOfJpeg_data()
{
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<QString>("colour");
    // The same encoder for every row, with progressive scans as the only option changed.
    const auto encode = [](const QImage& image, bool progressive) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(progressive);
        writer.write(image);
        return buffer.data();
    };
    QImage grey(120, 80, QImage::Format_Grayscale8);
    grey.fill(128);
    // A one-component picture must show as gray in the colour column.
    QTest::newRow("grey") << encode(grey, false) << "gray";
    QTest::newRow("progressive") << encode(QImage(120, 80, QImage::Format_RGB888), true) << "rgb";
    QProcess convert;
    // The CMYK row exists only when the convert tool runs and succeeds; otherwise the test runs
    // with two rows.
    convert.start("convert",
                  {"-size", "120x80", "gradient:red-blue", "-colorspace", "CMYK", "jpg:-"});
    if (convert.waitForFinished(20000) && convert.exitCode() == 0)
        QTest::newRow("cmyk") << convert.readAllStandardOutput() << "cmyk";
}

// Whatever kind of JPEG the page is, it is embedded as it is.
void TstImage2Pdf::embedsEveryKindOfJpeg()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(QString, colour);
    QTemporaryDir dir;
    Image2Pdf doc;
    QVERIFY(doc.addJpeg(jpeg).ok);
    const PdfResult made = doc.makePdf(dir.filePath("out.pdf"));
    QVERIFY2(made.ok, qPrintable(made.error));
    QFile file(dir.filePath("out.pdf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The raw JPEG bytes appear unchanged inside the PDF.
    QVERIFY(file.readAll().contains(jpeg));
    const QStringList images = pdfImages(dir.filePath("out.pdf"));
    QCOMPARE(images.size(), 1);
    // Column 5 is the colour space that pdfimages reports.
    QCOMPARE(images.first().simplified().split(' ').value(5), colour);
}

void TstImage2Pdf::pendingPagesThroughTheLibraryCalls()
{
    QTemporaryDir dir;
    const QString jpegPath = dir.filePath("a.jpg");
    QVERIFY(writeFile(jpegPath, makeJpeg(QSize(320, 240))));

    // Pages added after ClearAll accumulate, so two AddImage calls give a file with two images.
    ClearAll();
    QVERIFY(AddImage(jpegPath).ok);
    QVERIFY(AddImage(jpegPath).ok);
    QVERIFY(MakePDF(dir.filePath("two.pdf")).ok);
    QCOMPARE(pdfImages(dir.filePath("two.pdf")).size(), 2);

    // Once cleared again, the next file holds only the one page added since.
    ClearAll();
    QVERIFY(AddImage(jpegPath).ok);
    QVERIFY(MakePDF(dir.filePath("one.pdf")).ok);
    QCOMPARE(pdfImages(dir.filePath("one.pdf")).size(), 1);

    ClearAll();
    // With no pending pages, MakePDF fails with a message and creates no file.
    const PdfResult empty = MakePDF(dir.filePath("none.pdf"));
    QVERIFY(!empty.ok);
    QVERIFY(!empty.error.isEmpty());
    QVERIFY(!QFile::exists(dir.filePath("none.pdf")));
}

void TstImage2Pdf::refusals_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("message");
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    QImage(16, 16, QImage::Format_RGB32).save(&png, "png");
    // Empty content writes nothing, so the path does not exist.
    QTest::newRow("missing file") << QByteArray() << "cannot read";
    QTest::newRow("png") << png.data() << "not a JPEG";
    QTest::newRow("text") << QByteArray("hello") << "not a JPEG";
    // The start marker and an APP0 marker, with the stream cut off before that segment's length.
    QTest::newRow("cut after marker") << QByteArray("\xff\xd8\xff\xe0", 4) << "not a JPEG";
}

void TstImage2Pdf::refusals()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath("in.jpg");
    if (!content.isEmpty())
        QVERIFY(writeFile(path, content));
    Image2Pdf doc;
    const PdfResult added = doc.addImage(path);
    QVERIFY(!added.ok);
    QVERIFY2(added.error.contains(message), qPrintable(added.error));
    // A refused file adds no page.
    QCOMPARE(doc.pageCount(), 0);
}

void TstImage2Pdf::failedWriteLeavesNoFile()
{
    QTemporaryDir dir;
    Image2Pdf doc;
    QVERIFY(doc.addJpeg(makeJpeg(QSize(64, 48))).ok);
    const PdfResult missingFolder = doc.makePdf(dir.filePath("no/such/folder/x.pdf"));
    QVERIFY(!missingFolder.ok);
    QVERIFY(missingFolder.error.contains("x.pdf"));
    // A name of 304 characters, longer than common file systems allow.
    const PdfResult tooLong = doc.makePdf(dir.filePath(QString(300, 'n') + ".pdf"));
    QVERIFY(!tooLong.ok);
    // Neither failure leaves any file, final or temporary.
    QVERIFY(filesIn(dir.path()).isEmpty());
}

void TstImage2Pdf::fullDiskLeavesNoFile_data()
{
    QTest::addColumn<QSize>("pictureSize");
    // Small: the whole document waits in the library's file buffer, so only
    // the final flush, whose outcome the library never checks, meets the
    // full disk.
    QTest::newRow("small") << QSize(64, 48);
    QTest::newRow("large") << QSize(1600, 1200);
}

void TstImage2Pdf::fullDiskLeavesNoFile()
{
    QFETCH(QSize, pictureSize);
    QTemporaryDir dir;
    Image2Pdf doc;
    QVERIFY(doc.addJpeg(makeJpeg(pictureSize)).ok);
    QByteArray whole;
    // Rendering to memory gives the full size that the limit is set from.
    QVERIFY(doc.render(&whole).ok);

    PdfResult made;
    {
        // Half the full size, so the file cannot be written whole; the limit lives only until the
        // block ends.
        const FileSizeLimit limit(rlim_t(whole.size() / 2));
        // When the limit cannot be lowered, the test is skipped rather than failed.
        if (!limit.ok())
            QSKIP("the file size limit cannot be lowered here");
        made = doc.makePdf(dir.filePath("out.pdf"));
    }
    QVERIFY(!made.ok);
    QVERIFY2(made.error.contains("out.pdf"), qPrintable(made.error));
    // Not even a partial out.pdf may remain.
    QCOMPARE(filesIn(dir.path()), QStringList());
}

QTEST_GUILESS_MAIN(TstImage2Pdf)
#include "tst_image2pdf.moc"
