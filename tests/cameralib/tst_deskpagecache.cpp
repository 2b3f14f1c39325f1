// The shared desk pages: a page asked for early or late, from one thread or
// several, before the application exists or after, is the page of that size,
// drawn once.

#include "cameralib/devices/virtual/deskpage.h"
#include "cameralib/devices/virtual/deskpagecache.h"

#include <QGuiApplication>
#include <QTest>

#include <thread>
#include <vector>

namespace {

// Asked for in main() before the application exists: only its bare desk can
// be drawn then.
const QSize EarlySize(310, 230);

} // namespace

class TstDeskPageCache : public QObject
{
    Q_OBJECT

private slots:
    void pageOfEverySize_data();
    void pageOfEverySize();
    void preparedPagesAreShared();
    void manyThreadsAskAtOnce();
    void pageOnTheDeskDrawnBeforeTheApplication();
};

// Every row uses sizes of its own: the cache lives as long as the process.
void TstDeskPageCache::pageOfEverySize_data()
{
    QTest::addColumn<QList<QSize>>("prepared");
    QTest::addColumn<QSize>("asked");
    QTest::newRow("not prepared") << QList<QSize>{} << QSize(320, 240);
    QTest::newRow("prepared") << QList<QSize>{QSize(330, 240)} << QSize(330, 240);
    QTest::newRow("behind other prepared pages")
        << QList<QSize>{QSize(640, 480), QSize(340, 240), QSize(350, 240)} << QSize(350, 240);
    QTest::newRow("another size prepared") << QList<QSize>{QSize(360, 240)} << QSize(370, 240);
    QTest::newRow("more sizes than are kept")
        << QList<QSize>{QSize(161, 120), QSize(162, 120), QSize(163, 120), QSize(164, 120),
                        QSize(165, 120)}
        << QSize(161, 120);
}

// The reference is drawn by DeskPage::render before the cache is touched, so the cached page must
// match a fresh render pixel for pixel, whether its size was prepared, prepared behind others or
// not prepared at all.
void TstDeskPageCache::pageOfEverySize()
{
    QFETCH(QList<QSize>, prepared);
    QFETCH(QSize, asked);
    const QImage reference = DeskPage::render(asked);
    for (const QSize& size : prepared)
        DeskPageCache::instance().prepare(size);
    const QImage page = DeskPageCache::instance().page(asked);
    QCOMPARE(page.size(), asked);
    QVERIFY(page == reference);
    // Each prepared size must still give a page of that size afterwards, also in the row whose
    // five prepared sizes are named more than the cache keeps.
    for (const QSize& size : prepared)
        QCOMPARE(DeskPageCache::instance().page(size).size(), size);
}

// Preparing twice and asking twice must end on one drawing: equal constBits means both QImages
// point at the same pixels, so the second prepare and the second page call neither drew the page
// again nor copied it.
void TstDeskPageCache::preparedPagesAreShared()
{
    const QSize size(400, 300);
    DeskPageCache::instance().prepare(size);
    DeskPageCache::instance().prepare(size);
    const QImage first = DeskPageCache::instance().page(size);
    const QImage second = DeskPageCache::instance().page(size);
    QCOMPARE(first.constBits(), second.constBits());
}

void TstDeskPageCache::manyThreadsAskAtOnce()
{
    // 480x270 appears at indices 0 and 2, so two threads ask for the same unprepared size at once,
    // while 483x270 is prepared but asked for by no thread.
    const QList<QSize> sizes{QSize(480, 270), QSize(481, 270), QSize(480, 270), QSize(482, 270)};
    std::vector<QImage> pages(std::size_t(sizes.size()));
    std::vector<std::thread> threads;
    DeskPageCache::instance().prepare(QSize(483, 270));
    for (int i = 0; i < sizes.size(); ++i)
        threads.emplace_back([&pages, &sizes, i] {
            // Each thread writes only its own slot of pages, so the vector needs no lock; sizes
            // and pages stay alive because every thread is joined before they go.
            pages[std::size_t(i)] = DeskPageCache::instance().page(sizes.at(i));
        });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < sizes.size(); ++i)
        QCOMPARE(pages[std::size_t(i)].size(), sizes.at(i));
    // Two threads racing for one size must still share one drawing, not end with two pages.
    QCOMPARE(pages[0].constBits(), pages[2].constBits());
}

// EarlySize was already prepared in main before QGuiApplication existed; the page asked for now,
// with the application running, must equal a render done now.
void TstDeskPageCache::pageOnTheDeskDrawnBeforeTheApplication()
{
    DeskPageCache::instance().prepare(EarlySize);
    const QImage page = DeskPageCache::instance().page(EarlySize);
    QCOMPARE(page.size(), EarlySize);
    QVERIFY(page == DeskPage::render(EarlySize));
}

int main(int argc, char* argv[])
{
    // Prepared before QGuiApplication is constructed, which is the case
    // pageOnTheDeskDrawnBeforeTheApplication checks.
    DeskPageCache::instance().prepare(EarlySize);
    QGuiApplication app(argc, argv);
    TstDeskPageCache test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_deskpagecache.moc"
