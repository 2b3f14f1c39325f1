/*
 * Tests the recorder's window, its messages, its texts in two languages and its region picker,
 * with no X display and so no screen that can be read. initTestCase removes DISPLAY and sends the
 * log to /dev/null before any test runs; each test then builds its own window, with a temporary
 * capture folder, and either a default AudioCapture or none. The picker tests feed RegionPicker a
 * made-up screen image and, for window picking, a list of window rectangles, then drive it with
 * mouse and key events and count its picked and cancelled signals.
 */
#include "platform/interfacelanguage.h"
#include "screencap/audiocapture.h"
#include "screencap/recordingtimer.h"
#include "screencap/regionpicker.h"
#include "screencap/screencapwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestScreenCapWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void withoutSoundServerVideoAlone();
    void failedStartSaysWhyAndStaysIdle();
    void messages();
    void noticeAndTimerFollowTheLanguage();
    void chosenRegionIsShown();
    void pickerDragGivesRectangle();
    void pickerClickGivesTopmostWindow();
    void pickerCancels();
};

void TestScreenCapWindow::initTestCase()
{
    // No X display: the screen cannot be read, whatever runs on this machine.
    qunsetenv("DISPLAY");
    qputenv("DIVAZU_LOG_FILE", QByteArray("/dev/null"));
}

void TestScreenCapWindow::withoutSoundServerVideoAlone()
{
    QTemporaryDir dir;
    // The notice that no sound server was found must come with both sound boxes disabled and
    // unchecked; the window then starts on the whole screen at 30 frames a second, with Start
    // enabled and Stop disabled.
    ScreenCapWindow window(std::make_unique<AudioCapture>(), dir.path());
    window.show();
    QVERIFY(window.notice().contains(QStringLiteral("没有声音服务：只录制画面")));
    for (const char* name : {"microphone", "systemSound"}) {
        auto* box = window.findChild<QCheckBox*>(QLatin1String(name));
        QVERIFY(box);
        QVERIFY(!box->isEnabled());
        QVERIFY(!box->isChecked());
    }
    QCOMPARE(window.findChild<QComboBox*>(QStringLiteral("area"))->currentText(),
             QStringLiteral("全屏"));
    QCOMPARE(window.findChild<QComboBox*>(QStringLiteral("frameRate"))->currentData().toInt(), 30);
    QVERIFY(window.findChild<QPushButton*>(QStringLiteral("start"))->isEnabled());
    QVERIFY(!window.findChild<QPushButton*>(QStringLiteral("stop"))->isEnabled());
}

void TestScreenCapWindow::failedStartSaysWhyAndStaysIdle()
{
    QTemporaryDir dir;
    ScreenCapWindow window(nullptr, dir.path());
    window.show();
    // Start fails because the screen cannot be read; the window says so, stays idle and visible,
    // and leaves no file in the capture folder.
    QVERIFY(!window.startRecording());
    QVERIFY2(window.notice().contains(QStringLiteral("不能读取屏幕")), qPrintable(window.notice()));
    QCOMPARE(window.recorder()->state(), ScreenRecorder::State::Idle);
    QVERIFY(window.isVisible());
    QVERIFY(QDir(dir.path()).isEmpty());
}

void TestScreenCapWindow::messages()
{
    QTemporaryDir dir;
    ScreenCapWindow window(nullptr, dir.path());
    QSignalSpy exit(&window, &ScreenCapWindow::exitRequested);
    // The message is nine bytes, a NUL and junk after Show, and is still taken as Show.
    window.handleMessage(QByteArray("Show\0junk", 9));
    QVERIFY(window.isVisible());
    // Nothing to pause, resume or stop: nothing happens.
    for (const char* text : {"Pause", "Resume", "Stop", "Unknown", "start"})
        window.handleMessage(text);
    QCOMPARE(window.recorder()->state(), ScreenRecorder::State::Idle);
    QCOMPARE(exit.count(), 0);
    // Exit only emits exitRequested, once per message.
    window.handleMessage("Exit");
    QCOMPARE(exit.count(), 1);
}

// Texts made at a moment (the notice, the timer's pause button) are made
// again when the language changes.
void TestScreenCapWindow::noticeAndTimerFollowTheLanguage()
{
    QTemporaryDir dir;
    ScreenCapWindow window(std::make_unique<AudioCapture>(), dir.path());
    RecordingTimer timer;
    timer.setPaused(true);
    // The language change events are sent at once, so the texts are made again before they are
    // read next.
    const auto choose = [](const QString& code) {
        InterfaceLanguage::apply(code);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    };
    choose(QStringLiteral("en"));
    const QString notice = window.notice();
    const QString resume = timer.findChild<QPushButton*>(QStringLiteral("timerPause"))->text();
    choose(QString::fromLatin1(InterfaceLanguage::ChineseCode));
    // The notice made under English must hold no character from the CJK unified range.
    QVERIFY2(notice.contains(QStringLiteral("No sound server")) &&
                 !notice.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))),
             qPrintable(notice));
    QCOMPARE(resume, QStringLiteral("Resume"));
    QVERIFY(window.notice().contains(QStringLiteral("没有声音服务")));
    QCOMPARE(timer.findChild<QPushButton*>(QStringLiteral("timerPause"))->text(),
             QStringLiteral("继续"));
}

void TestScreenCapWindow::chosenRegionIsShown()
{
    ScreenCapWindow window(nullptr, QString());
    auto* text = window.findChild<QLabel*>(QStringLiteral("areaText"));
    window.setChosenRegion(QRect(100, 50, 640, 480));
    QCOMPARE(window.chosenRegion(), QRect(100, 50, 640, 480));
    // A chosen region is shown by its size, as 640 × 480; an empty QRect means the whole screen
    // again and sets the area box back to its first entry.
    QVERIFY2(text->text().contains(QStringLiteral("640 × 480")), qPrintable(text->text()));
    window.setChosenRegion(QRect());
    QCOMPARE(text->text(), QStringLiteral("整个屏幕"));
    QCOMPARE(window.findChild<QComboBox*>(QStringLiteral("area"))->currentIndex(), 0);
}

void TestScreenCapWindow::pickerDragGivesRectangle()
{
    QImage screen(1280, 720, QImage::Format_RGB32);
    screen.fill(Qt::darkGreen);
    auto* picker = new RegionPicker(RegionPicker::Mode::Rectangle, screen, {});
    QSignalSpy picked(picker, &RegionPicker::picked);
    picker->show();
    QVERIFY(QTest::qWaitForWindowExposed(picker));
    // A click is no choice; a drag is.
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(30, 30));
    QCOMPARE(picked.count(), 0);
    QTest::mousePress(picker, Qt::LeftButton, {}, QPoint(400, 300));
    QTest::mouseMove(picker, QPoint(200, 100));
    QTest::mouseRelease(picker, Qt::LeftButton, {}, QPoint(100, 50));
    QCOMPARE(picked.count(), 1);
    // The drag ran from bottom right to top left; the rectangle comes back with its corners in
    // order, from (100, 50) to (400, 300).
    QCOMPARE(picked.at(0).at(0).toRect(), QRect(QPoint(100, 50), QPoint(400, 300)));
}

void TestScreenCapWindow::pickerClickGivesTopmostWindow()
{
    QImage screen(1280, 720, QImage::Format_RGB32);
    screen.fill(Qt::black);
    auto* picker = new RegionPicker(RegionPicker::Mode::Window, screen,
                                    {QRect(0, 0, 600, 400), QRect(300, 200, 600, 400)});
    QSignalSpy picked(picker, &RegionPicker::picked);
    picker->show();
    QVERIFY(QTest::qWaitForWindowExposed(picker));
    // A click at (1200, 700) lies in neither window and picks nothing.
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(1200, 700));
    QCOMPARE(picked.count(), 0);
    // The point (350, 250) lies in both windows; the one later in the list is taken as the
    // topmost.
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(350, 250));
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.at(0).at(0).toRect(), QRect(300, 200, 600, 400));
}

void TestScreenCapWindow::pickerCancels()
{
    auto* picker =
        new RegionPicker(RegionPicker::Mode::Rectangle, QImage(640, 480, QImage::Format_RGB32), {});
    QSignalSpy cancelled(picker, &RegionPicker::cancelled);
    QSignalSpy picked(picker, &RegionPicker::picked);
    picker->show();
    QVERIFY(QTest::qWaitForWindowExposed(picker));
    // Escape cancels the picker without picking anything.
    QTest::keyClick(picker, Qt::Key_Escape);
    QCOMPARE(cancelled.count(), 1);
    QCOMPARE(picked.count(), 0);
}

QTEST_MAIN(TestScreenCapWindow)
#include "tst_screencapwindow.moc"
