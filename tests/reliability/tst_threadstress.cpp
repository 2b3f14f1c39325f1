// The live presenter under load: two virtual cameras stream as fast as they
// can while the GUI thread keeps freezing and unfreezing, inverting,
// switching resolution, swapping main and sub head, unplugging and replugging
// the main head and starting and stopping a recording. Built also under
// ThreadSanitizer and AddressSanitizer, where any report, crash or leak fails
// it; on its own it checks that the picture still follows the camera after
// every kind of change.

#include "app/programpresentercontext.h"
#include "cameralib/cameralib.h"
#include "cameralib/session/camerasession.h"
#include "platform/folders.h"
#include "presenter/qmainwidget.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <memory>

namespace {

// 20 s as asked of the reliability run; DIVAZU_STRESS_SECONDS shortens it
// for a quick look by hand.
int stressMilliseconds()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("DIVAZU_STRESS_SECONDS", &ok);
    return ok && seconds > 0 ? seconds * 1000 : 20000;
}

// Small frames: Qt spreads conversions of large pictures over its own thread
// pool, whose hand-over ThreadSanitizer cannot see (Qt is not built with
// it); every picture here stays below that size.
constexpr const char* kCameras = "main:res=320x240|160x120:fps=max,sub:res=320x240|176x144:fps=max";

} // namespace

class TestThreadStress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everythingAtOnce();

private:
    enum Action
    {
        Freeze,
        Negative,
        Resolution,
        Swap,
        Record,
        Plug,
        ActionCount
    };
    void act(Action action);
    void settle();
    QPushButton* button(const char* name) const
    {
        return m_presenter->findChild<QPushButton*>(QLatin1String(name));
    }

    QTemporaryDir m_home;
    std::unique_ptr<QMainWidget> m_presenter;
    std::atomic<long> m_cameraFrames[2] = {{0}, {0}};
    int m_observers[2] = {0, 0};
    int m_done[ActionCount] = {};
    bool m_unplugged = false;
    bool m_recording = false;
    int m_recordings = 0;
    int m_recordingsStarted = 0;
};

void TestThreadStress::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (m_home.path() + "/config").toLocal8Bit());
    qputenv("XDG_STATE_HOME", (m_home.path() + "/state").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", m_home.path().toLocal8Bit());
    qputenv("DIVAZU_VIRTUAL_CAMERAS", kCameras);
    QFile::remove(programConfPath());

    m_presenter = std::make_unique<QMainWidget>(std::make_unique<ProgramPresenterContext>());
    // Its backing store, too, stays below the size Qt would spread.
    m_presenter->resize(480, 270);
    m_presenter->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_presenter.get()));
    QCOMPARE(m_presenter->m_iMainIndex, 0);
    QCOMPARE(m_presenter->m_iSubIndex, 1);
    QTRY_VERIFY(!m_presenter->currentPixmap().isNull());

    // Sessions outlive close and unplug, so the counts go on across both.
    for (int i = 0; i < 2; ++i) {
        CameraSession* session = cameraSession(i);
        QVERIFY(session);
        std::atomic<long>* count = &m_cameraFrames[i];
        m_observers[i] = session->addFrameObserver(
            [count](const QImage&, qint64) { count->fetch_add(1, std::memory_order_relaxed); });
    }
}

void TestThreadStress::cleanupTestCase()
{
    for (int i = 0; i < 2; ++i)
        if (CameraSession* session = cameraSession(i))
            session->removeFrameObserver(m_observers[i]);
    if (m_recording)
        fnStopRecord(m_presenter->m_iMainIndex);
    // The presenter goes while both cameras still stream into it.
    m_presenter.reset();
    QCOMPARE(g_pMainWidget, nullptr);
    QFile::remove(programConfPath());
}

void TestThreadStress::act(Action action)
{
    switch (action) {
    case Freeze:
        button("pushButtonLock")->click();
        break;
    case Negative:
        button("pushButtonNegative")->click();
        break;
    case Resolution: {
        QComboBox* box = m_presenter->findChild<QComboBox*>(QStringLiteral("comboBoxRes"));
        box->setCurrentIndex(box->currentIndex() == 1 ? 0 : 1);
        break;
    }
    case Swap:
        m_presenter->onSwitch();
        break;
    case Record:
        if (m_recording) {
            fnStopRecord(m_presenter->m_iMainIndex);
            m_recording = false;
        } else {
            const QString path =
                m_home.filePath(QStringLiteral("stress%1.mp4").arg(m_recordings++));
            m_recording = fnStartRecord(m_presenter->m_iMainIndex, path, true);
            m_recordingsStarted += m_recording;
        }
        break;
    case Plug:
        m_presenter->handleWindowMessage(m_unplugged ? "AddCamera" : "RemoveCamera");
        m_unplugged = !m_unplugged;
        break;
    case ActionCount:
        return;
    }
    ++m_done[action];
}

// Back to a streaming, unfrozen, upright presenter on the main head.
void TestThreadStress::settle()
{
    if (m_recording)
        act(Record);
    if (m_unplugged)
        act(Plug);
    if (m_presenter->isSwapped())
        act(Swap);
    if (m_presenter->isFrozen())
        act(Freeze);
    if (m_presenter->isNegative())
        act(Negative);
}

void TestThreadStress::everythingAtOnce()
{
    const int duration = stressMilliseconds();
    long shown = 0;
    qint64 lastKey = m_presenter->currentPixmap().cacheKey();
    int ticks = 0;
    QElapsedTimer clock;
    clock.start();
    // The GUI thread does one thing after another as fast as its event loop
    // lets it, and counts the pictures that reached the screen in between.
    QTimer toggler;
    toggler.setInterval(5);
    connect(&toggler, &QTimer::timeout, this, [&] {
        const qint64 key = m_presenter->currentPixmap().cacheKey();
        if (key != lastKey) {
            ++shown;
            lastKey = key;
        }
        // Unplugging lets go of every camera and only the main head comes
        // back: the sub head streams until the first unplug, so that waits
        // for the second half.
        Action next = Action(ticks++ % ActionCount);
        if (next == Plug && clock.elapsed() < duration / 2)
            next = Action(ticks++ % ActionCount);
        act(next);
    });
    toggler.start();
    QTRY_VERIFY_WITH_TIMEOUT(clock.elapsed() >= duration, duration + 60000);
    toggler.stop();
    settle();

    const long mainFrames = m_cameraFrames[0].load();
    const long subFrames = m_cameraFrames[1].load();
    qInfo("%.1f s: camera frames main %ld, sub %ld; pictures shown %ld; freeze %d, negative %d, "
          "resolution %d, swap %d, recording %d (%d started), unplug/replug %d",
          clock.elapsed() / 1000.0, mainFrames, subFrames, shown, m_done[Freeze], m_done[Negative],
          m_done[Resolution], m_done[Swap], m_done[Record], m_recordingsStarted, m_done[Plug]);
    for (int n : m_done)
        QVERIFY(n >= 4);
    QVERIFY(m_recordingsStarted >= 1);
    QVERIFY(mainFrames > 0);
    QVERIFY(subFrames > 0);
    QVERIFY(shown > 0);

    // After all that the presenter still shows the main head's live picture.
    for (int round = 0; round < 2; ++round) {
        const qint64 key = m_presenter->currentPixmap().cacheKey();
        QTRY_VERIFY_WITH_TIMEOUT(m_presenter->currentPixmap().cacheKey() != key, 10000);
    }
    QVERIFY(!m_presenter->isFrozen());
    QVERIFY(!m_presenter->isSwapped());
    const QSize main = m_presenter->resolutionChoice() == 1 ? QSize(160, 120) : QSize(320, 240);
    QTRY_COMPARE(m_presenter->frameSize(), main);
    QVERIFY(QDir(m_home.path()).entryList({"stress*.mp4"}, QDir::Files).size() >= 1);
}

QTEST_MAIN(TestThreadStress)
#include "tst_threadstress.moc"
