// Barcode reading through the library call, on virtual cameras: the
// generated desk, and codes made by qrencode and GNU barcode shown as a
// camera's source picture.

#include "cameralib/cameralib.h"
#include "cameralib/devices/virtual/deskpage.h"
#include "cameralib/session/camerasession.h"

#include "cameratestsupport.h"

#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Returns a null image when the program cannot start, runs over 20 s or exits non-zero.
QImage run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000) || process.exitCode() != 0)
        return {};
    return QImage::fromData(process.readAllStandardOutput(), "png");
}

} // namespace

class TstBarcodeCamera : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsTheCameraPicture_data();
    void readsTheCameraPicture();

private:
    // Holds ean.svg, codes.png and plain.png for the whole test case; the rows refer to the
    // pictures by file name inside it.
    QTemporaryDir m_dir;
};

void TstBarcodeCamera::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // -s 6 makes each QR module six pixels.
    const QImage qr = run("qrencode", {"-s", "6", "-o", "-", "https://example.org/quiz/7"});
    QVERIFY(!qr.isNull());
    QProcess barcode;
    barcode.start("barcode",
                  {"-e", "ean13", "-S", "-b", "978020137962", "-o", m_dir.filePath("ean.svg")});
    QVERIFY(barcode.waitForFinished(10000) && barcode.exitCode() == 0);
    const QImage ean = run("convert", {"-density", "300", m_dir.filePath("ean.svg"), "png:-"});
    QVERIFY(!ean.isNull());

    QImage sheet(1280, 720, QImage::Format_RGB32);
    sheet.fill(QColor(240, 238, 232));
    // Copied before any painting, so plain.png has the same background and no code: the "no code"
    // row.
    QImage plain = sheet.copy();
    QPainter painter(&sheet);
    painter.drawImage(QPoint(100, 150), qr);
    painter.drawImage(QPoint(700, 250), ean);
    painter.end();
    QVERIFY(sheet.save(m_dir.filePath("codes.png")));
    QVERIFY(plain.save(m_dir.filePath("plain.png")));
}

void TstBarcodeCamera::readsTheCameraPicture_data()
{
    QTest::addColumn<QString>("source"); // empty: the generated desk
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("generated desk")
        << QString() << QStringList{DeskPage::qrText(), DeskPage::barcodeDigits()};
    QTest::newRow("qrencode and barcode")
        << "codes.png" << QStringList{"https://example.org/quiz/7", "9780201379624"};
    QTest::newRow("no code") << "plain.png" << QStringList();
}

void TstBarcodeCamera::readsTheCameraPicture()
{
    QFETCH(QString, source);
    QFETCH(QStringList, texts);
    // With no source the virtual camera shows its generated desk, whose texts DeskPage provides.
    QString config = "main:res=1280x720";
    if (!source.isEmpty())
        config += ":source=" + m_dir.filePath(source);
    // fnInit reads this variable, so it must be set before the call.
    qputenv("DIVAZU_VIRTUAL_CAMERAS", config.toLocal8Bit());
    QVERIFY(fnInit());
    QVERIFY(fnOpenCamera(0, nullptr));
    // The session keeps the last camera's frame until a new one comes.
    fnSetVideoCB(0, &FrameSink::callback);
    // Waits for two frames so the session has a frame to read.
    QVERIFY(FrameSink::instance().waitForMore(2));
    // Mirror and negative change the preview, not what the reader sees.
    fnSetMirror(0, true);
    fnSetNegative(0, true);

    const QString text = fnReadBarcode(0);
    fnSetMirror(0, false);
    fnSetNegative(0, false);
    fnCloseCamera(0);
    fnUninit();

    // Because every text ends in "\r\n", the split leaves an empty last element.
    QStringList found = text.split("\r\n");
    QCOMPARE(found.takeLast(), QString()); // every text ends in "\r\n"
    // The set comparison ignores order, and the size check below catches a code reported twice.
    QCOMPARE(QSet<QString>(found.begin(), found.end()), QSet<QString>(texts.begin(), texts.end()));
    QCOMPARE(found.size(), texts.size());
}

QTEST_MAIN(TstBarcodeCamera)
#include "tst_barcodecamera.moc"
