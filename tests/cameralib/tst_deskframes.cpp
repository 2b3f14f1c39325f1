// Frames of the generated desk in buffers that are used again: a frame that
// anyone still holds never changes, every frame shows the page with its own
// clock whichever buffer it got, and buffers come back however their frames
// are let go. The bottom-up copy of the newest frame follows every frame.

#include "cameralib/devices/virtual/deskframes.h"
#include "cameralib/devices/virtual/deskpage.h"
#include "cameralib/devices/virtual/deskpagecache.h"

#include <QTest>

#include <algorithm>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

namespace {

const QSize PageSize(320, 240);

QDateTime at(int ms)
{
    return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)).addMSecs(ms);
}

// What a frame must show: the page with the clock of that time and number.
QImage expected(const QImage& page, int ms, quint64 number)
{
    QImage frame = page.copy();
    DeskPage::drawClock(&frame, at(ms), number);
    return frame;
}

// frame's pixels as the frame callback gets them: rows bottom-up, unpadded.
QByteArray bottomUp(const QImage& frame)
{
    const int rowBytes = frame.width() * 3;
    QByteArray out(rowBytes * frame.height(), Qt::Uninitialized);
    for (int y = 0; y < frame.height(); ++y)
        std::memcpy(out.data() + qsizetype(frame.height() - 1 - y) * rowBytes,
                    frame.constScanLine(y), std::size_t(rowBytes));
    return out;
}

} // namespace

class TstDeskFrames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void framesShowTheirOwnClock_data();
    void framesShowTheirOwnClock();
    void heldFramesNeverChange();
    void writingToAFrameLeavesTheBuffer();
    void buffersComeBack_data();
    void buffersComeBack();
    void framesOutliveTheirMaker();
    void bottomUpRowsFollowTheFrames_data();
    void bottomUpRowsFollowTheFrames();
    void bottomUpRowsOnlyOfTheNewestFrame();

private:
    QImage m_page;
};

void TstDeskFrames::initTestCase()
{
    // Drawn by the cache on a thread of Qt's pool: drawn here, Qt would spread
    // the paint over its pool behind ThreadSanitizer's back.
    m_page = DeskPageCache::instance().page(PageSize);
    QCOMPARE(m_page.format(), QImage::Format_BGR888);
    // Two clocks must differ, or a stale clock would pass for a fresh one.
    QVERIFY(expected(m_page, 0, 1) != expected(m_page, 1000, 2));
}

// held: frames kept before the one checked; beyond MaxBuffers the frame is a
// plain copy, below it a fresh or a used buffer.
void TstDeskFrames::framesShowTheirOwnClock_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("keep");
    QTest::newRow("first frame") << 0 << false;
    QTest::newRow("used buffer") << 3 << false;
    QTest::newRow("fresh buffer, others held") << 2 << true;
    QTest::newRow("every buffer held") << DeskFrames::MaxBuffers << true;
    QTest::newRow("many held") << DeskFrames::MaxBuffers + 3 << true;
}

void TstDeskFrames::framesShowTheirOwnClock()
{
    QFETCH(int, before);
    QFETCH(bool, keep);
    DeskFrames frames(m_page);
    std::vector<QImage> held;
    for (int i = 0; i < before; ++i) {
        const QImage frame = frames.frame(at(i * 33), quint64(i));
        if (keep)
            held.push_back(frame);
    }
    const QImage frame = frames.frame(at(999), 999);
    QCOMPARE(frame.size(), PageSize);
    QCOMPARE(frame.format(), QImage::Format_BGR888);
    QVERIFY(frame == expected(m_page, 999, 999));
}

void TstDeskFrames::heldFramesNeverChange()
{
    DeskFrames frames(m_page);
    const QImage held = frames.frame(at(0), 0);
    const QImage heldCopy = held.copy();
    for (int i = 1; i < 3 * DeskFrames::MaxBuffers; ++i) {
        const QImage later = frames.frame(at(i * 33), quint64(i));
        QVERIFY(later == expected(m_page, i * 33, quint64(i)));
    }
    QVERIFY(held == heldCopy);
}

void TstDeskFrames::writingToAFrameLeavesTheBuffer()
{
    DeskFrames frames(m_page);
    for (int i = 0; i < 2 * DeskFrames::MaxBuffers; ++i) {
        QImage frame = frames.frame(at(i * 33), quint64(i));
        frame.fill(Qt::red);
        QCOMPARE(frame.pixelColor(0, 0), QColor(Qt::red));
    }
    // Whole frames are compared: the page outside the clock must be intact too.
    QVERIFY(frames.frame(at(5000), 5000) == expected(m_page, 5000, 5000));
}

void TstDeskFrames::buffersComeBack_data()
{
    QTest::addColumn<bool>("otherThread");
    QTest::newRow("let go here") << false;
    QTest::newRow("let go on another thread") << true;
}

void TstDeskFrames::buffersComeBack()
{
    QFETCH(bool, otherThread);
    DeskFrames frames(m_page);
    std::vector<const uchar*> buffers;
    for (int i = 0; i < 4 * DeskFrames::MaxBuffers; ++i) {
        // Two frames held at a time, as the library and a window do.
        QImage a = frames.frame(at(i * 66), quint64(2 * i));
        QImage b = frames.frame(at(i * 66 + 33), quint64(2 * i + 1));
        for (const QImage* f : {&a, &b})
            if (std::find(buffers.begin(), buffers.end(), f->constBits()) == buffers.end())
                buffers.push_back(f->constBits());
        if (otherThread) {
            std::thread([a = std::move(a), b = std::move(b)]() mutable {
                a = QImage();
                b = QImage();
            }).join();
        }
    }
    QCOMPARE(int(buffers.size()), 2);
}

void TstDeskFrames::framesOutliveTheirMaker()
{
    QImage kept;
    QImage keptCopy;
    {
        DeskFrames frames(m_page);
        for (int i = 0; i < 3; ++i)
            kept = frames.frame(at(i * 33), quint64(i));
        keptCopy = kept.copy();
    }
    QVERIFY(kept == keptCopy);
    QVERIFY(kept == expected(m_page, 66, 2));
}

// held: frames kept at a time (while MaxBuffers are held, frames are plain
// copies);
// askFrom: the first frame whose bottom-up rows are asked for.
void TstDeskFrames::bottomUpRowsFollowTheFrames_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("held");
    QTest::addColumn<int>("askFrom");
    QTest::newRow("asked from the first frame") << PageSize << 0 << 0;
    QTest::newRow("asked once buffers are in use") << PageSize << 2 << 4;
    QTest::newRow("buffers and copies by turns") << PageSize << DeskFrames::MaxBuffers << 1;
    QTest::newRow("every frame held") << PageSize << 1000 << 0;
    // 3 * 333 bytes per row: a QImage pads it, the bottom-up rows must not.
    QTest::newRow("odd width") << QSize(333, 217) << 1 << 0;
}

void TstDeskFrames::bottomUpRowsFollowTheFrames()
{
    QFETCH(QSize, size);
    QFETCH(int, held);
    QFETCH(int, askFrom);
    const QImage page = DeskPageCache::instance().page(size);
    DeskFrames frames(page);
    std::deque<QImage> kept;
    for (int i = 0; i < 3 * DeskFrames::MaxBuffers; ++i) {
        const QImage frame = frames.frame(at(i * 33), quint64(i));
        QVERIFY(frame == expected(page, i * 33, quint64(i)));
        if (i >= askFrom) {
            const uchar* rows = frames.bottomUpRows(frame);
            QVERIFY(rows);
            const QByteArray want = bottomUp(frame);
            QVERIFY2(std::memcmp(rows, want.constData(), std::size_t(want.size())) == 0,
                     qPrintable(QStringLiteral("frame %1").arg(i)));
        }
        kept.push_back(frame);
        while (int(kept.size()) > held)
            kept.pop_front();
    }
}

void TstDeskFrames::bottomUpRowsOnlyOfTheNewestFrame()
{
    DeskFrames frames(m_page);
    const QImage older = frames.frame(at(0), 0);
    const QImage newest = frames.frame(at(33), 1);
    QVERIFY(!frames.bottomUpRows(older));
    QVERIFY(!frames.bottomUpRows(newest.copy()));
    QVERIFY(!frames.bottomUpRows(QImage()));
    QVERIFY(frames.bottomUpRows(newest));
    // The same pixels shared by another image are the same frame.
    const QImage shared = newest;
    QVERIFY(frames.bottomUpRows(shared));
}

QTEST_MAIN(TstDeskFrames)
#include "tst_deskframes.moc"
