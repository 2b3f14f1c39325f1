/*
 * Drives the image viewer widget in-process. The tests cover its layout after a resize, how
 * showing a file or a frame treats the zoom and placement of its image item, the three ways of
 * leaving it, and how it tracks the cell that handed it a picture. init builds a fresh 1920x1080
 * viewer before every slot and cleanup destroys it, so no zoom, visibility or owner carries from
 * one test to the next.
 */
#include "compare/qcellitem.h"
#include "compare/qcompview.h"
#include "compare/qimageviewwidget.h"
#include "resources/divazuresources.h"
#include "views/qimageitem.h"

#include <QGraphicsScene>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TestImageViewWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void resize_data();
    void resize();
    void showingAFileKeepsTheZoom();
    void showFrame_data();
    void showFrame();
    void leaving_data();
    void leaving();
    void ownerCell();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QImageViewWidget> m_viewer;
};

void TestImageViewWidget::initTestCase()
{
    // Registers the program's resources once for all slots. The temporary folder holds the picture
    // the file test writes.
    divazuInitResources();
    QVERIFY(m_dir.isValid());
}

void TestImageViewWidget::init()
{
    m_viewer = std::make_unique<QImageViewWidget>();
    m_viewer->resize(1920, 1080);
}

void TestImageViewWidget::cleanup()
{
    m_viewer.reset();
}

void TestImageViewWidget::resize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("view");
    QTest::addColumn<QPointF>("returnIcon");
    QTest::addColumn<QPoint>("close");

    // The view leaves 40 pixels on the left and is 92 narrower than the widget: 1920 - 92 = 1828.
    // The return icon sits at half the width less 32 and 60 above the bottom (928, 1020); the
    // close button sits 20 from the right edge.
    QTest::newRow("1920x1080") << QSize(1920, 1080) << QRect(40, 0, 1828, 1080)
                               << QPointF(928, 1020) << QPoint(1900, 0);
    // Odd sizes truncate: 1365 / 2 = 682, and 682 - 32 = 650. 767 - 60 = 707, 1365 - 92 = 1273,
    // and 1365 - 20 = 1345.
    QTest::newRow("odd width") << QSize(1365, 767) << QRect(40, 0, 1273, 767) << QPointF(650, 707)
                               << QPoint(1345, 0);
}

void TestImageViewWidget::resize()
{
    QFETCH(QSize, size);
    QFETCH(QRect, view);
    QFETCH(QPointF, returnIcon);
    QFETCH(QPoint, close);

    m_viewer->resize(size);
    m_viewer->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_viewer.get()));
    QCOMPARE(m_viewer->size(), size);
    QCOMPARE(m_viewer->view()->geometry(), view);
    // The scene covers the whole widget, not only the view, so icons placed in scene coordinates
    // line up with the window.
    QCOMPARE(m_viewer->view()->scene()->sceneRect(), QRectF(QPointF(), size));
    QCOMPARE(m_viewer->returnItem()->offset(), returnIcon);
    auto* x = m_viewer->findChild<QPushButton*>("pushButtonClose");
    QCOMPARE(x->pos(), close);
    QCOMPARE(x->text(), QString("X"));
    QVERIFY(x->isFlat());
    QVERIFY(!m_viewer->returnItem()->pixmap().isNull());
    // The view and the widget must hand out the same image item, and users can drag it.
    QCOMPARE(m_viewer->view()->imageItem(), m_viewer->imageItem());
    QVERIFY(m_viewer->imageItem()->flags() & QGraphicsItem::ItemIsMovable);
}

void TestImageViewWidget::showingAFileKeepsTheZoom()
{
    const QString file = m_dir.filePath("picture.png");
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QVERIFY(picture.save(file));

    QImageItem* item = m_viewer->imageItem();
    item->setPixmap(QPixmap(800, 600));
    // The item starts with a larger picture zoomed by 2, so a reset of the zoom would show in the
    // transform.
    item->scale(2.0f, -1, -1);
    const QTransform zoomed = item->transform();

    m_viewer->showImageFile(file);
    QVERIFY(m_viewer->isVisible());
    QCOMPARE(item->pixmap().size(), QSize(400, 300));
    // Only the pixmap changes: the transform and m_fScale keep the zoom from before the file was
    // shown.
    QCOMPARE(item->transform(), zoomed);
    QCOMPARE(item->m_fScale, 2.0f);
}

void TestImageViewWidget::showFrame_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<bool>("refit");
    QTest::addColumn<QRectF>("placed");

    // 1600x1200 in the 1828x1080 view: full height, from x 194 to 1634.
    QTest::newRow("refit") << QSize(1600, 1200) << true << QRectF(194, 0, 1441, 1081);
    QTest::newRow("no refit keeps the picture where it was")
        << QSize(1600, 1200) << false << QRectF(-800, -600, 3200, 2400);
    // An empty frame has nothing to fit and must not divide by its width.
    QTest::newRow("empty frame") << QSize(0, 0) << true << QRectF();
}

void TestImageViewWidget::showFrame()
{
    QFETCH(QSize, frame);
    QFETCH(bool, refit);
    QFETCH(QRectF, placed);

    m_viewer->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_viewer.get()));
    QImageItem* item = m_viewer->imageItem();
    item->setPixmap(QPixmap(1600, 1200));
    item->scale(2.0f, -1, -1);
    // Hidden first, so the next check proves showFrame shows the viewer again by itself.
    m_viewer->hide();

    const QPixmap pixmap = frame.isEmpty() ? QPixmap() : QPixmap(frame);
    m_viewer->showFrame(pixmap, refit);
    QVERIFY(m_viewer->isVisible());
    // Equal cache keys show that the item holds the given pixmap's data, not a scaled copy.
    QCOMPARE(item->pixmap().cacheKey(), pixmap.cacheKey());
    const QRectF shown = item->sceneBoundingRect();
    // Position may differ by half a pixel and size by one; on failure the actual rectangle is
    // printed.
    QVERIFY2(qAbs(shown.left() - placed.left()) < 0.5 && qAbs(shown.top() - placed.top()) < 0.5 &&
                 qAbs(shown.width() - placed.width()) < 1 &&
                 qAbs(shown.height() - placed.height()) < 1,
             qPrintable(QString("%1 %2 %3 %4")
                            .arg(shown.left())
                            .arg(shown.top())
                            .arg(shown.width())
                            .arg(shown.height())));
    const QTransform t = item->transform();
    // A fit of an empty frame must leave the transform finite, as a division by zero width would
    // not.
    QVERIFY(qIsFinite(t.m11()) && qIsFinite(t.dx()) && qIsFinite(t.dy()));
}

void TestImageViewWidget::leaving_data()
{
    QTest::addColumn<QString>("by");
    QTest::newRow("X button") << "X";
    QTest::newRow("return icon") << "return";
    QTest::newRow("Esc") << "Esc";
}

void TestImageViewWidget::leaving()
{
    QFETCH(QString, by);
    m_viewer->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_viewer.get()));

    QCOMPARE(m_viewer->windowTitle(), QString("图片查看"));
    if (by == "X") {
        QTest::mouseClick(m_viewer->findChild<QPushButton*>("pushButtonClose"), Qt::LeftButton);
    } else if (by == "Esc") {
        // Other keys, such as Space, must leave the viewer open; only Escape closes it.
        QTest::keyClick(m_viewer.get(), Qt::Key_Space);
        QVERIFY(m_viewer->isVisible());
        QTest::keyClick(m_viewer.get(), Qt::Key_Escape);
    } else {
        QCompView* view = m_viewer->view();
        const QPointF icon = m_viewer->returnItem()->sceneBoundingRect().center();
        // The return icon's centre in scene coordinates is mapped to the viewport, where the click
        // lands.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(icon));
    }
    QVERIFY(!m_viewer->isVisible());
}

void TestImageViewWidget::ownerCell()
{
    // Hiding without an owner changes nothing else.
    m_viewer->show();
    m_viewer->hide();
    // After a show and hide with no cell involved, ownerCell stays null.
    QCOMPARE(m_viewer->ownerCell(), nullptr);

    auto cell = std::make_unique<QCellItem>();
    // A cell marked full-screen hands itself to the viewer; closing the viewer must clear that
    // mark.
    cell->m_bFullSrn = true;
    cell->handToViewer(m_viewer.get());
    m_viewer->showFrame(QPixmap(64, 48), false);
    m_viewer->OnClose();
    QVERIFY(!cell->m_bFullSrn);
    // The viewer still remembers the cell it served.
    QCOMPARE(m_viewer->ownerCell(), cell.get());

    // A cell thrown away by a new layout is never reached through the viewer.
    m_viewer->show();
    // ownerCell must turn null once the cell is destroyed, even while the viewer is still shown.
    cell.reset();
    QCOMPARE(m_viewer->ownerCell(), nullptr);
    m_viewer->hide();
}

QTEST_MAIN(TestImageViewWidget)
#include "tst_imageviewwidget.moc"
