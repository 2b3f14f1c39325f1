/*
 * Checks that BarcodeReader::readText finds QR and EAN-13 codes on a synthetic desk picture.
 * Command-line tools write each code as a PNG to stdout: qrencode for QR, GNU barcode with
 * ImageMagick's convert for EAN. The helpers return a null image when a tool fails. desk paints
 * the codes at chosen widths onto a 1280x720 sheet with dark text bars. The data rows then compare
 * the reader's output with the expected texts, each ending in "\r\n". In the two-code rows, the
 * larger code's text is expected first.
 */
#include "cameralib/outputs/barcodereader.h"

#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const char* const kAddress = "https://example.org/desk?id=42";
// Only the first twelve digits go to barcode, yet the rows expect all thirteen back, so the drawn
// code must carry this final check digit.
const char* const kEan = "4006381333931";

// A QR code made by qrencode, one pixel per module.
QImage qrCode(const QString& text)
{
    QProcess qrencode;
    // -s 1 gives one pixel per module, -m 4 adds a four-module margin, and -o - sends the PNG to
    // stdout instead of a file.
    qrencode.start("qrencode", {"-s", "1", "-m", "4", "-o", "-", text});
    // A missing program, a run over 10 s or a non-zero exit gives a null image, which initTestCase
    // uses to detect missing tools.
    if (!qrencode.waitForFinished(10000) || qrencode.exitCode() != 0)
        return {};
    return QImage::fromData(qrencode.readAllStandardOutput(), "png");
}

// An EAN-13 code made by GNU barcode (SVG, rasterised by ImageMagick).
QImage eanCode(const QString& twelveDigits)
{
    // The SVG lives in this directory only until the function returns, which is after convert has
    // read it.
    QTemporaryDir dir;
    QProcess barcode;
    barcode.start("barcode",
                  {"-e", "ean13", "-S", "-b", twelveDigits, "-o", dir.filePath("c.svg")});
    if (!barcode.waitForFinished(10000) || barcode.exitCode() != 0)
        return {};
    QProcess convert;
    // The SVG is rasterised at 600 dpi; desk and survivesBlurredBarCodes then scale the result to
    // the width they need.
    convert.start("convert", {"-density", "600", dir.filePath("c.svg"), "png:-"});
    if (!convert.waitForFinished(20000) || convert.exitCode() != 0)
        return {};
    return QImage::fromData(convert.readAllStandardOutput(), "png");
}

// A sheet on the desk with codes drawn at the given widths (0: left out).
QImage desk(int qrWidth, int eanWidth)
{
    QImage picture(1280, 720, QImage::Format_BGR888);
    picture.fill(QColor(235, 232, 225));
    QPainter painter(&picture);
    // Nine dark bars at y 500, 524, ... 692 stand in for lines of text, giving the reader
    // something that is not a code.
    for (int y = 500; y < 700; y += 24) // lines of text
        painter.fillRect(QRect(60, y, 520, 10), QColor(40, 40, 40));
    if (qrWidth > 0) {
        const QImage qr = qrCode(kAddress);
        painter.drawImage(QRect(60, 80, qrWidth, qrWidth), qr);
    }
    if (eanWidth > 0) {
        const QImage ean = eanCode(QString(kEan).left(12));
        // The height keeps the bar code's aspect ratio; std::max guards the division when the
        // image is null and its width 0.
        const int height = eanWidth * ean.height() / std::max(1, ean.width());
        // The hint is set after the QR code is drawn, so only the bar code gets smoothed, blurred
        // edges.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(700, 200, eanWidth, height), ean);
    }
    return picture;
}

} // namespace

class TstBarcode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsGeneratedCodes_data();
    void readsGeneratedCodes();
    void survivesBlurredBarCodes();
};

void TstBarcode::initTestCase()
{
    // A null image from either helper means a tool is missing, so the whole case is skipped rather
    // than failed.
    if (qrCode("x").isNull() || eanCode("400638133393").isNull())
        QSKIP("qrencode, barcode or ImageMagick missing");
}

void TstBarcode::readsGeneratedCodes_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QString>("text");
    const QString address = QString(kAddress) + "\r\n";
    const QString ean = QString(kEan) + "\r\n";
    QTest::newRow("qr") << desk(300, 0) << address;
    QTest::newRow("ean-13") << desk(0, 400) << ean;
    // The two-code rows fix the order of the texts: the larger code's text comes first.
    QTest::newRow("large qr, small bar code") << desk(400, 300) << address + ean;
    QTest::newRow("small qr, large bar code") << desk(150, 540) << ean + address;
    QTest::newRow("no code") << desk(0, 0) << QString();
    // A null image must give an empty string rather than fail.
    QTest::newRow("no picture") << QImage() << QString();
}

void TstBarcode::readsGeneratedCodes()
{
    QFETCH(QImage, picture);
    QFETCH(QString, text);
    QCOMPARE(BarcodeReader::readText(picture), text);
}

// Some sizes of a smoothly scaled bar code once made the reader abort the
// process while merging what it found at several scales.
void TstBarcode::survivesBlurredBarCodes()
{
    const QImage ean = eanCode(QString(kEan).left(12));
    // Tries five widths: 500, 520, 540, 560 and 580.
    for (int width = 500; width <= 580; width += 20) {
        QImage picture(1280, 720, QImage::Format_BGR888);
        picture.fill(QColor(235, 232, 225));
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(700, 200, width, width * ean.height() / ean.width()), ean);
        // Ends painting before the picture is handed to the reader.
        painter.end();
        const QString text = BarcodeReader::readText(picture);
        // Reading nothing is accepted; a wrong text fails and is printed in the message.
        QVERIFY2(text.isEmpty() || text == QString(kEan) + "\r\n", qPrintable(text));
    }
}

// No GUI application is needed, because all drawing is on QImage.
QTEST_GUILESS_MAIN(TstBarcode)
#include "tst_barcode.moc"
