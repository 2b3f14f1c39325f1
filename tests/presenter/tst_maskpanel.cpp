// The screen lock mask over the presenter's live picture: put up by a
// double-click on the picture, it swallows the wheel until it is
// double-clicked away, and it covers the live area whatever the toolbar's height.
#include "platform/folders.h"
#include "presenter/qmainwidget.h"
#include "presenter/qmaskpanel.h"
#include "views/compositor.h"
#include "views/qimageitem.h"
#include "views/qvideoview.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <memory>

class TestMaskPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void topLevelForm();
    void wheelIsLocked();
    void coversTheLiveArea_data();
    void coversTheLiveArea();

private:
    // A wheel turn up at pos of the presenter, delivered to whatever lies there.
    void wheelAt(const QPoint& pos)
    {
        const QPointF global = m_presenter->mapToGlobal(QPointF(pos));
        QWheelEvent wheel(pos, global, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_presenter->windowHandle(), &wheel);
    }
    float scale() const { return m_presenter->imageItem()->m_fScale; }

    QTemporaryDir m_home;
    std::unique_ptr<QMainWidget> m_presenter;
};

void TestMaskPanel::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", m_home.path().toLocal8Bit());
    qputenv("DIVAZU_VIRTUAL_CAMERAS", "main:res=320x240");
    QFile::remove(programConfPath());
    m_presenter = std::make_unique<QMainWidget>();
    m_presenter->resize(1280, 800);
    m_presenter->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_presenter.get()));
    QTRY_VERIFY(!m_presenter->currentPixmap().isNull());
}

void TestMaskPanel::cleanupTestCase()
{
    m_presenter.reset();
    QFile::remove(programConfPath());
}

// With a compositor the mask is its own nearly transparent window.
void TestMaskPanel::topLevelForm()
{
    QMaskPanel mask;
    QCOMPARE(mask.objectName(), QString("QMaskPanel"));
    QCOMPARE(mask.windowTitle(), QString("锁屏"));
    QCOMPARE(mask.size(), QSize(400, 300));
    QVERIFY(mask.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(mask.windowFlags() & Qt::WindowStaysOnTopHint);
    // Stored in 255 steps.
    QVERIFY(qAbs(mask.windowOpacity() - 0.01) < 0.005);
    QVERIFY(mask.children().isEmpty());
}

void TestMaskPanel::wheelIsLocked()
{
    // No compositor here: the mask is a child laid over the live area.
    QMaskPanel* mask = m_presenter->lockMask();
    QVERIFY(mask);
    QCOMPARE(mask->parentWidget(), overlayParent(m_presenter.get()));
    QVERIFY(mask->isHidden());
    const QPoint picture(640, 380);

    float before = scale();
    wheelAt(picture);
    QCOMPARE(scale(), before * 1.2f);

    QTest::mouseDClick(m_presenter->videoView()->viewport(), Qt::LeftButton, {}, picture);
    QTest::mouseRelease(m_presenter->videoView()->viewport(), Qt::LeftButton, {}, picture);
    QVERIFY(mask->isVisible());
    QVERIFY(m_presenter->videoView()->m_bLock);
    before = scale();
    const QPointF itemPos = m_presenter->imageItem()->pos();
    for (const QPoint& at : {picture, QPoint(5, 5), QPoint(1270, 757)}) {
        wheelAt(at);
        QTest::mousePress(m_presenter->windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseMove(m_presenter->windowHandle(), at / 2);
        QTest::mouseRelease(m_presenter->windowHandle(), Qt::LeftButton, {}, at / 2);
    }
    QCOMPARE(scale(), before);
    QCOMPARE(m_presenter->imageItem()->pos(), itemPos);
    // The picture stays visible: the mask paints nothing over it.
    QVERIFY(!mask->autoFillBackground());
    QVERIFY(mask->testAttribute(Qt::WA_NoSystemBackground));

    QTest::mouseDClick(mask, Qt::LeftButton, {}, picture);
    QTest::mouseRelease(mask, Qt::LeftButton, {}, picture);
    QVERIFY(mask->isHidden());
    wheelAt(picture);
    QCOMPARE(scale(), before * 1.2f);
}

void TestMaskPanel::coversTheLiveArea_data()
{
    QTest::addColumn<int>("toolbar");
    QTest::newRow("42-pixel toolbar") << 42;
    QTest::newRow("60-pixel toolbar") << 60;
    QTest::newRow("100-pixel toolbar") << 100;
}

void TestMaskPanel::coversTheLiveArea()
{
    QFETCH(int, toolbar);
    QWidget* panel = m_presenter->findChild<QWidget*>("widgetPanel");
    QWidget* live = m_presenter->findChild<QWidget*>("widget");
    panel->setMinimumHeight(toolbar);
    m_presenter->resize(1280, 801);
    m_presenter->resize(1280, 800);
    QTRY_COMPARE(panel->height(), toolbar);
    m_presenter->showLockMask();
    QMaskPanel* mask = m_presenter->lockMask();
    QCOMPARE(mask->geometry(), QRect(0, 0, 1280, 800 - toolbar));
    QCOMPARE(mask->geometry(), live->geometry());
    // The picture's lowest row is locked; the toolbar's top row still answers.
    QCOMPARE(m_presenter->childAt(QPoint(640, 800 - toolbar - 1)), mask);
    QVERIFY(m_presenter->childAt(QPoint(640, 800 - toolbar)) != mask);
    mask->hide();
    panel->setMinimumHeight(42);
}

QTEST_MAIN(TestMaskPanel)
#include "tst_maskpanel.moc"
