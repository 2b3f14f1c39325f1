/*
 * Tests the compare window: the strip's count and folder buttons, how the chosen count of cells is
 * laid out, and which cell or viewer each camera frame from updateCamImage reaches. They also
 * cover how cells share one scaled frame, whether all cells paint in the same window pass, the
 * modes of showCompare, the Escape key and folder browsing. Each test gets a fresh window at
 * kWindow, with a FakeCompareContext registered first. The context's photo callback writes
 * numbered 320x240 dark green stills into the temporary folder. Tests set cell flags such as
 * m_bCam, m_bFitPending and m_bFullSrn directly to stage each case. PaintPasses numbers the
 * window's repaint passes so that paints of different cells can be matched to one pass.
 */
#include "camera/framehandover.h"
#include "compare/comparegeometry.h"
#include "compare/qcellitem.h"
#include "compare/qcompareimage.h"
#include "compare/qcompview.h"
#include "compare/qimageviewwidget.h"
#include "fakecomparecontext.h"
#include "resources/divazuresources.h"
#include "tests/common/modalanswerer.h"
#include "views/qimageitem.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// The window size that gives a cell area of 1052x700 under the 40-pixel strip.
const QSize kWindow(1052, 740);

// Answers the next modal file dialog: picks `path`, or cancels when it is empty.

// Records, for each watched cell, in which paint pass of the window its
// viewport was painted and the colour of the picture it showed then.
class PaintPasses : public QObject
{
public:
    // Filtering the window itself is what lets it see the UpdateRequest events that start each
    // repaint of the window.
    explicit PaintPasses(QWidget* window) : m_window(window) { window->installEventFilter(this); }
    // The graphics view draws on its viewport, so Paint events arrive there; the map sends each
    // viewport back to its cell.
    void watch(QCellItem* cell)
    {
        m_cells.insert(cell->view()->viewport(), cell);
        cell->view()->viewport()->installEventFilter(this);
    }

    // Count of UpdateRequest events seen on the window so far; a paint is stamped with this count,
    // so two paints with the same stamp belong to one pass.
    int passes = 0;
    // For each cell, the pass stamp of every paint of its viewport, in order.
    QHash<QCellItem*, QList<int>> painted;
    // For each cell, the colour of pixel (0, 0) of the item's pixmap at each paint; the test
    // frames are filled with one colour, so this names the frame shown.
    QHash<QCellItem*, QList<QColor>> shown;

protected:
    // Returns false every time, so every event still reaches its object and painting is never
    // changed by the recording.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The window is checked first; for any other object value() yields null unless it is a
        // watched viewport.
        if (watched == m_window && event->type() == QEvent::UpdateRequest) {
            ++passes;
        } else if (QCellItem* cell = m_cells.value(watched);
                   cell && event->type() == QEvent::Paint) {
            painted[cell].append(passes);
            shown[cell].append(cell->imageItem()->pixmap().toImage().pixelColor(0, 0));
        }
        return false;
    }

private:
    // Only compared by pointer, never dereferenced.
    QObject* m_window;
    // Keyed by viewport, since that is the object the Paint events are sent to.
    QHash<QObject*, QCellItem*> m_cells;
};

} // namespace

class TestQCompareImage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void form();
    void countButtons_data();
    void countButtons();
    void modeZeroShowsTwoThenResizeLaysOutTheChosenCount();
    void framesReachOnlyCameraCellsWhileHidden();
    void fullScreenCameraCellFeedsTheViewer();
    void cameraCellsShareOneScaledFrame_data();
    void cameraCellsShareOneScaledFrame();
    void allCellsPaintAFrameInOnePass();
    void modeOne_data();
    void modeOne();
    void otherModesDoNothing();
    void escapeAsksToGoBack();
    void browse_data();
    void browse();

private:
    QPushButton* button(const char* name) const
    {
        // The strip's own buttons: the cells have a pushButtonOpen too.
        return strip()->findChild<QPushButton*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    }
    // The strip is found by object name; form checks that it is 40 pixels high, which is the
    // height kWindow allows for.
    QWidget* strip() const { return m_window->findChild<QWidget*>(QStringLiteral("widget_2")); }

    QTemporaryDir m_dir;
    // Reset in cleanup before the context is unset, so the window never outlives the registered
    // context.
    std::unique_ptr<QCompareImage> m_window;
    // Number of stills taken; the callback counts up before naming the file, so the first is
    // still1.png.
    int m_photos = 0;
    FakeCompareContext m_context;
};

// Non-native dialogs are Qt widgets, so ModalAnswerer can answer the folder dialog inside the
// process.
void TestQCompareImage::initTestCase()
{
    divazuInitResources();
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QVERIFY(m_dir.isValid());
}

// The context is reset and registered before the window is made, so the window exists only while a
// context is set.
void TestQCompareImage::init()
{
    m_photos = 0;
    m_context = FakeCompareContext();
    setCompareContext(&m_context);
    m_context.photo = [this] {
        const QString path = m_dir.filePath(QStringLiteral("still%1.png").arg(++m_photos));
        QImage still(320, 240, QImage::Format_RGB32);
        still.fill(Qt::darkGreen);
        return still.save(path) ? path : QString();
    };

    // The first resize brings the first layout: two cells, as form checks.
    m_window = std::make_unique<QCompareImage>();
    m_window->resize(kWindow);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestQCompareImage::cleanup()
{
    m_window.reset();
    setCompareContext(nullptr);
}

// Checks each control by object name, icon, size, flatness and tooltip; the tooltip literals are
// compared through fromUtf8.
void TestQCompareImage::form()
{
    QCOMPARE(m_window->windowTitle(), QString("同屏对比"));
    const struct
    {
        const char* name;
        const char* tip;
    } counts[] = {
        {"pushButton1Cell", "单画面"},        {"pushButton2Cell", "两画面对比"},
        {"pushButton3Cell", "三画面对比"},    {"pushButton4Cell", "四画面对比"},
        {"pushButton16Cell", "十六画面对比"},
    };
    for (const auto& [name, tip] : counts) {
        QPushButton* b = button(name);
        QVERIFY2(b && !b->icon().isNull(), name);
        QVERIFY(b->text().isEmpty());
        QCOMPARE(b->size(), QSize(25, 25));
        QCOMPARE(b->iconSize(), QSize(25, 25));
        QVERIFY(b->isFlat());
        QCOMPARE(b->toolTip(), QString::fromUtf8(tip));
    }
    QCOMPARE(button("pushButtonBrowser")->toolTip(), QString("选择文件夹"));
    QCOMPARE(button("pushButtonOpen")->toolTip(), QString("打开文件夹"));
    // Space never presses a button again; the folder field still takes typing.
    for (QPushButton* b : strip()->findChildren<QPushButton*>())
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
    QVERIFY(m_window->findChild<QLineEdit*>("lineEditPath")->focusPolicy() != Qt::NoFocus);
    QCOMPARE(m_window->findChild<QLabel*>("label")->text(), QString("文件路径:"));
    QCOMPARE(button("pushButtonBrowser")->text(), QString("..."));
    QCOMPARE(button("pushButtonOpen")->text(), QString("打开"));
    QCOMPARE(strip()->height(), 40);
    // The first layout came with the first resize: the default two cells.
    QCOMPARE(m_window->cells().size(), 2);
}

// The grid always spans 920 pixels from x = 60 across the 700-pixel cell area. For 16 cells that
// is 4x4 of 920/4 = 230 by 700/4 = 175, with the last cell at (60 + 3*230, 3*175) = (750, 525).
// For 3 cells the width 306 is truncated, so the last cell starts at 60 + 2*306 = 672.
void TestQCompareImage::countButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("count");
    QTest::addColumn<QRect>("first");
    QTest::addColumn<QRect>("last");

    QTest::newRow("1") << "pushButton1Cell" << 1 << QRect(60, 0, 920, 700)
                       << QRect(60, 0, 920, 700);
    QTest::newRow("2") << "pushButton2Cell" << 2 << QRect(60, 0, 460, 700)
                       << QRect(520, 0, 460, 700);
    QTest::newRow("3") << "pushButton3Cell" << 3 << QRect(60, 0, 306, 700)
                       << QRect(672, 0, 306, 700);
    QTest::newRow("4") << "pushButton4Cell" << 4 << QRect(60, 0, 460, 350)
                       << QRect(520, 350, 460, 350);
    QTest::newRow("16") << "pushButton16Cell" << 16 << QRect(60, 0, 230, 175)
                        << QRect(750, 525, 230, 175);
}

// The cells present before the click get a picture and a camera flag; after it every cell must be
// new, empty and not a camera.
void TestQCompareImage::countButtons()
{
    QFETCH(QString, button);
    QFETCH(int, count);
    QFETCH(QRect, first);
    QFETCH(QRect, last);

    // Pictures and a camera in the cells that are there now.
    for (QCellItem* cell : m_window->cells()) {
        cell->imageItem()->setPixmap(QPixmap(64, 48));
        cell->m_bCam = true;
    }
    // Copied into QPointers before the click, since the cells() list changes with it; a QPointer
    // turns null once its cell is destroyed, so the old cells must be gone when click returns.
    const QList<QPointer<QCellItem>> before(m_window->cells().cbegin(), m_window->cells().cend());

    this->button(qPrintable(button))->click();

    QCOMPARE(m_window->cellCount(), count);
    const QList<QCellItem*>& cells = m_window->cells();
    QCOMPARE(cells.size(), count);
    QCOMPARE(cells.first()->geometry(), first);
    QCOMPARE(cells.last()->geometry(), last);
    for (QCellItem* cell : cells) {
        QVERIFY(cell->isVisible());
        QVERIFY(cell->imageItem()->pixmap().isNull());
        QVERIFY(!cell->m_bCam);
    }
    for (const QPointer<QCellItem>& old : before)
        QVERIFY(old.isNull());
}

// showCompare(0) shows two cells while the chosen count stays 4; the next resize lays out four.
// The extra 100 pixels widen each of the two columns by 50, from 460 to 510.
void TestQCompareImage::modeZeroShowsTwoThenResizeLaysOutTheChosenCount()
{
    button("pushButton4Cell")->click();
    m_window->hide();
    m_window->showCompare(0);
    QVERIFY(m_window->isVisible());
    QVERIFY(strip()->isVisible());
    QCOMPARE(m_window->cells().size(), 2);
    QCOMPARE(m_window->cellCount(), 4);

    m_window->resize(kWindow + QSize(100, 0));
    QCOMPARE(m_window->cells().size(), 4);
    QCOMPARE(m_window->cells().first()->size(), QSize(510, 350));
}

// Frames reach camera cells even while the window is hidden, and a cell without the camera flag
// gets none; the second argument is true only for the first frame.
void TestQCompareImage::framesReachOnlyCameraCellsWhileHidden()
{
    m_window->hide();
    QCellItem* camera = m_window->cells().at(0);
    QCellItem* file = m_window->cells().at(1);
    camera->m_bCam = true;

    for (int i = 0; i < 3; ++i) {
        const QPixmap frame(640, 480);
        m_window->updateCamImage(frame, i == 0);
        // The cell shows the very frame: the pixels are shared, not copied.
        QCOMPARE(camera->imageItem()->pixmap().cacheKey(), frame.cacheKey());
        QVERIFY(file->imageItem()->pixmap().isNull());
    }
}

// A full-screen camera cell passes its frames to the context's viewer. With no viewer the frame is
// dropped and the cell gets nothing either. After OnClose the flag is cleared, the next frame goes
// to the cell, and the hidden viewer keeps the last frame it got.
void TestQCompareImage::fullScreenCameraCellFeedsTheViewer()
{
    QCellItem* cell = m_window->cells().at(0);
    cell->m_bCam = true;
    cell->m_bFullSrn = true;

    // Without a launcher there is no viewer: the frame goes nowhere.
    const QPixmap lost(640, 480);
    m_window->updateCamImage(lost, true);
    QVERIFY(cell->imageItem()->pixmap().isNull());

    QImageViewWidget viewer;
    viewer.resize(800, 600);
    m_context.viewer = &viewer;
    const QPixmap first(640, 480);
    m_window->updateCamImage(first, true);
    QVERIFY(viewer.isVisible());
    QCOMPARE(viewer.ownerCell(), cell);
    QCOMPARE(viewer.imageItem()->pixmap().cacheKey(), first.cacheKey());
    QVERIFY(cell->imageItem()->pixmap().isNull());

    // Closing the viewer sends the frames to the cell again.
    viewer.OnClose();
    QVERIFY(!cell->m_bFullSrn);
    const QPixmap second(640, 480);
    m_window->updateCamImage(second, false);
    QCOMPARE(cell->imageItem()->pixmap().cacheKey(), second.cacheKey());
    QCOMPARE(viewer.imageItem()->pixmap().cacheKey(), first.cacheKey());
    QVERIFY(!viewer.isVisible());
}

void TestQCompareImage::cameraCellsShareOneScaledFrame_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::newRow("four cells") << "pushButton4Cell";
    QTest::newRow("sixteen cells") << "pushButton16Cell";
}

// All cells but the last are camera cells waiting for a fit. The first frame fits them, then the
// second cell zooms in by 1.2 before the second frame.
void TestQCompareImage::cameraCellsShareOneScaledFrame()
{
    QFETCH(QString, chosen);
    button(qPrintable(chosen))->click();
    const QList<QCellItem*>& cells = m_window->cells();
    // Every cell but the last shows the camera; the second is zoomed in.
    for (int i = 0; i + 1 < cells.size(); ++i) {
        cells[i]->m_bCam = true;
        cells[i]->m_bFitPending = true;
    }
    const auto frame = [] {
        QImage image(1280, 720, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QPainter(&image).fillRect(0, 0, 640, 720, Qt::red);
        return QPixmap::fromImage(image);
    };
    m_window->updateCamImage(frame(), true);
    cells[1]->OnZoomIn();
    const QPixmap second = frame();
    m_window->updateCamImage(second, false);

    QCellItem* first = cells.first();
    // Rotation 0, as no turn was set; shown must be narrower than the frame, so a scaled copy was
    // really made.
    const AspectFit fit = cellLiveFit(second.size(), first->rect(), 0).fit;
    const QSize shown = FrameHandOver::pictureSize(second.size(), fit.scale);
    QVERIFY(shown.width() < second.width());
    for (int i = 0; i + 1 < cells.size(); ++i) {
        QImageItem* item = cells[i]->imageItem();
        QCOMPARE(item->pictureSize(), QSizeF(second.size()));
        if (i == 1) {
            QCOMPARE(item->pixmap().size(),
                     FrameHandOver::pictureSize(second.size(), fit.scale * 1.2));
            continue;
        }
        // One scaled copy for all cells of one size and zoom.
        QCOMPARE(item->pixmap().cacheKey(), first->imageItem()->pixmap().cacheKey());
        QCOMPARE(item->pixmap().size(), shown);
        QCOMPARE(item->sceneBoundingRect().toRect(),
                 QRectF(fit.left, fit.top, second.width() * fit.scale, second.height() * fit.scale)
                     .toRect());
    }
    // The last cell never had the camera flag, so both frames passed it by.
    QVERIFY(cells.last()->imageItem()->pixmap().isNull());

    // On screen each cell shows the frame's left half red and right half blue
    // where its own placement puts them.
    for (QCellItem* cell : {cells[0], cells[1], cells[cells.size() - 2]}) {
        const QImage painted = cell->view()->viewport()->grab().toImage();
        for (const auto& [x, colour] : {std::pair{400, Qt::red}, std::pair{880, Qt::blue}}) {
            const QPoint at =
                cell->view()->mapFromScene(cell->imageItem()->mapToScene(QPointF(x, 360)));
            QVERIFY(painted.rect().contains(at));
            QCOMPARE(painted.pixelColor(at), QColor(colour));
        }
    }
}

// Sixteen camera cells get two frames sent back to back. Each cell must paint exactly twice, red
// then blue, and all in the same two window passes.
void TestQCompareImage::allCellsPaintAFrameInOnePass()
{
    button("pushButton16Cell")->click();
    const QList<QCellItem*>& cells = m_window->cells();
    for (QCellItem* cell : cells)
        cell->m_bCam = true;
    // Lets the paints from the new layout pass before the watch starts, so only frame paints are
    // recorded.
    QTest::qWait(50);
    PaintPasses passes(m_window.get());
    for (QCellItem* cell : cells)
        passes.watch(cell);

    // The second frame comes before the event loop ran: the first still
    // reaches the screen, in every cell at once.
    QPixmap first(1280, 720);
    first.fill(Qt::red);
    m_window->updateCamImage(first, false);
    QPixmap second(1280, 720);
    second.fill(Qt::blue);
    m_window->updateCamImage(second, false);
    // Waits until every cell has painted once; the second wait lets the pass for the blue frame
    // come.
    QTRY_COMPARE(passes.painted.size(), cells.size());
    QTest::qWait(50);

    const QList<int> expected = passes.painted.value(cells.first());
    QCOMPARE(expected.size(), 2);
    QVERIFY(expected.first() != expected.last());
    for (QCellItem* cell : cells) {
        QCOMPARE(passes.painted.value(cell), expected);
        QCOMPARE(passes.shown.value(cell), QList<QColor>({QColor(Qt::red), QColor(Qt::blue)}));
    }
}

void TestQCompareImage::modeOne_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QSize>("shownAt");

    QTest::newRow("two cells, same size") << "pushButton2Cell" << kWindow;
    QTest::newRow("four cells, resized on show") << "pushButton4Cell" << QSize(1200, 800);
    // Showing lays out the single cell chosen last; the pair is laid out again.
    QTest::newRow("one cell, resized on show") << "pushButton1Cell" << QSize(1200, 800);
}

// Mode 1 hides the strip and takes one still into the first cell, which stays a file cell. The
// second cell becomes live, waiting for a fit, with its camera button hidden. The first frame fits
// the live cell and leaves the still as it was; mode 0 then restores the strip and two plain cells
// 40 pixels shorter than the window.
void TestQCompareImage::modeOne()
{
    QFETCH(QString, chosen);
    QFETCH(QSize, shownAt);

    button(qPrintable(chosen))->click();
    m_window->hide();
    m_window->resize(shownAt);
    m_window->showCompare(1);

    QVERIFY(m_window->isVisible());
    QVERIFY(!strip()->isVisible());
    const QList<QCellItem*>& cells = m_window->cells();
    QVERIFY(cells.size() >= 2);
    QCellItem* still = cells.at(0);
    QCellItem* live = cells.at(1);

    QCOMPARE(m_photos, 1);
    QCOMPARE(still->imagePath(), m_dir.filePath("still1.png"));
    QCOMPARE(still->imageItem()->pixmap().size(), QSize(320, 240));
    QVERIFY(!still->m_bCam);
    QVERIFY(live->m_bCam);
    QVERIFY(live->m_bFitPending);
    QVERIFY(!live->findChild<QPushButton*>("pushButtonCam")->isVisible());
    QVERIFY(still->findChild<QPushButton*>("pushButtonCam")->isVisible());
    // Without the strip the cells take the whole height.
    if (cells.size() == 2)
        QCOMPARE(live->height(), shownAt.height());

    const QPixmap frame(640, 480);
    m_window->updateCamImage(frame, false);
    QCOMPARE(live->imageItem()->pictureSize(), QSizeF(frame.size()));
    QVERIFY(!live->m_bFitPending);
    QCOMPARE(still->imageItem()->pixmap().size(), QSize(320, 240));

    // Back to mode 0: the strip again, two empty cells above it.
    m_window->showCompare(0);
    QVERIFY(strip()->isVisible());
    QCOMPARE(m_window->cells().size(), 2);
    QCOMPARE(m_window->cells().at(0)->height(), shownAt.height() - 40);
    QVERIFY(!m_window->cells().at(1)->m_bCam);
}

// Any mode other than 0 and 1 leaves the window hidden, the same cell pointers and no still taken.
void TestQCompareImage::otherModesDoNothing()
{
    m_window->hide();
    const QList<QCellItem*> cells = m_window->cells();
    m_window->showCompare(2);
    m_window->showCompare(-1);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_window->cells(), cells);
    QCOMPARE(m_photos, 0);
}

// Only Escape emits escapePressed; Space and Return are pressed first to show they do not.
void TestQCompareImage::escapeAsksToGoBack()
{
    QSignalSpy back(m_window.get(), &QCompareImage::escapePressed);
    QTest::keyClick(m_window.get(), Qt::Key_Space);
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QCOMPARE(back.size(), 0);
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    QCOMPARE(back.size(), 1);
}

void TestQCompareImage::browse_data()
{
    QTest::addColumn<bool>("pick");
    QTest::newRow("folder picked") << true;
    QTest::newRow("cancelled") << false;
}

// path() changes only through the folder dialog, never by typing. A pick sets both the path and
// the field. A cancelled second dialog empties them rather than keeping the folder chosen the
// first time.
void TestQCompareImage::browse()
{
    QFETCH(bool, pick);
    auto* field = m_window->findChild<QLineEdit*>("lineEditPath");
    field->setText(QStringLiteral("/typed/by/hand"));
    // Typing is not choosing.
    QCOMPARE(m_window->path(), QString());

    ModalAnswerer first;
    first.file = m_dir.path();
    first.arm();
    button("pushButtonBrowser")->click();
    QCOMPARE(m_window->path(), m_dir.path());

    ModalAnswerer second;
    second.file = pick ? m_dir.path() : QString();
    second.arm();
    button("pushButtonBrowser")->click();
    const QString expected = pick ? m_dir.path() : QString();
    QCOMPARE(m_window->path(), expected);
    QCOMPARE(field->text(), expected);
}

QTEST_MAIN(TestQCompareImage)
#include "tst_qcompareimage.moc"
