#include "camera/framehandover.h"
#include "compare/comparegeometry.h"
#include "compare/qcellitem.h"
#include "compare/qcompview.h"
#include "compare/qimageviewwidget.h"
#include "fakecomparecontext.h"
#include "resources/divazuresources.h"
#include "tests/common/modalanswerer.h"
#include "views/qimageitem.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QGraphicsScene>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <QtMath>
#include <QtTest>

namespace {

// Answers the next modal file dialog: picks `file`, or cancels when it is empty.

QString writePicture(const QString& path, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QPainter(&image).fillRect(QRect(QPoint(), size / 2), Qt::yellow);
    return image.save(path) ? path : QString();
}

// Clockwise turn of a transform in degrees, in (-180, 180].
double turnOf(const QTransform& t)
{
    return qRadiansToDegrees(std::atan2(t.m12(), t.m11()));
}

} // namespace

class TestQCellItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void form();
    void zoomStoredThroughOpen();
    void open_data();
    void open();
    void cameraMode_data();
    void cameraMode();
    void zoomScalesTheLastFrameAnew_data();
    void zoomScalesTheLastFrameAnew();
    void cameraWithoutPresenter();
    void fullScreen();
    void wheel_data();
    void wheel();

private:
    QPushButton* button(const char* name) const
    {
        return m_cell->findChild<QPushButton*>(QLatin1String(name));
    }
    QRect pictureArea() const
    {
        return m_cell->findChild<QWidget*>(QStringLiteral("widgetImage"))->rect();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QCellItem> m_cell;
    int m_photos = 0;
    FakeCompareContext m_context;
    int& m_rotation = m_context.rotation;
};

void TestQCellItem::initTestCase()
{
    divazuInitResources();
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QVERIFY(m_dir.isValid());
}

void TestQCellItem::init()
{
    m_photos = 0;
    m_rotation = 0;
    m_context = FakeCompareContext();
    m_context.photo = [this] {
        ++m_photos;
        return writePicture(m_dir.filePath(QStringLiteral("photo%1.png").arg(m_photos)),
                            QSize(640, 480));
    };
    m_context.folder = m_dir.path();
    setCompareContext(&m_context);

    m_cell = std::make_unique<QCellItem>();
    m_cell->resize(506, 341);
    m_cell->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_cell.get()));
}

void TestQCellItem::cleanup()
{
    m_cell.reset();
    setCompareContext(nullptr);
}

void TestQCellItem::form()
{
    const struct
    {
        const char* name;
        const char* tip;
    } buttons[] = {
        {"pushButtonOpen", "打开图片"},    {"pushButtonRotLeft", "左转"},
        {"pushButtonRotRight", "右转"},    {"pushButtonZoomIn", "放大"},
        {"pushButtonZoomOut", "缩小"},     {"pushButtonCam", "拍照并显示实时画面"},
        {"pushButtonFullSrn", "全屏显示"},
    };
    for (const auto& [name, tip] : buttons) {
        QPushButton* b = button(name);
        QVERIFY2(b, name);
        QVERIFY2(!b->icon().isNull(), name);
        QVERIFY(b->text().isEmpty());
        QCOMPARE(b->size(), QSize(25, 25));
        QVERIFY(b->isFlat());
        // A picture button says what it does; Space never presses it again.
        QCOMPARE(b->toolTip(), QString::fromUtf8(tip));
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
    }
    // The picture area is the cell minus the 30-pixel strip, and the view fills it.
    QCOMPARE(pictureArea().size(), QSize(506, 311));
    QCOMPARE(m_cell->view()->size(), QSize(506, 311));
    QCOMPARE(m_cell->view()->scene()->sceneRect(), QRectF(0, 0, 506, 311));
    QCOMPARE(m_cell->view()->imageItem(), m_cell->imageItem());

    m_cell->resize(400, 230);
    QCOMPARE(m_cell->view()->size(), QSize(400, 200));
    QCOMPARE(m_cell->view()->scene()->sceneRect(), QRectF(0, 0, 400, 200));

    // Hidden buttons leave their strip in place.
    m_cell->showToolbar(false);
    QVERIFY(!button("pushButtonCam")->isVisible());
    QCOMPARE(pictureArea().size(), QSize(400, 200));
    m_cell->showToolbar(true);
    QVERIFY(button("pushButtonCam")->isVisible());
}

void TestQCellItem::zoomStoredThroughOpen()
{
    for (int i = 0; i < 3; ++i)
        button("pushButtonZoomIn")->click();
    QImageItem* item = m_cell->imageItem();
    QCOMPARE(item->m_fScale, 1.2f * 1.2f * 1.2f);

    // Twice the picture area: a fit ratio of 0.5.
    const QString file =
        writePicture(m_dir.filePath(QStringLiteral("double.png")), pictureArea().size() * 2);
    ModalAnswerer dialog;
    dialog.file = file;
    dialog.arm();
    button("pushButtonOpen")->click();

    QCOMPARE(m_cell->imagePath(), file);
    // The fit multiplies the zoom the item held: 1.728 x 0.5.
    QVERIFY2(qAbs(item->m_fScale - 0.864f) < 1e-5f, qPrintable(QString::number(item->m_fScale)));
    // The picture itself fills the picture area exactly.
    QCOMPARE(item->sceneBoundingRect(), QRectF(pictureArea()));
}

void TestQCellItem::open_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QSize>("shown");

    QTest::newRow("picture") << QStringLiteral("picture.png") << QSize(640, 480);
    QTest::newRow("cancelled") << QString() << QSize(0, 0);
    QTest::newRow("unreadable") << QStringLiteral("broken.png") << QSize(0, 0);
}

void TestQCellItem::open()
{
    QFETCH(QString, answer);
    QFETCH(QSize, shown);
    writePicture(m_dir.filePath(QStringLiteral("picture.png")), QSize(640, 480));
    QFile broken(m_dir.filePath(QStringLiteral("broken.png")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();

    // A camera cell with a live picture.
    button("pushButtonCam")->click();
    m_cell->setCamImage(QPixmap(1280, 720));
    QVERIFY(m_cell->m_bCam);

    ModalAnswerer dialog;
    dialog.file = answer.isEmpty() ? QString() : m_dir.filePath(answer);
    dialog.arm();
    const QString file = dialog.file;
    button("pushButtonOpen")->click();

    QVERIFY(!m_cell->m_bCam);
    QCOMPARE(m_cell->imagePath(), file);
    QImageItem* item = m_cell->imageItem();
    QCOMPARE(item->pixmap().size(), shown);
    // Whatever was shown, the item stays usable: no division by an empty width.
    const QTransform t = item->transform();
    QVERIFY(qIsFinite(t.m11()) && qIsFinite(t.m22()) && qIsFinite(t.dx()) && qIsFinite(t.dy()));
    QVERIFY(qIsFinite(item->m_fScale) && item->m_fScale > 0);
    // Fitted into the picture area; the fit's truncation may leave a pixel over.
    if (!shown.isEmpty())
        QVERIFY(QRectF(pictureArea()).adjusted(-1, -1, 1, 1).contains(item->sceneBoundingRect()));
}

void TestQCellItem::cameraMode_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<double>("turn");
    QTest::addColumn<float>("turnZoom");

    QTest::newRow("0") << 0 << 0.0 << 1.0f;
    QTest::newRow("90 turns right and enlarges") << 90 << 90.0 << 1.2f;
    QTest::newRow("180 stays") << 180 << 0.0 << 1.0f;
    QTest::newRow("270 turns left and enlarges") << 270 << -90.0 << 1.2f;
}

void TestQCellItem::cameraMode()
{
    QFETCH(int, rotation);
    QFETCH(double, turn);
    QFETCH(float, turnZoom);
    m_rotation = rotation;
    QImageItem* item = m_cell->imageItem();

    button("pushButtonCam")->click();
    QCOMPARE(m_photos, 1);
    QVERIFY(m_cell->m_bCam);
    QVERIFY(m_cell->m_bFitPending);
    // The photo is shown until the first live frame.
    QCOMPARE(m_cell->imagePath(), m_dir.filePath(QStringLiteral("photo1.png")));
    QCOMPARE(item->pixmap().size(), QSize(640, 480));

    // The first frame is fitted into the whole cell, strip included, from a
    // stored scale of 1, then follows the presenter's turn.
    item->m_fScale = 3.0f;
    QPixmap frame(1280, 720);
    frame.fill(Qt::red);
    m_cell->setCamImage(frame);
    QVERIFY(!m_cell->m_bFitPending);
    const CellLiveFit live = cellLiveFit(frame.size(), m_cell->rect(), rotation);
    // The frame's geometry, its pixels at their size on screen.
    QCOMPARE(item->pictureSize(), QSizeF(frame.size()));
    QCOMPARE(item->pixmap().size(),
             FrameHandOver::pictureSize(frame.size(), live.fit.scale * turnZoom));
    QCOMPARE(item->pixmap().toImage().pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(item->m_fScale, live.fit.scale * turnZoom);
    QVERIFY2(qAbs(turnOf(item->transform()) - turn) < 1e-6,
             qPrintable(QString::number(turnOf(item->transform()))));
    // Turned and enlarged about the centre of the fitted picture.
    const QPointF centre = item->mapToScene(item->boundingRect().center());
    const QPointF fitted = QPointF(live.fit.left, live.fit.top) +
                           QPointF(frame.width(), frame.height()) * live.fit.scale / 2;
    QVERIFY2((centre - fitted).manhattanLength() < 1e-3,
             qPrintable(QString("%1, %2").arg(centre.x()).arg(centre.y())));

    // Later frames keep the user's zoom and turn.
    button("pushButtonZoomIn")->click();
    button("pushButtonRotRight")->click();
    const QTransform kept = item->transform();
    QPixmap next(1280, 720);
    next.fill(Qt::blue);
    m_cell->setCamImage(next);
    QCOMPARE(item->transform(), kept);
    QCOMPARE(item->pictureSize(), QSizeF(next.size()));
    QCOMPARE(item->pixmap().size(),
             FrameHandOver::pictureSize(next.size(), live.fit.scale * turnZoom * 1.2));
    QCOMPARE(item->pixmap().toImage().pixelColor(0, 0), QColor(Qt::blue));

    // Pressing again takes another photo and fits the next frame again.
    button("pushButtonCam")->click();
    QCOMPARE(m_photos, 2);
    QVERIFY(m_cell->m_bFitPending);
    // The photo with its own geometry, not the scaled frame's before it.
    QCOMPARE(item->pixmap().size(), QSize(640, 480));
    QCOMPARE(item->pictureSize(), QSizeF(640, 480));
    m_cell->setCamImage(next);
    QCOMPARE(item->m_fScale, live.fit.scale * turnZoom);
}

void TestQCellItem::zoomScalesTheLastFrameAnew_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("wholeFrame");

    QTest::newRow("zoom in button") << "pushButtonZoomIn" << 1 << false;
    QTest::newRow("zoom out button") << "pushButtonZoomOut" << 1 << false;
    QTest::newRow("wheel on the picture") << "view" << 1 << false;
    QTest::newRow("wheel on the strip") << "cell" << 1 << false;
    // Past one screen pixel per camera pixel the frame itself is shown.
    QTest::newRow("zoom in past full size") << "pushButtonZoomIn" << 6 << true;
}

void TestQCellItem::zoomScalesTheLastFrameAnew()
{
    QFETCH(QString, how);
    QFETCH(int, steps);
    QFETCH(bool, wholeFrame);
    QImageItem* item = m_cell->imageItem();

    button("pushButtonCam")->click();
    QPixmap frame(1280, 720);
    frame.fill(Qt::green);
    // The presenter keeps the newest frame; the cell keeps none of its own.
    m_context.frame = frame;
    m_cell->setCamImage(frame);
    const QSize fitted = item->pixmap().size();
    QVERIFY(fitted.width() < frame.width());

    // No frame follows the zoom: frames may have stopped, and the picture
    // must not stay blurred at its old size.
    for (int i = 0; i < steps; ++i) {
        if (how.startsWith(QLatin1String("pushButton"))) {
            button(qPrintable(how))->click();
        } else {
            QWidget* target = how == QLatin1String("view") ? m_cell->view()->viewport()
                                                           : static_cast<QWidget*>(m_cell.get());
            const QPointF pos(5, 5);
            QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &event);
        }
    }
    QVERIFY(item->pixmap().size() != fitted);
    QCOMPARE(item->pictureSize(), QSizeF(frame.size()));
    if (wholeFrame)
        QCOMPARE(item->pixmap().cacheKey(), frame.cacheKey());
    else
        QCOMPARE(item->pixmap().size(), FrameHandOver::pictureSize(frame.size(), item->m_fScale));
    QCOMPARE(item->pixmap().toImage().pixelColor(0, 0), QColor(Qt::green));
}

void TestQCellItem::cameraWithoutPresenter()
{
    m_context.presenter = false;
    button("pushButtonCam")->click();
    QVERIFY(!m_cell->m_bCam);
    QVERIFY(!m_cell->m_bFitPending);
    QCOMPARE(m_photos, 0);
    m_cell->loadCamCapture();
    QCOMPARE(m_photos, 0);
    QVERIFY(m_cell->imageItem()->pixmap().isNull());
}

void TestQCellItem::fullScreen()
{
    // Without a launcher only the flag is set.
    button("pushButtonFullSrn")->click();
    QVERIFY(m_cell->m_bFullSrn);

    QImageViewWidget viewer;
    viewer.resize(800, 600);
    m_context.viewer = &viewer;
    m_cell->m_bFullSrn = false;
    button("pushButtonCam")->click();
    button("pushButtonFullSrn")->click();
    QVERIFY(m_cell->m_bFullSrn);
    QVERIFY(viewer.isVisible());
    QCOMPARE(viewer.imageItem()->pixmap().size(), QSize(640, 480));
    QCOMPARE(viewer.ownerCell(), m_cell.get());

    // Leaving the viewer hands the frames back to this cell, even before the
    // first live frame went there.
    viewer.OnClose();
    QVERIFY(!m_cell->m_bFullSrn);
}

void TestQCellItem::wheel_data()
{
    QTest::addColumn<bool>("overStrip");
    QTest::addColumn<int>("delta");
    QTest::addColumn<float>("scale");

    QTest::newRow("picture, up") << false << 120 << 1.2f;
    QTest::newRow("picture, down") << false << -120 << 0.8333333f;
    QTest::newRow("strip, up") << true << 120 << 1.2f;
    QTest::newRow("strip, down") << true << -120 << 0.8333333f;
    QTest::newRow("strip, no delta") << true << 0 << 0.8333333f;
}

void TestQCellItem::wheel()
{
    QFETCH(bool, overStrip);
    QFETCH(int, delta);
    QFETCH(float, scale);

    // Qt hands a turn over the strip on to the cell: its buttons take no wheel.
    QWidget* target = overStrip ? static_cast<QWidget*>(m_cell.get()) : m_cell->view()->viewport();
    const QPointF pos(5, 5);
    QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
    // Once, by whichever of the two handlers got the turn.
    QCOMPARE(m_cell->imageItem()->m_fScale, scale);
}

QTEST_MAIN(TestQCellItem)
#include "tst_qcellitem.moc"
