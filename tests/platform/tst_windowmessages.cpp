/*
 * Tests the framed message channel between processes: WindowMessageDecoder splits a byte stream
 * into messages with an 8-byte header, WindowMessageServer listens under a name and emits
 * messageReceived for each message, and sendWindowMessage and windowExists act as the client.
 * initTestCase points the log file and the runtime directory into a temporary directory, so the
 * socket files and the log output land there for every test. A blocking send runs on a thread of
 * its own through runBeside, so that a server living on the test thread can still accept and
 * answer. Tests of bad input match only the log text appended since they began.
 */
#include "platform/windowmessageclient.h"
#include "platform/windowmessagedecoder.h"
#include "platform/windowmessageserver.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <atomic>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using Chunks = QList<QByteArray>;
using Payloads = QList<QByteArray>;

namespace {

// Builds a bare header: dwData, then the payload length, each as 32-bit little-endian, so
// header(0, 5) gives bytes 00 00 00 00 05 00 00 00. Tests can use it to claim lengths that no real
// message carries, such as ones above kMaxPayload or 0xffffffff.
QByteArray header(quint32 dwData, quint32 length)
{
    // Uninitialized is enough, because both 4-byte halves are written below.
    QByteArray bytes(8, Qt::Uninitialized);
    qToLittleEndian<quint32>(dwData, bytes.data());
    qToLittleEndian<quint32>(length, bytes.data() + 4);
    return bytes;
}

// Runs fn on a thread of its own while this thread's event loop serves.
// std::thread, not QThread: its join is what ThreadSanitizer sees as the
// hand-over of the thread's results.
template <typename Fn> void runBeside(Fn fn)
{
    // Polling done through QTRY keeps this thread's event loop turning, so a server on this thread
    // can answer fn's blocking send; joining at once would stall that loop until the send timed
    // out.
    std::atomic<bool> done{false};
    std::thread thread([&] {
        fn();
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 30000);
    // By now fn has finished, so join returns at once, and it also makes fn's writes to captured
    // variables visible here.
    thread.join();
}

} // namespace

class TestWindowMessages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void decoder_data();
    void decoder();
    void serverUnderLoad();
    void answerComesAfterHandling();
    void sendResults();
    void badMessagesAreDropped_data();
    void badMessagesAreDropped();
    void staleSocketIsTakenOverLiveOneIsNot();

private:
    QByteArray logText() const;

    // Lives for the whole test run and holds both the log file and the socket files.
    QTemporaryDir m_dir;
    QString m_log;
};

void TestWindowMessages::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_log = m_dir.filePath(QStringLiteral("test.log"));
    // Set before any server or client is made, which is why this is done in initTestCase and not
    // in a single test.
    qputenv("DIVAZU_LOG_FILE", QFile::encodeName(m_log));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
}

QByteArray TestWindowMessages::logText() const
{
    QFile file(m_log);
    // A log that is missing or can't be opened reads as empty, so a log that hasn't been written
    // yet simply matches nothing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestWindowMessages::decoder_data()
{
    QTest::addColumn<Chunks>("chunks");
    QTest::addColumn<Payloads>("messages");
    QTest::addColumn<bool>("error");
    QTest::addColumn<qsizetype>("pending");

    // encode gives an 8-byte header plus the payload, 12 bytes for "Exit"; the rows below build
    // streams from it.
    const QByteArray exit = WindowMessageDecoder::encode(0, "Exit");
    QTest::newRow("one message") << Chunks{exit} << Payloads{"Exit"} << false << qsizetype(0);
    Chunks bytewise;
    for (char c : exit)
        bytewise << QByteArray(1, c);
    // One byte per feed checks that a header and a payload split across any chunk boundary still
    // join up.
    QTest::newRow("byte by byte") << bytewise << Payloads{"Exit"} << false << qsizetype(0);
    // After two whole messages, the third has its 8-byte header and 2 of its 5 payload bytes, so 8
    // + 2 = 10 bytes wait as pending.
    QTest::newRow("two in one chunk, third begun")
        << Chunks{exit + WindowMessageDecoder::encode(7, "ClearSrn") + header(0, 5) + "ab"}
        << Payloads{"Exit", "ClearSrn"} << false << qsizetype(10);
    // A zero length still yields one message, with an empty payload.
    QTest::newRow("empty message")
        << Chunks{header(0, 0)} << Payloads{QByteArray()} << false << qsizetype(0);
    const QByteArray largest(WindowMessageDecoder::kMaxPayload, 'L');
    // Exactly kMaxPayload is accepted, with the header and the payload fed as separate chunks.
    QTest::newRow("64 KiB") << Chunks{header(0, WindowMessageDecoder::kMaxPayload), largest}
                            << Payloads{largest} << false << qsizetype(0);
    // One byte over the cap is rejected from the header alone, before any payload arrives, and
    // nothing is left pending.
    QTest::newRow("64 KiB + 1") << Chunks{header(0, WindowMessageDecoder::kMaxPayload + 1)}
                                << Payloads{} << true << qsizetype(0);
    // A message that was complete before the bad header is still delivered; the buffer is dropped
    // on the error.
    QTest::newRow("length 0xffffffff")
        << Chunks{exit + header(0, 0xffffffffu) + "xx"} << Payloads{"Exit"} << true << qsizetype(0);
    // Text read as a header gives a length field above the cap, so an unframed stream fails at
    // once instead of waiting.
    QTest::newRow("not framed at all")
        << Chunks{"GET / HTTP/1.1\r\nHost: x\r\n\r\n"} << Payloads{} << true << qsizetype(0);
    // Fewer than 8 bytes is not an error; they stay pending until the header is complete.
    QTest::newRow("header cut short")
        << Chunks{QByteArray("\0\0\0", 3)} << Payloads{} << false << qsizetype(3);
}

void TestWindowMessages::decoder()
{
    QFETCH(Chunks, chunks);
    QFETCH(Payloads, messages);
    QFETCH(bool, error);
    QFETCH(qsizetype, pending);

    WindowMessageDecoder decoder;
    Payloads got;
    for (const QByteArray& chunk : chunks) {
        decoder.feed(chunk);
        // Drains every complete message after each feed, as a reader of a live socket would.
        while (std::optional<WindowMessage> message = decoder.next())
            got << message->data;
    }
    QCOMPARE(got, messages);
    QCOMPARE(decoder.hasError(), error);
    QCOMPARE(decoder.pendingBytes(), pending);
    // Once broken, a stream yields nothing more.
    if (error) {
        // A well-formed message fed after the error must still produce nothing.
        decoder.feed(WindowMessageDecoder::encode(0, "Exit"));
        QVERIFY(!decoder.next());
    }
}

void TestWindowMessages::serverUnderLoad()
{
    WindowMessageServer server;
    QVERIFY2(server.listen(QStringLiteral("LoadTest")), qPrintable(server.errorString()));
    QStringList received;
    QList<quint32> tags;
    connect(&server, &WindowMessageServer::messageReceived, this,
            [&](const QByteArray& data, quint32 dwData) {
                received << QString::fromLatin1(data);
                tags << dwData;
            });

    // 6 senders times 25 messages gives 150 blocking sends, each tagged with its thread index as
    // dwData.
    constexpr int kThreads = 6;
    constexpr int kMessages = 25;
    std::atomic<int> handled{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &handled, &finished] {
            for (int m = 0; m < kMessages; ++m) {
                const QByteArray text =
                    QByteArray("msg-") + QByteArray::number(t) + '-' + QByteArray::number(m);
                if (sendWindowMessage(QStringLiteral("LoadTest"), text, 10000, quint32(t)) ==
                    SendResult::Handled)
                    ++handled;
            }
            ++finished;
        });
    }
    // Waiting through QTRY lets the server on this thread serve all 150 sends; the limit is 60
    // seconds.
    QTRY_COMPARE_WITH_TIMEOUT(finished.load(), kThreads, 60000);
    for (std::thread& thread : threads)
        thread.join();

    // Every send got Handled and every message arrived exactly once, so under contention none were
    // lost or doubled.
    QCOMPARE(handled.load(), kThreads * kMessages);
    QCOMPARE(received.size(), kThreads * kMessages);
    // Each sender's messages arrive in its own order.
    for (int t = 0; t < kThreads; ++t) {
        const QString prefix = QStringLiteral("msg-%1-").arg(t);
        QStringList mine;
        for (int i = 0; i < received.size(); ++i) {
            if (received[i].startsWith(prefix)) {
                mine << received[i];
                // The tag at the same index must be the sender's, which shows that dwData travels
                // with its own payload.
                QCOMPARE(tags[i], quint32(t));
            }
        }
        QCOMPARE(mine.size(), kMessages);
        for (int m = 0; m < kMessages; ++m)
            QCOMPARE(mine[m], prefix + QString::number(m));
    }
}

void TestWindowMessages::answerComesAfterHandling()
{
    WindowMessageServer server;
    QVERIFY(server.listen(QStringLiteral("Slow")));
    std::atomic<bool> handlerDone{false};
    connect(&server, &WindowMessageServer::messageReceived, this, [&] {
        // Keeps the slot busy for 300 ms, so an answer sent when the message arrives would come
        // back before handlerDone is set.
        QTest::qWait(300); // the handler runs an event loop of its own meanwhile
        handlerDone = true;
    });
    std::atomic<bool> doneWhenAnswered{false};
    SendResult result = SendResult::Failed;
    runBeside([&] {
        result = sendWindowMessage(QStringLiteral("Slow"), "Photo", 5000);
        // Read right after the send returns, so it is true only if the server answered after the
        // slot returned.
        doneWhenAnswered = handlerDone.load();
    });
    QCOMPARE(result, SendResult::Handled);
    QVERIFY(doneWhenAnswered);
}

void TestWindowMessages::sendResults()
{
    SendResult result = SendResult::Handled;
    // No server was ever started under this name, so the send reports NotFound and not Failed.
    runBeside([&] { result = sendWindowMessage(QStringLiteral("Nobody"), "Exit", 1000); });
    QCOMPARE(result, SendResult::NotFound);
    QVERIFY(!windowExists(QStringLiteral("Nobody")));
    // Called on this thread directly because nothing has to serve it; a name that contains a path
    // is reported NotFound.
    QCOMPARE(sendWindowMessage(QStringLiteral("../escape"), "Exit"), SendResult::NotFound);

    // A receiver that takes the connection and never answers.
    QLocalServer mute;
    // A plain QLocalServer at the path the server would use accepts the connection but never
    // replies.
    QVERIFY(mute.listen(m_dir.filePath(QStringLiteral("divazudarozuizer/Mute"))));
    QElapsedTimer clock;
    clock.start();
    runBeside([&] { result = sendWindowMessage(QStringLiteral("Mute"), "Exit", 400); });
    QCOMPARE(result, SendResult::Failed);
    // The send gives up close to its 400 ms timeout and does not hang.
    QVERIFY(clock.elapsed() < 5000);
    // windowExists answers yes for a socket that is listening, even one that never replies.
    QVERIFY(windowExists(QStringLiteral("Mute")));

    // Too large to send at all.
    QCOMPARE(sendWindowMessage(QStringLiteral("Mute"),
                               QByteArray(WindowMessageDecoder::kMaxPayload + 1, 'x'), 400),
             SendResult::Failed);
}

void TestWindowMessages::badMessagesAreDropped_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("closeAfterWrite");
    QTest::addColumn<QByteArray>("logged");

    // The header claims 1 MiB, far above the cap; the log line names the 65536-byte limit.
    QTest::newRow("oversized") << header(0, 1 << 20) + "Exit" << false
                               << QByteArray("exceeds 65536");
    // Text followed by 'z' bytes, read as a header, claims a length over the cap and fails the
    // same way.
    QTest::newRow("not framed") << QByteArray("Exit\n") + QByteArray(8, 'z') << false
                                << QByteArray("exceeds 65536");
    // 3 of 100 promised payload bytes, then the client closes, so the server sees the end of the
    // stream in the middle of a message.
    QTest::newRow("truncated") << header(0, 100) + "Exi" << true << QByteArray("mid-message");
    // Same bytes, but the client stays connected, so only the server's read timeout ends the wait.
    QTest::newRow("stalled mid-message")
        << header(0, 100) + "Exi" << false << QByteArray("incomplete after");
}

void TestWindowMessages::badMessagesAreDropped()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, closeAfterWrite);
    QFETCH(QByteArray, logged);

    WindowMessageServer server;
    // 300 ms keeps the stalled row short.
    server.setReadTimeout(300);
    QVERIFY(server.listen(QStringLiteral("Picky")));
    QSignalSpy spy(&server, &WindowMessageServer::messageReceived);
    // The log is shared by all rows, so only text written after this point counts.
    const qsizetype logBefore = logText().size();

    QLocalSocket raw;
    // Connects straight to the socket file and writes raw bytes, which the client's own framing
    // would never send.
    raw.connectToServer(m_dir.filePath(QStringLiteral("divazudarozuizer/Picky")));
    QVERIFY(raw.waitForConnected(1000));
    raw.write(bytes);
    raw.flush();
    if (closeAfterWrite) {
        // Gives the written bytes time to go out before the close.
        QTest::qWait(50);
        raw.disconnectFromServer();
    }
    QTRY_VERIFY(logText().mid(logBefore).contains(logged));
    // In every row the server closes the bad connection itself.
    QTRY_COMPARE(raw.state(), QLocalSocket::UnconnectedState);
    QCOMPARE(spy.count(), 0);

    // The server keeps serving well-formed messages.
    SendResult result = SendResult::Failed;
    // A well-formed message afterwards is still handled, so dropping one client doesn't stop the
    // server.
    runBeside([&] { result = sendWindowMessage(QStringLiteral("Picky"), "ZommIn", 3000); });
    QCOMPARE(result, SendResult::Handled);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toByteArray(), QByteArray("ZommIn"));
}

void TestWindowMessages::staleSocketIsTakenOverLiveOneIsNot()
{
    // What a crashed process leaves: a socket file nobody listens on.
    const QByteArray stalePath = QFile::encodeName(m_dir.filePath("divazudarozuizer/Stale"));
    // Binding and then closing leaves a socket file on disk with nothing listening, as a process
    // that crashed would.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // qstrncpy stops at the size of sun_path and always ends the path with a zero byte.
    qstrncpy(address.sun_path, stalePath.constData(), sizeof address.sun_path);
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    QVERIFY(QFile::exists(QFile::decodeName(stalePath)));

    WindowMessageServer first;
    // The first server takes over the stale file, so listen succeeds.
    QVERIFY2(first.listen(QStringLiteral("Stale")), qPrintable(first.errorString()));
    WindowMessageServer second;
    // A live listener is not taken over, so the second server fails.
    QVERIFY(!second.listen(QStringLiteral("Stale")));
    // The failed attempt has not removed the first server's socket.
    QVERIFY(first.isListening());
    // A name containing a slash is refused.
    QVERIFY(!second.listen(QStringLiteral("a/b")));
}

// The tests use no widgets, so a GUI application isn't needed.
QTEST_GUILESS_MAIN(TestWindowMessages)
#include "tst_windowmessages.moc"
