/*
 * Tests the timed-capture dialog that QVideoWidget hands out. It checks the dialog's default form,
 * the helpers positiveCount and timedIntervalMs, how the two line edits correct bad input, and how
 * a run starts, counts, stops, refuses to close and ends when a capture fails. init builds each
 * test a new QVideoWidget around a FakeCaptureCamera that writes no files, then opens the dialog
 * through OnTimerCap. cleanup stops any run that is still going before it destroys the window. The
 * timing tests use a one-second interval and wait a little longer than one interval after a run
 * ends, to show that no further capture arrives.
 */
#include "capturetestsupport.h"

#include "capture/qmulticapdialog.h"
#include "capture/qvideowidget.h"
#include "capture/timedcaptureinput.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <climits>
#include <memory>

class TestQMultiCapDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void form();
    void positiveInput_data();
    void positiveInput();
    void intervalInMilliseconds_data();
    void intervalInMilliseconds();
    void inputCorrection_data();
    void inputCorrection();
    void limitOfOne();
    void stopAfterThreeTicks();
    void closingWhileRunning_data();
    void closingWhileRunning();
    void failingCaptureEndsTheRun();

private:
    // Finds one of the dialog's children by object name, so tests refer to widgets by the names of
    // the form.
    template <typename T> T* child(const char* name)
    {
        return m_dialog->findChild<T*>(QLatin1String(name));
    }
    void setField(const char* name, const QString& text) { child<QLineEdit>(name)->setText(text); }
    // One button both starts and stops a run, so clicking it during a run stops the run; cleanup
    // relies on this.
    void clickStart() { QTest::mouseClick(child<QPushButton>("pushButtonStart"), Qt::LeftButton); }
    QString label() { return child<QLabel>("labelCapCount")->text(); }

    QTemporaryDir m_dir;
    std::unique_ptr<QVideoWidget> m_window;
    // Points into the window, which took ownership of the camera. It is valid only until cleanup
    // resets m_window.
    FakeCaptureCamera* m_camera = nullptr;
    // Comes from the window's timedCaptureDialog() and is used only while m_window lives.
    QMultiCapDialog* m_dialog = nullptr;
};

void TestQMultiCapDialog::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestQMultiCapDialog::init()
{
    auto camera = std::make_unique<FakeCaptureCamera>();
    auto context = std::make_unique<TestCaptureContext>();
    m_camera = camera.get();
    // With no file written, each tick only appends a path to captured, and no picture is left in
    // the temporary folder.
    camera->captureWritesFile = false;
    context->capture = m_dir.path();
    m_window = std::make_unique<QVideoWidget>(std::move(camera), std::move(context));
    m_dialog = m_window->timedCaptureDialog();
    // The visibility check below depends on this call showing the dialog.
    m_window->OnTimerCap();
    QVERIFY(m_dialog->isVisible());
}

void TestQMultiCapDialog::cleanup()
{
    // A run left going would tick into the next test.
    if (m_dialog->isRunning())
        clickStart();
    m_window.reset();
}

void TestQMultiCapDialog::form()
{
    QCOMPARE(m_dialog->windowTitle(), QString("连拍"));
    QCOMPARE(m_dialog->size(), QSize(258, 201));
    QCOMPARE(child<QLineEdit>("lineEditTime")->text(), QString("3"));
    QCOMPARE(child<QLineEdit>("lineEditPages")->text(), QString("999"));
    QCOMPARE(child<QPushButton>("pushButtonStart")->text(), QString("启动"));
    QCOMPARE(child<QGroupBox>("groupBoxTimerSetting")->title(), QString("定时设置"));
    QCOMPARE(label(), QString());
    QCOMPARE(m_dialog->interval(), 3);
    QCOMPARE(m_dialog->pictureLimit(), 999);
}

void TestQMultiCapDialog::positiveInput_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value"); // 0: to be corrected
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("negative") << "-4" << 0;
    QTest::newRow("letters") << "abc" << 0;
    QTest::newRow("trailing letters") << "12a" << 0;
    // Digits beyond the range of int are rejected, not wrapped, so this text also gives no value.
    QTest::newRow("too big for int") << "99999999999" << 0;
    QTest::newRow("one") << "1" << 1;
    QTest::newRow("leading zero") << "007" << 7;
}

void TestQMultiCapDialog::positiveInput()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    // value_or(0) turns a rejected text into 0, the marker the rows above use for "to be
    // corrected".
    QCOMPARE(positiveCount(text).value_or(0), value);
}

void TestQMultiCapDialog::intervalInMilliseconds_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("ms");
    QTest::newRow("three") << 3 << 3000;
    QTest::newRow("largest") << kMaxTimedIntervalSeconds << kMaxTimedIntervalSeconds * 1000;
    // INT_MAX seconds times 1000 does not fit in an int, so the result is capped at the largest
    // allowed interval.
    QTest::newRow("beyond int milliseconds") << INT_MAX << kMaxTimedIntervalSeconds * 1000;
}

void TestQMultiCapDialog::intervalInMilliseconds()
{
    QFETCH(int, seconds);
    QFETCH(int, ms);
    QCOMPARE(timedIntervalMs(seconds), ms);
}

void TestQMultiCapDialog::inputCorrection_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("limit");
    // A cleared or zero interval is shown and used as 1, while the picture limit keeps its default
    // of 999.
    QTest::newRow("interval cleared") << "lineEditTime"
                                      << ""
                                      << "1" << 1 << 999;
    QTest::newRow("interval zero") << "lineEditTime"
                                   << "0"
                                   << "1" << 1 << 999;
    QTest::newRow("interval typed") << "lineEditTime"
                                    << "5"
                                    << "5" << 5 << 999;
    // A cleared or non-positive count becomes 9999, not the form's starting 999, and the interval
    // keeps its default of 3.
    QTest::newRow("count cleared") << "lineEditPages"
                                   << ""
                                   << "9999" << 3 << 9999;
    QTest::newRow("count negative") << "lineEditPages"
                                    << "-2"
                                    << "9999" << 3 << 9999;
    QTest::newRow("count typed") << "lineEditPages"
                                 << "12"
                                 << "12" << 3 << 12;
}

void TestQMultiCapDialog::inputCorrection()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, interval);
    QFETCH(int, limit);
    // The correction follows from setText alone, with no Return or focus change, so the text read
    // back below is already corrected.
    setField(qPrintable(field), typed);
    QCOMPARE(child<QLineEdit>(qPrintable(field))->text(), shown);
    QCOMPARE(m_dialog->interval(), interval);
    QCOMPARE(m_dialog->pictureLimit(), limit);
}

void TestQMultiCapDialog::limitOfOne()
{
    setField("lineEditTime", "1");
    setField("lineEditPages", "1");
    clickStart();
    QVERIFY(m_dialog->isRunning());
    QCOMPARE(label(), QString("开始拍照"));
    QVERIFY(!child<QGroupBox>("groupBoxTimerSetting")->isEnabled());
    // The first picture comes one interval after the start.
    QTest::qWait(300);
    // 300 ms into a one-second interval, the camera has not been asked for anything yet.
    QVERIFY(m_camera->captured.isEmpty());
    // With a limit of one, the run ends by itself after its only capture. The button returns to
    // "启动" and the settings box is enabled again.
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isRunning(), 3000);
    QCOMPARE(label(), QString("已拍照 1 张, 拍照结束"));
    QCOMPARE(child<QPushButton>("pushButtonStart")->text(), QString("启动"));
    QVERIFY(child<QGroupBox>("groupBoxTimerSetting")->isEnabled());
    // Waiting beyond another interval shows that the timer really stopped: there is still exactly
    // one capture, and it went into the context's capture folder.
    QTest::qWait(1300);
    QCOMPARE(m_camera->captured.size(), 1);
    QCOMPARE(QFileInfo(m_camera->captured[0]).path(), m_dir.path());
}

void TestQMultiCapDialog::stopAfterThreeTicks()
{
    setField("lineEditTime", "1");
    clickStart();
    // Three ticks of one second need about three seconds; the 6000 ms timeout leaves room for slow
    // scheduling.
    QTRY_COMPARE_WITH_TIMEOUT(label(), QString("已拍照 3 张"), 6000);
    clickStart();
    QVERIFY(!m_dialog->isRunning());
    QCOMPARE(child<QPushButton>("pushButtonStart")->text(), QString("启动"));
    // After a further interval the label, the camera and picturesTaken all still show three, so
    // stopping also cancels the tick that was pending.
    QTest::qWait(1300);
    QCOMPARE(label(), QString("已拍照 3 张"));
    QCOMPARE(m_camera->captured.size(), 3);
    QCOMPARE(m_dialog->picturesTaken(), 3);
}

void TestQMultiCapDialog::closingWhileRunning_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("close") << false;
    QTest::newRow("escape") << true;
}

void TestQMultiCapDialog::closingWhileRunning()
{
    QFETCH(bool, escape);
    setField("lineEditTime", "1");
    clickStart();
    // Armed before the close attempt, because the notice opens from inside close() or the Escape
    // handling.
    ModalCatcher catcher;
    catcher.arm();
    if (escape)
        QTest::keyClick(m_dialog, Qt::Key_Escape);
    else
        m_dialog->close();
    QVERIFY(catcher.seen);
    QCOMPARE(catcher.title, QString("提示"));
    QCOMPARE(catcher.text, QString("请先停止连拍!"));
    // The close is refused: the dialog stays visible and the run keeps going, as the first capture
    // awaited below shows.
    QVERIFY(m_dialog->isVisible());
    QVERIFY(m_dialog->isRunning());
    QTRY_COMPARE_WITH_TIMEOUT(m_camera->captured.size(), 1, 3000);

    // Stopped, it closes without a word.
    clickStart();
    catcher.arm();
    QVERIFY(m_dialog->close());
    QVERIFY(!m_dialog->isVisible());
    // The short wait gives a late notice time to appear before seen is checked.
    QTest::qWait(100);
    QVERIFY(!catcher.seen);
}

void TestQMultiCapDialog::failingCaptureEndsTheRun()
{
    setField("lineEditTime", "1");
    clickStart();
    QTRY_COMPARE_WITH_TIMEOUT(label(), QString("已拍照 1 张"), 3000);
    // The next tick fails. The run should stop and show the camera's lastError text in a notice.
    m_camera->captureSucceeds = false;
    ModalCatcher catcher;
    catcher.arm();
    QTRY_VERIFY_WITH_TIMEOUT(catcher.seen, 3000);
    QVERIFY(!m_dialog->isRunning());
    QVERIFY2(catcher.text.contains("fake camera failure"), qPrintable(catcher.text));
    // A failed capture is not counted, even though the camera was asked twice.
    QCOMPARE(label(), QString("已拍照 1 张"));
    QCOMPARE(m_dialog->picturesTaken(), 1);
    QTest::qWait(1300);
    // No third attempt comes after another interval, which confirms that the failure ended the
    // run.
    QCOMPARE(m_camera->captured.size(), 2);
}

QTEST_MAIN(TestQMultiCapDialog)
#include "tst_qmulticapdialog.moc"
