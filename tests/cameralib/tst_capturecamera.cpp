// Captures, resample, turn and the two crop modes through the library's
// entry points, on virtual cameras with the library's own preview.

#include "cameralib/cameralib.h"
#include "cameralib/devices/virtual/deskpage.h"
#include "cameralib/outputs/cameraoutputs.h"
#include "cameralib/picturestate.h"
#include "cameralib/session/camerasession.h"

#include "cameratestsupport.h"

#include <QDir>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

// Resolution of the virtual camera in every config below, and therefore the size of every
// uncropped capture.
const QSize kFrame(1280, 720);
// The marker's rectangle in the source picture; the manual-crop test expects its pixels to count
// as red.
const QRect kMarker(800, 100, 200, 150);

// Read-back size from outside tools: for PDFs the embedded image's size via pdfimages, for others
// ImageMagick's identify; if a tool prints nothing, the parse gives 0x0, which fails the
// comparison.
QSize readBackSize(const QString& path)
{
    if (path.endsWith(".pdf")) {
        QProcess list;
        list.start("pdfimages", {"-list", path});
        list.waitForFinished(30000);
        const QStringList columns = QString::fromUtf8(list.readAllStandardOutput())
                                        .split('\n')
                                        .value(2)
                                        .simplified()
                                        .split(' ');
        return QSize(columns.value(3).toInt(), columns.value(4).toInt());
    }
    QProcess identify;
    // "%w %h" prints width and height separated by a space, and "[0]" limits it to the first
    // frame.
    identify.start("identify", {"-format", "%w %h", path + "[0]"});
    identify.waitForFinished(30000);
    const QStringList wh = QString::fromUtf8(identify.readAllStandardOutput()).split(' ');
    return QSize(wh.value(0).toInt(), wh.value(1).toInt());
}

// Fraction of pixels for which isRed holds; a null picture gives 0 and skips the division.
double redShare(const QImage& picture)
{
    int red = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            red += isRed(picture.pixelColor(x, y));
    return picture.isNull() ? 0 : double(red) / (picture.width() * picture.height());
}

} // namespace

// Every test opens camera 0 through open() on a fresh preview widget, and cleanup() undoes the
// picture state and closes the camera before the next test.
class TstCaptureCamera : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void capturesEachFormat_data();
    void capturesEachFormat();
    void captureShowsWhatThePreviewShows();
    void refusals();
    void enlargeThenTurn();
    void manualFrameDrawnOverTurnedZoomedPreview();
    void clickAndModeZeroClearTheFrame();
    void autoCropFindsThePageOnTheDesk();

private:
    void open(const QString& config);

    // One folder for the whole run: marker.png is written once, while cleanup() removes the shot*
    // files after each test.
    QTemporaryDir m_dir;
    QString m_markerPicture;
    // The preview widget handed to fnOpenCamera; open() replaces it and cleanup() destroys it.
    std::unique_ptr<QWidget> m_widget;
};

void TstCaptureCamera::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_markerPicture = m_dir.filePath("marker.png");
    QVERIFY(markerPicture(kFrame, kMarker).save(m_markerPicture));
}

void TstCaptureCamera::open(const QString& config)
{
    // Configures the virtual cameras before fnInit and fnOpenCamera run; e.g.
    // "main:res=1280x720:source=<png>" asks for a 1280x720 camera showing that picture.
    qputenv("DIVAZU_VIRTUAL_CAMERAS", config.toLocal8Bit());
    m_widget = std::make_unique<QWidget>();
    // 640x360 is exactly half of 1280x720 in both directions, so the preview shows the frame at
    // half size without borders; a 200x150 drag on the widget covers 400x300 frame pixels.
    m_widget->resize(640, 360);
    m_widget->show();
    // The window must be on screen before the preview paints into it and before the tests grab it.
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
    QVERIFY(fnInit());
    QVERIFY(fnOpenCamera(0, m_widget.get()));
    // The session keeps the last camera's frame until a new one comes.
    fnSetVideoCB(0, &FrameSink::callback);
    // Waits for frames from the newly opened camera, so the session's latest frame is not one from
    // an earlier test.
    QVERIFY(FrameSink::instance().waitForMore(2));
}

void TstCaptureCamera::cleanup()
{
    // Mouse mode and auto-crop are switched off first so no crop remains when the next test opens.
    fnSetMouseMode(0, CameraMouseNone);
    fnEnableAutoCrop(0, false);
    // The session keeps its picture state across close and init.
    if (CameraSession* session = cameraSession(0)) {
        // Up to four left turns undo any quarter turns, and up to 50 zoom-out steps bring the zoom
        // back to 1.0; the comparison with a default PictureState then fails for anything these
        // steps could not undo.
        for (int i = 0; i < 4 && session->pictureState().quarterTurns != 0; ++i)
            fnRotateLeft(0);
        for (int i = 0; i < 50 && session->pictureState().zoom > 1.0; ++i)
            fnZoomOut(0);
        fnSetNegative(0, false);
        QCOMPARE(session->pictureState(), PictureState());
    }
    fnCloseCamera(0);
    fnUninit();
    // The widget is destroyed only after the camera that draws into it is closed.
    m_widget.reset();
    // Only shot* files are removed, so the marker picture stays for later tests.
    for (const QString& name : QDir(m_dir.path()).entryList({"shot*"}, QDir::Files))
        QFile::remove(m_dir.filePath(name));
}

void TstCaptureCamera::capturesEachFormat_data()
{
    QTest::addColumn<QString>("suffix");
    for (const char* suffix : {"jpg", "bmp", "tif", "png", "pdf", "tga", "pcx", "pgx", "ras"})
        QTest::newRow(suffix) << QString(suffix);
}

void TstCaptureCamera::capturesEachFormat()
{
    QFETCH(QString, suffix);
    open("main:res=1280x720");
    const QString path = m_dir.filePath("shot." + suffix);
    // On failure the library's last error is printed; after success it must be empty.
    QVERIFY2(fnCapture(0, path), qPrintable(fnLastError()));
    QCOMPARE(fnLastError(), QString());
    // Without crop or transforms the capture keeps the full frame size, in PDF as in the others.
    QCOMPARE(readBackSize(path), kFrame);
    // Hidden files are included so a leftover temporary file beside the capture would show.
    QCOMPARE(QDir(m_dir.path()).entryList({"shot*"}, QDir::Files | QDir::Hidden),
             QStringList{"shot." + suffix});
}

// Turned, zoomed and inverted, the capture is the presented picture itself.
void TstCaptureCamera::captureShowsWhatThePreviewShows()
{
    open("main:res=1280x720:source=" + m_markerPicture);
    fnRotateRight(0);
    fnZoomIn(0);
    fnSetNegative(0, true);
    CameraSession* session = cameraSession(0);
    const QString path = m_dir.filePath("shot.png");
    QVERIFY(fnCapture(0, path));
    // The expected picture is derived from the same latest frame and picture state the capture
    // used; PNG is lossless, so the comparison below can be exact.
    const QImage expected = applyPictureState(session->latestFrame(), session->pictureState());
    // Converted to the expected picture's format, since QImage equality also compares formats.
    QCOMPARE(QImage(path).convertToFormat(QImage::Format_BGR888), expected);
    QCOMPARE(expected.size(), presentedSize(kFrame, session->pictureState()));
    // One quarter turn of the 1280x720 frame makes the presented picture taller than wide.
    QVERIFY(expected.height() > expected.width());
}

void TstCaptureCamera::refusals()
{
    open("main:res=1280x720");
    // An unknown extension, a missing folder and an over-long name.
    const QStringList cases = {"shot.xyz", "missing/shot.jpg", QString(300, 'n') + ".jpg"};
    for (const QString& name : cases) {
        QVERIFY(!fnCapture(0, m_dir.filePath(name)));
        QVERIFY(!fnLastError().isEmpty());
    }
    // Camera 3 was never opened; the error must name it.
    QVERIFY(!fnCapture(3, m_dir.filePath("shot.jpg")));
    QVERIFY(fnLastError().contains("camera 3"));
    // With camera 0 closed, captures are refused with a "not open" message.
    fnCloseCamera(0);
    QVERIFY(!fnCapture(0, m_dir.filePath("shot.jpg")));
    QVERIFY(fnLastError().contains("not open"));
    // None of the refused captures left a file behind.
    QVERIFY(QDir(m_dir.path()).entryList({"shot*"}, QDir::Files | QDir::Hidden).isEmpty());
}

// The presenter's enlarged photo: resampled to 4000x3000, then turned.
void TstCaptureCamera::enlargeThenTurn()
{
    open("main:res=1280x720:source=" + m_markerPicture);
    const QString path = m_dir.filePath("shot.jpg");
    QVERIFY(fnCapture(0, path));
    QVERIFY(fnResampleImage(path, 4000, 3000));
    // QImageReader reads the size from the header without decoding the picture.
    QCOMPARE(QImageReader(path).size(), QSize(4000, 3000));
    QVERIFY(fnRotateImage(path, 90));
    QCOMPARE(QImageReader(path).size(), QSize(3000, 4000));
    // A 45-degree turn is refused and, as the next check shows, leaves the 3000x4000 file as it
    // was.
    QVERIFY(!fnRotateImage(path, 45));
    QVERIFY(!fnLastError().isEmpty());
    QCOMPARE(QImageReader(path).size(), QSize(3000, 4000));

    // In one step, before the picture is encoded (how a PDF photo is made);
    // what the file steps refuse is refused here too, and nothing is written.
    const QString once = m_dir.filePath("once.jpg");
    // Resample size and angle in one call: the 4000x3000 target comes out 3000x4000 after the
    // quarter turn.
    QVERIFY2(fnCaptureTransformed(0, once, 4000, 3000, 90), qPrintable(fnLastError()));
    QCOMPARE(QImageReader(once).size(), QSize(3000, 4000));
    const QString refused = m_dir.filePath("refused.jpg");
    // An angle off the quarter turns is refused, as is a 40000x30000 target at no angle.
    QVERIFY(!fnCaptureTransformed(0, refused, 0, 0, 45));
    QVERIFY(!fnLastError().isEmpty());
    QVERIFY(!fnCaptureTransformed(0, refused, 40000, 30000, 0));
    QVERIFY(!fnLastError().isEmpty());
    // Neither refused call created the file.
    QVERIFY(!QFileInfo::exists(refused));
}

// A frame dragged around the marker on a turned and zoomed preview cuts the
// capture to the marker, and the preview draws it.
void TstCaptureCamera::manualFrameDrawnOverTurnedZoomedPreview()
{
    open("main:res=1280x720:source=" + m_markerPicture);
    fnRotateRight(0);
    fnZoomIn(0);
    fnSetMouseMode(0, CameraMouseManualCrop);
    CameraSession* session = cameraSession(0);
    // The preview's mapping from frame pixels to widget pixels through turn, zoom and fit; empty
    // when there is no preview.
    const std::optional<QTransform> toWidget = session->frameToWidget();
    QVERIFY(toWidget);
    // The marker's frame rectangle in widget coordinates, where the mouse events are given.
    const QRect onWidget = toWidget->mapRect(QRectF(kMarker)).toRect();
    fnOnLMouseDown(m_widget.get(), onWidget.left(), onWidget.top());
    fnOnMouseMove(m_widget.get(), onWidget.center().x(), onWidget.center().y());
    // Released one pixel past right() and bottom(), since a QRect's right and bottom are its last
    // pixel inside, so the drag spans the marker's full width and height.
    fnOnLMouseUp(m_widget.get(), onWidget.right() + 1, onWidget.bottom() + 1);
    QVERIFY(CameraOutputs::forSession(session)->manualCrop());

    const QString path = m_dir.filePath("shot.png");
    QVERIFY(fnCapture(0, path));
    const QImage captured(path);
    // Turned: the 200x150 marker stands 150 wide and 200 high; a widget
    // pixel is about 1.7 frame pixels.
    QVERIFY2(qAbs(captured.width() - 150) <= 4 && qAbs(captured.height() - 200) <= 4,
             qPrintable(QString("%1x%2").arg(captured.width()).arg(captured.height())));
    // More than 95 % red means the cut lies inside the marker and barely reaches the surrounding
    // picture.
    QVERIFY(redShare(captured) > 0.95);

    // The frame is painted over the preview along the marker's edge, in
    // orange over the red marker.
    const QPoint edge(onWidget.left(), onWidget.center().y());
    const auto orange = [](const QColor& c) {
        return c.red() > 200 && c.green() >= 30 && c.green() <= 90 && c.blue() < 40;
    };
    // Painting happens after the event loop runs, so QTRY_VERIFY retries until the grabbed preview
    // shows the outline.
    QTRY_VERIFY(orange(m_widget->grab().toImage().pixelColor(edge)));
    fnSetMouseMode(0, CameraMouseNone);
    // With the mouse mode off the outline is no longer drawn, and the marker's red shows through
    // at the same point.
    QTRY_VERIFY(isRed(m_widget->grab().toImage().pixelColor(edge)));
}

void TstCaptureCamera::clickAndModeZeroClearTheFrame()
{
    open("main:res=1280x720:source=" + m_markerPicture);
    const QString path = m_dir.filePath("shot.bmp");
    // A drag from (100, 50) to (300, 200), 200x150 widget pixels, with a move in between.
    const auto drag = [&] {
        fnOnLMouseDown(m_widget.get(), 100, 50);
        fnOnMouseMove(m_widget.get(), 200, 100);
        fnOnLMouseUp(m_widget.get(), 300, 200);
    };
    // Without mode 1 the mouse does nothing.
    drag();
    QVERIFY(fnCapture(0, path));
    QCOMPARE(QImageReader(path).size(), kFrame);

    fnSetMouseMode(0, CameraMouseManualCrop);
    drag();
    QVERIFY(fnCapture(0, path));
    // At half size in the widget, 200x150 widget pixels cover 400x300 frame pixels.
    QCOMPARE(QImageReader(path).size(), QSize(400, 300)); // the widget shows half size

    // A press and a release one pixel apart count as a click, which clears the frame, so the next
    // capture is the full frame.
    fnOnLMouseDown(m_widget.get(), 320, 180);
    fnOnLMouseUp(m_widget.get(), 321, 180);
    QVERIFY(fnCapture(0, path));
    QCOMPARE(QImageReader(path).size(), kFrame);

    // Switching the mouse mode off and back on also drops a frame drawn before.
    drag();
    fnSetMouseMode(0, CameraMouseNone);
    fnSetMouseMode(0, CameraMouseManualCrop);
    QVERIFY(fnCapture(0, path));
    QCOMPARE(QImageReader(path).size(), kFrame);

    // 7 names no mouse mode; the call is refused with a message that says so.
    fnSetMouseMode(0, 7);
    QVERIFY(fnLastError().contains("mouse mode"));
}

// On the generated desk the page (A4, turned 1.5 degrees) is outlined in
// the preview and captured upright at its own aspect ratio.
void TstCaptureCamera::autoCropFindsThePageOnTheDesk()
{
    open("main:res=1280x720");
    CameraOutputs* outputs = CameraOutputs::forSession(cameraSession(0));
    fnEnableAutoCrop(0, true);
    // Detection works on live frames, so the outline is awaited for up to 3 s.
    QTRY_VERIFY_WITH_TIMEOUT(outputs->pageOutline(), 3000);

    // Expected corners: the generated page's rectangle turned by the page's angle about its own
    // centre.
    const QRectF page = DeskPage::pageRect(kFrame);
    QTransform turn;
    turn.translate(page.center().x(), page.center().y());
    turn.rotate(DeskPage::PageAngle);
    turn.translate(-page.center().x(), -page.center().y());
    // QPolygonF built from a rectangle repeats its first corner at the end; mid(0, 4) keeps
    // top-left, top-right, bottom-right and bottom-left, the order the outline must follow.
    const QPolygonF corners = turn.map(QPolygonF(page)).mid(0, 4);
    const QPolygonF outline = *outputs->pageOutline();
    // Each found corner must lie within 2 % of the page's height of its expected point.
    for (int i = 0; i < 4; ++i)
        QVERIFY2(QLineF(outline[i], corners[i]).length() < 0.02 * page.height(),
                 qPrintable(QString("corner %1: %2,%3 not %4,%5")
                                .arg(i)
                                .arg(outline[i].x())
                                .arg(outline[i].y())
                                .arg(corners[i].x())
                                .arg(corners[i].y())));

    const QString path = m_dir.filePath("shot.png");
    QVERIFY(fnCapture(0, path));
    const QSize captured = QImageReader(path).size();
    const double aspect = double(captured.width()) / captured.height();
    // The upright capture must keep the page's aspect ratio within 2 %.
    QVERIFY2(qAbs(aspect / (page.width() / page.height()) - 1) < 0.02,
             qPrintable(QString("%1x%2").arg(captured.width()).arg(captured.height())));

    // Turning auto-crop off drops the outline, and captures return to the full frame.
    fnEnableAutoCrop(0, false);
    QVERIFY(!outputs->pageOutline());
    QVERIFY(fnCapture(0, path));
    QCOMPARE(QImageReader(path).size(), kFrame);
}

QTEST_MAIN(TstCaptureCamera)
#include "tst_capturecamera.moc"
