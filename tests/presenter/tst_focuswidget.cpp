// The optical zoom panel: what it reads from the camera when shown, how "-",
// "+", the slider and the automatic box drive the camera, and the panel as the
// presenter shows it on a virtual camera.
#include "cameralib/cameralib.h"
#include "platform/folders.h"
#include "presenter/opticalzoomcontrol.h"
#include "presenter/qfocuswidget.h"
#include "presenter/qmainwidget.h"
#include "resources/divazuresources.h"

#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A camera's zoom control that reports what it is given and records what it is sent.
class FakeZoom : public OpticalZoomControl
{
public:
    // query answers the four selectors from the constructor's values; set appends to the caller's
    // list and negates the value when the automatic flag is set, so a test can tell the two kinds
    // of send apart. The list is owned by the test and must outlive the fake.
    FakeZoom(int min, int max, int step, int current, QList<long>* sent)
        : m_min(min), m_max(max), m_step(step), m_current(current), m_sent(sent)
    {}
    int query(int selector) const override
    {
        switch (selector) {
        case CameraSelectMin:
            return m_min;
        case CameraSelectMax:
            return m_max;
        case CameraSelectStep:
            return m_step;
        case CameraSelectCurrent:
            return m_current;
        default:
            // Any other selector reads as 0.
            return 0;
        }
    }
    void set(long value, bool automatic) override { *m_sent << (automatic ? -value : value); }

private:
    int m_min, m_max, m_step, m_current;
    QList<long>* m_sent;
};

} // namespace

class TestFocusWidget : public QObject
{
    Q_OBJECT

private slots:
    // The button icons come from these resources; form checks that they aren't null.
    void initTestCase() { divazuInitResources(); }
    void form();
    void shown_data();
    void shown();
    void buttons_data();
    void buttons();
    void automatic();
    void pressOnPanelSendsValue();
    void presenterShowsPanel();
};

void TestFocusWidget::form()
{
    QFocusWidget panel;
    QCOMPARE(panel.objectName(), QString("QFocusWidget"));
    // Fixed size 578 by 39; presenterShowsPanel uses the same width to centre the panel.
    QCOMPARE(panel.size(), QSize(578, 39));
    QVERIFY(panel.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(panel.windowFlags() & Qt::WindowStaysOnTopHint);
    const struct
    {
        const char* name;
        const char* tooltip;
    } buttons[] = {{"pushButtonSub", "缩小"}, {"pushButtonAdd", "放大"}};
    for (const auto& b : buttons) {
        auto* button = panel.findChild<QPushButton*>(b.name);
        QVERIFY2(button, b.name);
        QCOMPARE(button->size(), QSize(26, 26));
        QCOMPARE(button->iconSize(), QSize(24, 24));
        QVERIFY(button->text().isEmpty());
        QVERIFY(!button->icon().isNull());
        QCOMPARE(button->toolTip(), QString::fromUtf8(b.tooltip));
    }
    QCOMPARE(panel.findChild<QCheckBox*>("checkBoxAuto")->text(), QString("自动"));
}

void TestFocusWidget::shown_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("value");
    QTest::addColumn<QList<long>>("sent");

    // Each row gives the camera's min, max, step and current value, then the slider range and
    // value expected after show, and the values sent. An in-range value is still sent once on the
    // first show.
    QTest::newRow("1 to 10 at 3") << 1 << 10 << 1 << 3 << 1 << 10 << 3 << QList<long>{3};
    // 15 is above max 10, so it is clamped to 10, and 10 is sent to the camera.
    QTest::newRow("above the range, clamped and sent back")
        << 1 << 10 << 1 << 15 << 1 << 10 << 10 << QList<long>{10};
    QTest::newRow("below the range, clamped and sent back")
        << 1 << 10 << 1 << 0 << 1 << 10 << 1 << QList<long>{1};
    QTest::newRow("a wide camera range")
        << 100 << 500 << 10 << 250 << 100 << 500 << 250 << QList<long>{250};
    // An all-zero report falls back to a 1 to 10 range, with the value at 1, and 1 is sent.
    QTest::newRow("no range reported") << 0 << 0 << 0 << 0 << 1 << 10 << 1 << QList<long>{1};
}

void TestFocusWidget::shown()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, step);
    QFETCH(int, current);
    QFETCH(QList<long>, sent);
    // Declared before the panel, so it outlives the fake that the panel owns.
    QList<long> calls;
    QFocusWidget panel(nullptr, std::make_unique<FakeZoom>(min, max, step, current, &calls));
    panel.show();
    auto* slider = panel.findChild<QSlider*>("horizontalSlider");
    QTEST(slider->minimum(), "low");
    QTEST(slider->maximum(), "high");
    QTEST(slider->value(), "value");
    QTEST(panel.value(), "value");
    QCOMPARE(panel.findChild<QLineEdit*>("lineEditVal")->text(), QString::number(slider->value()));
    QCOMPARE(calls, sent);
    QVERIFY(slider->isEnabled());
    QVERIFY(!panel.findChild<QCheckBox*>("checkBoxAuto")->isChecked());

    // Shown again: only a value the camera still reports out of range goes back.
    panel.hide();
    calls.clear();
    panel.show();
    // The fake keeps reporting the same current value, so "1 to 10 at 3" sends nothing here, while
    // the "above" row sends 10 again.
    QCOMPARE(calls, slider->value() == current ? QList<long>() : QList<long>{slider->value()});
}

void TestFocusWidget::buttons_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<int>("value");
    QTest::addColumn<QList<long>>("sent");

    // The range is 1 to 10; each click that moves the value sends the new value.
    QTest::newRow("+ three times from 3") << 3 << 1 << "+++" << 6 << QList<long>{4, 5, 6};
    // At the minimum "-" changes nothing and sends nothing.
    QTest::newRow("- at the minimum") << 1 << 1 << "--" << 1 << QList<long>();
    QTest::newRow("+ at the maximum") << 10 << 1 << "++" << 10 << QList<long>();
    // From 5 with step 4: "+" gives 9, the next "+" is clamped to 10, and "-" gives 6.
    QTest::newRow("a step of 4 stops at the maximum")
        << 5 << 4 << "++-" << 6 << QList<long>{9, 10, 6};
    QTest::newRow("- then +") << 5 << 1 << "-+" << 5 << QList<long>{4, 5};
}

void TestFocusWidget::buttons()
{
    QFETCH(int, current);
    QFETCH(int, step);
    QFETCH(QString, clicks);
    QFETCH(QList<long>, sent);
    QList<long> calls;
    QFocusWidget panel(nullptr, std::make_unique<FakeZoom>(1, 10, step, current, &calls));
    panel.show();
    // Drops the value sent on show, so only clicks are counted.
    calls.clear();
    for (QChar c : clicks)
        panel.findChild<QPushButton*>(c == '+' ? "pushButtonAdd" : "pushButtonSub")->click();
    QTEST(panel.value(), "value");
    QTEST(panel.findChild<QSlider*>("horizontalSlider")->value(), "value");
    QCOMPARE(panel.findChild<QLineEdit*>("lineEditVal")->text(), QString::number(panel.value()));
    QCOMPARE(calls, sent);
}

void TestFocusWidget::automatic()
{
    QList<long> calls;
    QFocusWidget panel(nullptr, std::make_unique<FakeZoom>(1, 10, 1, 4, &calls));
    panel.show();
    calls.clear();
    auto* box = panel.findChild<QCheckBox*>("checkBoxAuto");
    // Checking the box sends the current value 4 with the automatic flag and disables the manual
    // controls; unchecking sends 4 as a manual value.
    box->click();
    // Negative: sent with the automatic flag.
    QCOMPARE(calls, QList<long>{-4});
    for (const char* name : {"horizontalSlider", "pushButtonSub", "pushButtonAdd"})
        QVERIFY2(!panel.findChild<QWidget*>(name)->isEnabled(), name);
    box->click();
    QCOMPARE(calls, (QList<long>{-4, 4}));
    for (const char* name : {"horizontalSlider", "pushButtonSub", "pushButtonAdd"})
        QVERIFY2(panel.findChild<QWidget*>(name)->isEnabled(), name);
    // Showing the panel again starts with the automatic state off.
    box->click();
    panel.hide();
    panel.show();
    QVERIFY(!box->isChecked());
    QVERIFY(panel.findChild<QWidget*>("horizontalSlider")->isEnabled());
}

void TestFocusWidget::pressOnPanelSendsValue()
{
    QList<long> calls;
    QFocusWidget panel(nullptr, std::make_unique<FakeZoom>(1, 10, 1, 7, &calls));
    panel.show();
    calls.clear();
    // A click on the panel itself, near its lower left corner, sends the current value 7 again.
    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(5, 36));
    QCOMPARE(calls, QList<long>{7});
}

// The default control works on the presenter's main head.
void TestFocusWidget::presenterShowsPanel()
{
    // Home, runtime directory and a virtual 320x240 camera are pointed at a temporary directory,
    // and the config file is removed, so the presenter starts with defaults.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    qputenv("DIVAZU_VIRTUAL_CAMERAS", "main:res=320x240");
    QFile::remove(programConfPath());
    {
        QMainWidget presenter;
        QFocusWidget* panel = presenter.focusWidget();
        QVERIFY(panel);
        QVERIFY(panel->isWindow());
        QVERIFY(panel->isHidden());
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // Centred across the available width, 92 px above its bottom.
        QCOMPARE(panel->pos(), QPoint((available.width() - 578) / 2, available.height() - 92));

        const int main = presenter.m_iMainIndex;
        // Sets the main camera's zoom to 3 before the panel is shown, so the panel must read 3
        // from the camera.
        QVERIFY(fnSetCameraProp(main, 3, CameraControlZoom, false));
        auto* focus = presenter.findChild<QPushButton*>("pushButtonFocus");
        focus->click();
        QVERIFY(focus->isChecked());
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->findChild<QSlider*>("horizontalSlider")->value(), 3);
        panel->findChild<QPushButton*>("pushButtonAdd")->click();
        // The "+" click reaches the real camera: its zoom goes from 3 to 4.
        QCOMPARE(fnGetCameraControl(main, CameraControlZoom, CameraSelectCurrent), 4);
        focus->click();
        QVERIFY(panel->isHidden());
    }
    // Removes any config file the presenter left behind.
    QFile::remove(programConfPath());
}

// The panels are widgets, so this needs a full application, not the GUI-less main.
QTEST_MAIN(TestFocusWidget)
#include "tst_focuswidget.moc"
