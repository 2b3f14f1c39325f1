/*
 * Tests QMainWidget, the presenter window, against virtual cameras listed in
 * DIVAZU_VIRTUAL_CAMERAS, with a FakePresenterContext in place of the real one. initTestCase
 * points HOME and the XDG folders into a temporary folder, removes conf.ini and builds one
 * presenter shown at 1920x1062. QtTest runs the slots in declaration order, and most of them share
 * that presenter, so several restore its size, placing or resolution because later slots compare
 * against them. backgroundColourIsSaved destroys the presenter so that it writes its settings;
 * configuredRotation, cameraSets and anyCameraPluggedInLater each build a new one.
 */
#include "camera/toolbargeometry.h"
#include "cameralib/cameralib.h"
#include "cameralib/virtualcameraids.h"
#include "fakepresentercontext.h"
#include "platform/folders.h"
#include "platform/privateprofile.h"
#include "platform/programconf.h"
#include "presenter/presenterphoto.h"
#include "presenter/qmainwidget.h"
#include "resources/divazuresources.h"
#include "tests/common/modalanswerer.h"
#include "tests/common/savednoticeprobe.h"
#include "views/qbottomlayer.h"
#include "views/qimageitem.h"
#include "views/qtoplayer.h"
#include "views/qvideoview.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QExposeEvent>
#include <QFile>
#include <QImageReader>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <memory>
#include <thread>
#include <vector>

namespace {

// True when red, green and blue each differ by no more than tolerance; alpha is ignored.
bool closeTo(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The colour's negative, channel by channel: (9, 96, 57) becomes (246, 159, 198).
QRgb inverted(QRgb c)
{
    return qRgb(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c));
}

} // namespace

class TestQMainWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void connection();
    void exposeTakesTheWaitingFrame();
    void toolbar_data();
    void toolbar();
    void rotation();
    void zoomLabel();
    void freeze();
    void negative();
    void resolutionChange();
    void textMode();
    void photo();
    void photoFailureIsShown();
    void photosOfTheSameSecond_data();
    void photosOfTheSameSecond();
    void pdfPhotoEnlargedAndTurned();
    void photoSaysWhereItWent();
    void subCameraAndSwap();
    void spotlightCoversTheLiveArea_data();
    void spotlightCoversTheLiveArea();
    void backgroundColourIsSaved();
    void configuredRotation();
    void cameraSets_data();
    void cameraSets();
    void anyCameraPluggedInLater();

private:
    // Searches all descendants by object name; the result is null when no button has that name.
    QPushButton* button(const char* name) const
    {
        return m_presenter->findChild<QPushButton*>(QLatin1String(name));
    }
    QComboBox* resolutionBox() const
    {
        return m_presenter->findChild<QComboBox*>(QStringLiteral("comboBoxRes"));
    }
    // Returns once the shown pixmap's cache key differs from the one seen on entry, which means a
    // newer frame has been shown.
    void waitForFrame()
    {
        const qint64 key = m_presenter->currentPixmap().cacheKey();
        QTRY_VERIFY(m_presenter->currentPixmap().cacheKey() != key);
    }

    // The temporary home for the whole run. Configuration, state and photos written by the
    // presenter land here.
    QTemporaryDir m_home;
    // Each presenter gets a fresh context and owns it. m_context keeps a raw pointer for
    // inspection, and that pointer is valid only while this presenter lives.
    std::unique_ptr<QMainWidget> newPresenter()
    {
        auto context = std::make_unique<FakePresenterContext>();
        m_context = context.get();
        return std::make_unique<QMainWidget>(std::move(context));
    }

    std::unique_ptr<QMainWidget> m_presenter;
    FakePresenterContext* m_context = nullptr;
};

void TestQMainWidget::initTestCase()
{
    divazuInitResources();
    QVERIFY(m_home.isValid());
    // The environment is set before any presenter exists, so the folder lookups and the camera
    // list see these values.
    qputenv("HOME", m_home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (m_home.path() + "/config").toLocal8Bit());
    qputenv("XDG_STATE_HOME", (m_home.path() + "/state").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", m_home.path().toLocal8Bit());
    // Two virtual cameras: main with the sizes 1600x1200 and 800x600, which the resolution box
    // lists, and sub at 640x480.
    qputenv("DIVAZU_VIRTUAL_CAMERAS", "main:res=1600x1200|800x600,sub:res=640x480");
    // With no conf.ini left over, the presenter starts with background colour index 0 and no
    // configured turn.
    QFile::remove(programConfPath());

    m_presenter = newPresenter();
    // Constructing the presenter registers it as g_pMainWidget, and destroying it clears that
    // again (see cleanupTestCase).
    QCOMPARE(g_pMainWidget, m_presenter.get());
    // The 42-pixel toolbar panel takes 42 of the 1062 rows, leaving the 1920x1020 live area the
    // later numbers use.
    m_presenter->resize(1920, 1062);
    m_presenter->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_presenter.get()));
    // Waits for the first camera frame to reach the view.
    QTRY_VERIFY(!m_presenter->currentPixmap().isNull());
}

void TestQMainWidget::cleanupTestCase()
{
    m_presenter.reset();
    QCOMPARE(g_pMainWidget, nullptr);
    QFile::remove(programConfPath());
}

void TestQMainWidget::connection()
{
    QCOMPARE(m_presenter->cameraCount(), 2);
    QCOMPARE(m_presenter->m_iMainIndex, 0);
    QCOMPARE(m_presenter->m_iSubIndex, 1);
    // The virtual head has no enlarged photo: its own sizes only.
    QStringList items;
    for (int i = 0; i < resolutionBox()->count(); ++i)
        items << resolutionBox()->itemText(i);
    QCOMPARE(items, QStringList({"1600x1200", "800x600"}));
    QCOMPARE(resolutionBox()->currentIndex(), 0);

    // 1600x1200 fitted into the 1920x1020 live area.
    QCOMPARE(m_presenter->frameSize(), QSize(1600, 1200));
    QCOMPARE(m_presenter->findChild<QWidget*>("widget")->size(), QSize(1920, 1020));
    // Places the picture anew. Fitted by height, 1600x1200 gives a width of 1361, a left edge of
    // (1920-1361)/2 ≈ 280 and a top of 0, a scale of 1361/1600, shown as 85%.
    emit m_presenter->frameChange(true);
    const QRectF placed = m_presenter->imageItem()->sceneBoundingRect();
    QCOMPARE(qRound(placed.left()), 280);
    QCOMPARE(qRound(placed.width()), 1361);
    QCOMPARE(qRound(placed.top()), 0);
    QCOMPARE(m_presenter->imageItem()->m_fScale, 1361.0f / 1600.0f);
    QCOMPARE(m_presenter->zoomLabelText(), QString("85%"));
    QVERIFY(m_presenter->imageItem()->transformationMode() == Qt::SmoothTransformation);
    QCOMPARE(m_presenter->windowTitle(), QString("ZedaZodid"));
}

void TestQMainWidget::exposeTakesTheWaitingFrame()
{
    // A frame from the capture thread waits in the hand-over until the GUI
    // thread gets round to it; an expose of the window (the first one after
    // the start, say) paints it at once instead of the frame before.
    QWindow* window = m_presenter->windowHandle();
    QVERIFY(window);
    const qint64 before = m_presenter->currentPixmap().cacheKey();
    // A 64x48 grey frame, unlike the 1600x1200 live ones, so that its arrival can be told apart.
    QImage grey(64, 48, QImage::Format_BGR888);
    grey.fill(QColor(128, 128, 128));
    // Delivers the frame from another thread, as the capture thread does; join ensures it waits in
    // the hand-over before the expose is sent.
    std::thread capture([&] { m_presenter->onCameraPicture(grey); });
    capture.join();
    // The expose goes straight to the QWindow. The cache key must change without any turn of the
    // event loop.
    QExposeEvent expose(QRegion(QRect(QPoint(), window->size())));
    QCoreApplication::sendEvent(window, &expose);
    QVERIFY(m_presenter->currentPixmap().cacheKey() != before);

    // The wake-up queued for that frame finds it taken and changes nothing;
    // the live frames then take over again.
    QApplication::processEvents();
    // Once events run again, live 1600x1200 frames replace the grey one.
    QTRY_COMPARE(m_presenter->frameSize(), QSize(1600, 1200));
}

void TestQMainWidget::toolbar_data()
{
    QTest::addColumn<QSize>("window");
    QTest::newRow("1920 wide, 42 panel") << QSize(1920, 1062);
    QTest::newRow("800 wide, halved buttons") << QSize(800, 600);
}

void TestQMainWidget::toolbar()
{
    QFETCH(QSize, window);
    m_presenter->resize(window);
    QWidget* panel = m_presenter->findChild<QWidget*>("widgetPanel");
    QTRY_COMPARE(m_presenter->size(), window);
    // The panel stays 42 high at both widths; only the layout from toolbarGeometry follows the
    // width.
    QCOMPARE(panel->height(), 42);
    const ToolbarGeometry g = toolbarGeometry(panel->width(), panel->height());

    // For each button that must show: its object name, its slot in toolbarGeometry's button list
    // and its expected tooltip.
    const struct
    {
        const char* name;
        int index;
        const char* tooltip;
    } shown[] = {
        {"pushButtonAF", 0, "自动对焦"},    {"pushButtonFitSize", 3, "全屏"},
        {"pushButtonFocus", 6, "光学变焦"}, {"pushButtonRotLeft", 7, "左转"},
        {"pushButtonCapture", 10, "拍照"},  {"pushButtonMin", 14, "文本模式"},
        {"pushButtonNegative", 17, "负片"},
    };
    for (const auto& s : shown) {
        QPushButton* b = button(s.name);
        QVERIFY2(b, s.name);
        QCOMPARE(b->pos(), g.buttons[std::size_t(s.index)]);
        QCOMPARE(b->size(), QSize(g.buttonSize, g.buttonSize));
        QCOMPARE(b->iconSize(), QSize(g.iconSize, g.iconSize));
        QVERIFY(!b->icon().isNull());
        QVERIFY(b->text().isEmpty());
        QCOMPARE(b->toolTip(), QString::fromUtf8(s.tooltip));
        QVERIFY(b->isVisible());
    }
    QCOMPARE(resolutionBox()->pos(), g.combo);
    // These three buttons must be hidden at this point.
    for (const char* hidden : {"pushButtonSubCam", "pushButtonSwitch", "pushButtonOpenFolder"})
        QVERIFY2(!button(hidden)->isVisible(), hidden);
    // No button or box keeps the keyboard: Space must not press one again.
    for (QWidget* tool : panel->findChildren<QWidget*>())
        QVERIFY2(tool->focusPolicy() == Qt::NoFocus, qPrintable(tool->objectName()));
    // The live view always fills the live area.
    QWidget* area = m_presenter->findChild<QWidget*>("widget");
    QCOMPARE(m_presenter->videoView()->size(), area->size());

    // Back to the start size for the slots that follow; the live area must again be 1920x1020.
    m_presenter->resize(1920, 1062);
    QTRY_COMPARE(area->size(), QSize(1920, 1020));
}

void TestQMainWidget::rotation()
{
    QImageItem* item = m_presenter->imageItem();
    emit m_presenter->frameChange(true);
    const QRectF upright = item->sceneBoundingRect();
    const float scale = item->m_fScale;
    QCOMPARE(m_presenter->currentRotation(), 0);
    // Four right turns step through 90, 180, 270 and 0, ending where the picture started.
    for (int i = 1; i <= 4; ++i) {
        button("pushButtonRotRight")->click();
        QCOMPARE(m_presenter->currentRotation(), (90 * i) % 360);
    }
    QCOMPARE(item->sceneBoundingRect().toRect(), upright.toRect());
    button("pushButtonRotLeft")->click();
    // One left turn from 0 wraps round to 270.
    QCOMPARE(m_presenter->currentRotation(), 270);
    // Turned a quarter about its centre: the width becomes the height.
    QCOMPARE(qRound(item->sceneBoundingRect().height()), qRound(upright.width()));
    QCOMPARE(item->sceneBoundingRect().center().toPoint(), upright.center().toPoint());
    // The quarter turn keeps the scale and the centre.
    QCOMPARE(item->m_fScale, scale);
    // Placing the picture anew stands it upright, and the photo's turn with it.
    button("pushButtonFitSize")->click();
    QCOMPARE(m_presenter->currentRotation(), 0);
    QCOMPARE(item->sceneBoundingRect().toRect(), upright.toRect());
}

void TestQMainWidget::zoomLabel()
{
    emit m_presenter->frameChange(true);
    // Waits for the label to hide after the new placing.
    QTRY_VERIFY_WITH_TIMEOUT(!m_presenter->isZoomLabelVisible(), 2000);
    // One zoom-in step from the fitted 85% shows 102%, and one zoom-out step goes back to 85%.
    button("pushButtonZoomIn")->click();
    QCOMPARE(m_presenter->zoomLabelText(), QString("102%"));
    QVERIFY(m_presenter->isZoomLabelVisible());
    button("pushButtonZoomOut")->click();
    QCOMPARE(m_presenter->zoomLabelText(), QString("85%"));
    // The label stays at least a second after the last change, then hides within the following
    // second.
    QTest::qWait(1000);
    QVERIFY(m_presenter->isZoomLabelVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!m_presenter->isZoomLabelVisible(), 1000);

    button("pushButtonRealSize")->click();
    QCOMPARE(m_presenter->displayMode(), DisplayMode::RealSize);
    // Real size is scale 1, centred in 1920x1020: left (1920-1600)/2 = 160, top (1020-1200)/2 =
    // -90.
    QCOMPARE(m_presenter->imageItem()->sceneBoundingRect().toRect(), QRect(160, -90, 1600, 1200));
    button("pushButtonFitSize")->click();
    QCOMPARE(m_presenter->displayMode(), DisplayMode::Fit);
}

void TestQMainWidget::freeze()
{
    // A frame seen to arrive shows the stream is running before the lock.
    waitForFrame();
    button("pushButtonLock")->click();
    QVERIFY(m_presenter->isFrozen());
    QTest::qWait(100); // a frame already handed over may still land
    const qint64 frozen = m_presenter->currentPixmap().cacheKey();
    QTest::qWait(300);
    // While frozen, no new pixmap appears for 300 ms.
    QCOMPARE(m_presenter->currentPixmap().cacheKey(), frozen);
    button("pushButtonLock")->click();
    QVERIFY(!m_presenter->isFrozen());
    // Unlocked, frames arrive again.
    waitForFrame();
}

void TestQMainWidget::negative()
{
    const QPoint probe(40, 40);
    waitForFrame();
    const QRgb normal = m_presenter->currentPixmap().toImage().pixel(probe);
    button("pushButtonNegative")->click();
    QVERIFY(m_presenter->isNegative());
    // The inverted picture shows with a later frame, so the check is retried. Each channel must be
    // within 8 of 255 minus the normal value, which needs the probe's colour to stay nearly
    // constant from frame to frame.
    QTRY_VERIFY(closeTo(m_presenter->currentPixmap().toImage().pixel(probe), inverted(normal), 8));
    button("pushButtonNegative")->click();
    QVERIFY(!m_presenter->isNegative());
    QTRY_VERIFY(closeTo(m_presenter->currentPixmap().toImage().pixel(probe), normal, 8));
}

void TestQMainWidget::resolutionChange()
{
    // The turn comes first, to show that choosing a resolution stands the picture upright again.
    button("pushButtonRotRight")->click();
    resolutionBox()->setCurrentIndex(1);
    QCOMPARE(m_presenter->resolutionChoice(), 1);
    QCOMPARE(m_presenter->currentRotation(), 0);
    // The camera changes size asynchronously, so the test waits for 800x600 frames.
    QTRY_COMPARE(m_presenter->frameSize(), QSize(800, 600));
    // The new size was placed anew: fitted to the live area's height.
    QTRY_COMPARE(qRound(m_presenter->imageItem()->sceneBoundingRect().width()), 1361);

    // Back to 1600x1200 for the slots that follow.
    resolutionBox()->setCurrentIndex(0);
    QTRY_COMPARE(m_presenter->frameSize(), QSize(1600, 1200));
    QCOMPARE(m_presenter->resolutionChoice(), 0);
}

void TestQMainWidget::textMode()
{
    QPushButton* min = button("pushButtonMin");
    QVERIFY(min->isCheckable());
    min->click();
    // Text mode reads as state 2 and sets camera 0's saturation to 0. Leaving it restores the
    // camera's default saturation.
    QCOMPARE(m_presenter->textModeState(), 2);
    QCOMPARE(min->toolTip(), QString("图片模式"));
    QCOMPARE(fnGetVideoProcAmp(0, VideoProcAmpSaturation, CameraSelectCurrent), 0);
    min->click();
    QCOMPARE(m_presenter->textModeState(), 0);
    QCOMPARE(min->toolTip(), QString("文本模式"));
    QCOMPARE(fnGetVideoProcAmp(0, VideoProcAmpSaturation, CameraSelectCurrent),
             fnGetVideoProcAmp(0, VideoProcAmpSaturation, CameraSelectDefault));
}

void TestQMainWidget::photo()
{
    QTemporaryDir pictures;
    const QDateTime time(QDate(2019, 3, 5), QTime(8, 7, 6));
    // The photo goes into the given folder under a name built from the given time, at the main
    // camera's 1600x1200.
    QMainWidget::PhotoResult result = m_presenter->capturePhoto(pictures.path(), "jpg", time);
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(result.path, pictures.path() + "/20190305080706.jpg");
    QImageReader reader(result.path);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    QCOMPARE(reader.size(), QSize(1600, 1200));

    // The view's turn turns the photo.
    button("pushButtonRotRight")->click();
    // After one right turn the PNG is 1200x1600.
    result = m_presenter->capturePhoto(pictures.path(), "png", time);
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(QImageReader(result.path).size(), QSize(1200, 1600));
    emit m_presenter->frameChange(true);

    // Enlarged first, then turned: a turned-then-enlarged file would be 4000x3000.
    PhotoPlan plan;
    plan.path = pictures.filePath("enlarged.jpg");
    plan.resampleTo = QSize(4000, 3000);
    plan.rotateBy = 90;
    // The plan resamples to 4000x3000 and then turns by 90, giving 3000x4000. An empty string
    // means success.
    QCOMPARE(executePhotoPlan(m_presenter->m_iMainIndex, plan), QString());
    QCOMPARE(QImageReader(plan.path).size(), QSize(3000, 4000));

    const QString missing = pictures.filePath("gone");
    // For a folder that does not exist: no path, an error naming the folder, and no file made.
    result = m_presenter->capturePhoto(missing, "jpg", time);
    QVERIFY(result.path.isEmpty());
    QVERIFY(result.error.contains(missing));
    QVERIFY(!QFile::exists(missing + "/20190305080706.jpg"));
}

void TestQMainWidget::photoFailureIsShown()
{
    // No launcher: the photo goes to the data folder, which nobody has made here.
    QVERIFY(!QFileInfo::exists(dataDirectory()));
    // Armed before the call, so that the modal box takePhoto raises is answered and its title and
    // text are recorded.
    ModalAnswerer catcher;
    catcher.arm(100);
    // A failed photo returns an empty path.
    QCOMPARE(m_presenter->takePhoto(), QString());
    QVERIFY(catcher.seen);
    QCOMPARE(catcher.title, QString("提示"));
    QVERIFY2(catcher.text.contains(dataDirectory()), qPrintable(catcher.text));
    // A failed photo raises no saved notice.
    QCOMPARE(savedNoticeFile(), QString());
}

void TestQMainWidget::photoSaysWhereItWent()
{
    // The photo of every window that asks the presenter for one.
    QVERIFY(QDir().mkpath(dataDirectory()));
    const QString path = m_presenter->takePhoto();
    QVERIFY(QFileInfo(path).isFile());
    // The saved notice names the very file written. The notice is hidden and the data folder
    // removed so that later slots find neither.
    QCOMPARE(savedNoticeFile(), path);
    hideSavedNotices();
    QVERIFY(QDir(dataDirectory()).removeRecursively());
}

void TestQMainWidget::photosOfTheSameSecond_data()
{
    QTest::addColumn<QString>("extension");
    QTest::newRow("jpg") << "jpg";
    QTest::newRow("pdf") << "pdf";
}

void TestQMainWidget::photosOfTheSameSecond()
{
    QFETCH(QString, extension);
    QTemporaryDir pictures;
    const QDateTime time(QDate(2019, 3, 5), QTime(8, 7, 6));
    QStringList made;
    // Three photos with the same time: the second and third get _2 and _3 before the extension
    // instead of overwriting the first.
    for (int i = 0; i < 3; ++i) {
        const QMainWidget::PhotoResult result =
            m_presenter->capturePhoto(pictures.path(), extension, time);
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        made << QFileInfo(result.path).fileName();
        // Whoever shows the newest picture gets the file actually written.
        QVERIFY(QFileInfo(result.path).size() > 0);
    }
    const QStringList expected{"20190305080706." + extension, "20190305080706_2." + extension,
                               "20190305080706_3." + extension};
    QCOMPARE(made, expected);
    // The folder then holds exactly those three files, sorted by name.
    QCOMPARE(QDir(pictures.path()).entryList(QDir::Files, QDir::Name), expected);
}

void TestQMainWidget::pdfPhotoEnlargedAndTurned()
{
    // The page holds the picture enlarged, then turned, as one JPEG.
    QTemporaryDir pictures;
    PhotoPlan plan;
    plan.path = pictures.filePath("enlarged.pdf");
    plan.resampleTo = QSize(4000, 3000);
    plan.rotateBy = 90;
    QCOMPARE(executePhotoPlan(m_presenter->m_iMainIndex, plan), QString());
    QFile file(plan.path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    QVERIFY(pdf.startsWith("%PDF-"));
    // The page's JPEG is found by its start-of-image bytes. They must come after the PDF header
    // and appear only once.
    const qsizetype start = pdf.indexOf("\xff\xd8\xff");
    QVERIFY(start > 0);
    QCOMPARE(pdf.count("\xff\xd8\xff"), qsizetype(1));
    QImage page;
    QVERIFY(page.loadFromData(pdf.mid(start), "JPEG"));
    QCOMPARE(page.size(), QSize(3000, 4000));
    // A portrait picture gets a portrait A4 page.
    const QRegularExpressionMatch box =
        QRegularExpression(R"(/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\])")
            .match(QString::fromLatin1(pdf));
    QVERIFY(box.hasMatch());
    // A MediaBox narrower than it is tall means a portrait page.
    QVERIFY(box.captured(1).toDouble() < box.captured(2).toDouble());

    // The turn alone, at the camera's size.
    plan.path = pictures.filePath("turned.pdf");
    plan.resampleTo = QSize();
    plan.rotateBy = 270;
    QCOMPARE(executePhotoPlan(m_presenter->m_iMainIndex, plan), QString());
    QFile turned(plan.path);
    QVERIFY(turned.open(QIODevice::ReadOnly));
    const QByteArray second = turned.readAll();
    QVERIFY(page.loadFromData(second.mid(second.indexOf("\xff\xd8\xff")), "JPEG"));
    // With no resampling, 1600x1200 turned by 270 gives 1200x1600.
    QCOMPARE(page.size(), QSize(1200, 1600));
}

void TestQMainWidget::subCameraAndSwap()
{
    // There is no sub-camera window until onSubCam, which opens a visible one for camera index 1
    // through the context.
    QVERIFY(!m_presenter->subCamWindow());
    m_presenter->onSubCam();
    QWidget* sub = m_presenter->subCamWindow();
    QVERIFY(sub);
    QVERIFY(sub->isVisible());
    QCOMPARE(m_context->subCameraIndex, 1);

    // Swapped, the presenter shows the sub head's frames; photos stay the main head's.
    m_presenter->onSwitch();
    QVERIFY(m_presenter->isSwapped());
    QTRY_COMPARE(m_presenter->frameSize(), QSize(640, 480));
    QTemporaryDir pictures;
    const QMainWidget::PhotoResult photo =
        m_presenter->capturePhoto(pictures.path(), "jpg", QDateTime::currentDateTime());
    QVERIFY2(photo.error.isEmpty(), qPrintable(photo.error));
    // Although the view shows 640x480, the photo is 1600x1200.
    QCOMPARE(QImageReader(photo.path).size(), QSize(1600, 1200));

    m_presenter->onSwitch();
    QVERIFY(!m_presenter->isSwapped());
    QTRY_COMPARE(m_presenter->frameSize(), QSize(1600, 1200));
    // Switching back keeps the same sub window rather than making a new one. It is hidden so that
    // later slots see only the presenter.
    QCOMPARE(m_presenter->subCamWindow(), sub);
    sub->hide();
}

void TestQMainWidget::spotlightCoversTheLiveArea_data()
{
    QTest::addColumn<QSize>("presenterSize");
    QTest::newRow("start size") << QSize(1920, 1062);
    QTest::newRow("taller") << QSize(1920, 1200);
    QTest::newRow("smaller") << QSize(1280, 800);
}

void TestQMainWidget::spotlightCoversTheLiveArea()
{
    QFETCH(QSize, presenterSize);
    const QSize start = m_presenter->size();
    m_presenter->resize(presenterSize);
    QTRY_COMPARE(m_presenter->size(), presenterSize);
    QPushButton* spotlight = button("pushButtonSpotlight");
    spotlight->click();
    const QWidget* live = m_presenter->findChild<QWidget*>("widget");
    const QList<QWidget*> layers{m_presenter->findChild<QBottomLayer*>(),
                                 m_presenter->findChild<QTopLayer*>()};
    // Neither a band of picture left undimmed nor a toolbar button covered:
    // the layers lie exactly where the lock mask does.
    for (QWidget* layer : layers) {
        QVERIFY(layer);
        QVERIFY(layer->isVisible());
        // At each presenter size, both layers must take the live area's exact geometry.
        QCOMPARE(layer->geometry(), live->geometry());
    }
    spotlight->click();
    // A second click hides the spotlight again.
    QVERIFY(!layers[0]->isVisible());
    // Restores the start size and placing for the slots after.
    m_presenter->resize(start);
    QTRY_COMPARE(m_presenter->size(), start);
    emit m_presenter->frameChange(true);
}

void TestQMainWidget::backgroundColourIsSaved()
{
    const QColor colours[] = {QColor(9, 96, 57), QColor(0, 0, 0), QColor(160, 160, 160)};
    QCOMPARE(m_presenter->backgroundColorIndex(), 0);
    QCOMPARE(m_presenter->backgroundColor(), colours[0]);
    // onBKClr steps through the three colours in turn. Five steps from index 0 visit 1, 2, 0, 1
    // and 2, ending on 2.
    for (int i = 1; i <= 5; ++i) {
        m_presenter->onBKClr();
        QCOMPARE(m_presenter->backgroundColorIndex(), i % 3);
        QCOMPARE(m_presenter->backgroundColor(), colours[i % 3]);
        QCOMPARE(m_presenter->videoView()->backgroundBrush().color(), colours[i % 3]);
    }
    // Destroying the presenter stores bkclr in the quelvo section of the user's own conf.ini, here
    // "2".
    m_presenter.reset();
    QCOMPARE(PrivateProfile::lookup(ProgramConf::userPath(), "quelvo", "bkclr").text,
             QByteArray("2"));
}

// A new presenter reads the colour back and turns the picture as conf.ini says.
void TestQMainWidget::configuredRotation()
{
    // The value is a list of key=degrees entries separated by |. Only the entry keyed by the
    // virtual main camera's ids applies, so the turn is 90 and not 270.
    const QByteArray key = QByteArray(VirtualMainPid) + "&" + VirtualMainVid;
    QVERIFY(PrivateProfile::writeString(programConfPath(), "Rotate", "value",
                                        "0AFF&D1A5=270|" + key + "=90|"));
    // This presenter replaces the one destroyed in backgroundColourIsSaved and reads colour index
    // 2 back.
    m_presenter = newPresenter();
    QCOMPARE(m_presenter->backgroundColorIndex(), 2);
    QCOMPARE(m_presenter->configuredRotation(), 90);
    m_presenter->resize(1920, 1062);
    m_presenter->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_presenter.get()));
    QTRY_VERIFY(!m_presenter->currentPixmap().isNull());
    emit m_presenter->frameChange(true);
    QCOMPARE(m_presenter->currentRotation(), 90);
    // Turned right and brought back into the live area's height.
    const QRectF placed = m_presenter->imageItem()->sceneBoundingRect();
    QVERIFY2(placed.height() > placed.width(), qPrintable(QString::number(placed.width())));
    // Turned, the 1600x1200 frame is 1200 wide and 1600 tall, and is fitted to the live area's
    // height of 1020.
    QCOMPARE(qRound(placed.height()), 1020);
}

void TestQMainWidget::cameraSets_data()
{
    QTest::addColumn<QByteArray>("cameras");
    QTest::addColumn<int>("mainIndex");
    QTest::addColumn<int>("subIndex");
    QTest::addColumn<QString>("startBox");
    QTest::addColumn<QString>("subCamBox");

    // A subIndex of -1 means no sub head. Where a box is expected, startBox and subCamBox hold its
    // text, and empty means no box.
    QTest::newRow("main only") << QByteArray("main:res=320x240") << 0 << -1 << QString()
                               << QString("未发现副头");
    QTest::newRow("main second") << QByteArray("other:res=320x240,main:res=320x240") << 1 << 0
                                 << QString() << QString();
    QTest::newRow("no known main head: the first camera is it")
        << QByteArray("other:res=320x240") << 0 << -1 << QString() << QString("未发现副头");
    QTest::newRow("no known main head: the next is the sub head")
        << QByteArray("other:res=320x240,other:res=160x120") << 0 << 1 << QString() << QString();
    // An empty camera list: no main head, no sub head, and a box at start.
    QTest::newRow("no camera") << QByteArray("") << -1 << -1 << QString("请连接设备!")
                               << QString("未发现副头");
}

void TestQMainWidget::cameraSets()
{
    QFETCH(QByteArray, cameras);
    QFETCH(QString, startBox);
    QFETCH(QString, subCamBox);
    m_presenter.reset();
    // The old presenter is destroyed and fnUninit is called before the new camera list is set, so
    // the next presenter starts the camera library with that list.
    fnUninit();
    qputenv("DIVAZU_VIRTUAL_CAMERAS", cameras);

    ModalAnswerer atStart;
    atStart.arm(100);
    m_presenter = newPresenter();
    // Disarmed right after construction, so only a box raised while the presenter starts is
    // counted.
    atStart.disarm();
    QCOMPARE(atStart.seen, !startBox.isEmpty());
    if (atStart.seen) {
        QCOMPARE(atStart.text, startBox);
        QCOMPARE(atStart.title, QString());
    }
    QTEST(m_presenter->m_iMainIndex, "mainIndex");
    QTEST(m_presenter->m_iSubIndex, "subIndex");

    ModalAnswerer subCam;
    subCam.arm(100);
    m_presenter->onSubCam();
    QCOMPARE(subCam.seen, !subCamBox.isEmpty());
    if (subCam.seen) {
        QCOMPARE(subCam.text, subCamBox);
        // The start box has no title, but the sub-camera box is titled 提示.
        QCOMPARE(subCam.title, QString("提示"));
    }
    if (QWidget* sub = m_presenter->subCamWindow())
        sub->hide();
    // With a main head, its 320x240 frames must arrive; without one, the resolution box stays
    // empty.
    if (m_presenter->m_iMainIndex >= 0) {
        QTRY_COMPARE(m_presenter->frameSize(), QSize(320, 240));
        QTRY_VERIFY(!m_presenter->currentPixmap().isNull());
    } else {
        QVERIFY(resolutionBox()->count() == 0);
    }
}

// Started with no camera, the presenter takes the first camera plugged in,
// known model or not, and shows its picture.
void TestQMainWidget::anyCameraPluggedInLater()
{
    m_presenter.reset();
    fnUninit();
    qputenv("DIVAZU_VIRTUAL_CAMERAS", "");
    ModalAnswerer atStart;
    atStart.arm(100);
    m_presenter = newPresenter();
    atStart.disarm();
    // Started with no camera, the presenter shows the connect-a-device box and has no main head.
    QCOMPARE(atStart.text, QString("请连接设备!"));
    QCOMPARE(m_presenter->m_iMainIndex, -1);

    qputenv("DIVAZU_VIRTUAL_CAMERAS", "other:res=320x240|160x120");
    // The AddCamera message makes the presenter look again; it takes the camera of unknown model
    // as its main head.
    m_presenter->handleWindowMessage("AddCamera");
    QCOMPARE(m_presenter->m_iMainIndex, 0);
    QTRY_COMPARE(m_presenter->frameSize(), QSize(320, 240));
    QTRY_VERIFY(!m_presenter->currentPixmap().isNull());
    // Both of that camera's sizes fill the resolution box.
    QCOMPARE(resolutionBox()->count(), 2);
}

QTEST_MAIN(TestQMainWidget)
#include "tst_qmainwidget.moc"
