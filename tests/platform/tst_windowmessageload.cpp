#include "platform/windowmessageclient.h"
#include "platform/windowmessagedecoder.h"
#include "platform/windowmessageserver.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kSenders = 4;
constexpr int kRatePerSecond = 1000;
constexpr int kSeconds = 10;
constexpr int kPerSender = kRatePerSecond * kSeconds / kSenders;

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

QByteArray header(quint32 dwData, quint32 length)
{
    QByteArray bytes(8, Qt::Uninitialized);
    qToLittleEndian<quint32>(dwData, bytes.data());
    qToLittleEndian<quint32>(length, bytes.data() + 4);
    return bytes;
}

} // namespace

// A room full of remote controls and scripts talking to the presenter at once:
// the receiver must keep up, keep each sender's order, and not let a silent
// or lying sender hold it up or make it grow.
class TestWindowMessageLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sustainedRateWithBadSenders();

private:
    QTemporaryDir m_dir;
};

void TestWindowMessageLoad::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
}

void TestWindowMessageLoad::sustainedRateWithBadSenders()
{
    WindowMessageServer server;
    server.setReadTimeout(1000);
    QVERIFY2(server.listen(QStringLiteral("Load")), qPrintable(server.errorString()));
    const QString socketPath = m_dir.filePath(QStringLiteral("divazudarozuizer/Load"));

    // Last number seen per sender; a message out of order or lost is counted.
    int lastSeen[kSenders];
    std::fill(std::begin(lastSeen), std::end(lastSeen), -1);
    int outOfOrder = 0;
    int received = 0;
    connect(&server, &WindowMessageServer::messageReceived, this,
            [&](const QByteArray& data, quint32 sender) {
                ++received;
                if (sender >= quint32(kSenders) || data.toInt() != lastSeen[sender] + 1)
                    ++outOfOrder;
                else
                    lastSeen[sender] = data.toInt();
            });

    // Connected before the load starts and never a word.
    QLocalSocket silent;
    silent.connectToServer(socketPath);
    QVERIFY(silent.waitForConnected(1000));
    // Announces a 4 GB message and keeps writing.
    QLocalSocket liar;
    liar.connectToServer(socketPath);
    QVERIFY(liar.waitForConnected(1000));
    liar.write(header(0, 0xffffffffu) + QByteArray(256 * 1024, 'x'));

    std::atomic<int> handled{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> senders;
    QElapsedTimer clock;
    clock.start();
    const auto start = std::chrono::steady_clock::now();
    for (int s = 0; s < kSenders; ++s) {
        senders.emplace_back([s, start, &handled, &finished] {
            const auto interval = std::chrono::microseconds(1000000 * kSenders / kRatePerSecond);
            for (int m = 0; m < kPerSender; ++m) {
                std::this_thread::sleep_until(start + m * interval);
                if (sendWindowMessage(QStringLiteral("Load"), QByteArray::number(m), 5000,
                                      quint32(s)) == SendResult::Handled)
                    ++handled;
            }
            ++finished;
        });
    }

    // A plain event loop, as the program runs: QTest's waits sleep between
    // rounds of events, which would throttle the receiver.
    qint64 residentEarly = 0;
    QEventLoop loop;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (residentEarly == 0 && clock.elapsed() > 2000)
            residentEarly = residentBytes();
        if (finished.load() == kSenders || clock.elapsed() > 60000)
            loop.quit();
    });
    poll.start(20);
    loop.exec();
    QCOMPARE(finished.load(), kSenders);
    const qint64 elapsed = clock.elapsed();
    for (std::thread& sender : senders)
        sender.join();
    const qint64 residentLate = residentBytes();

    qInfo("%d messages in %lld ms (%.0f per second); resident %lld KiB -> %lld KiB", received,
          elapsed, received * 1000.0 / elapsed, residentEarly / 1024, residentLate / 1024);
    QCOMPARE(handled.load(), kSenders * kPerSender);
    QCOMPARE(received, kSenders * kPerSender);
    QCOMPARE(outOfOrder, 0);
    // Paced at the rate asked for: a receiver that keeps up ends on time.
    QVERIFY2(elapsed < kSeconds * 1000 * 3 / 2, qPrintable(QString::number(elapsed)));
    QVERIFY2(
        residentLate - residentEarly < 8 * 1024 * 1024,
        qPrintable(QStringLiteral("grew by %1 KiB").arg((residentLate - residentEarly) / 1024)));

    // Neither bad sender is still being served.
    QTRY_COMPARE_WITH_TIMEOUT(liar.state(), QLocalSocket::UnconnectedState, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QLocalSocket::UnconnectedState, 3000);
}

QTEST_GUILESS_MAIN(TestWindowMessageLoad)
#include "tst_windowmessageload.moc"
