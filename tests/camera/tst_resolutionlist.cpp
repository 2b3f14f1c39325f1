/*
 * Table-driven tests for buildResolutionList, which merges a camera's native sizes with an
 * optional enlarged size. It yields display items, an item-to-native index map and the enlarged
 * item's position. The build slot also checks that nativeFor agrees with the map and answers -1
 * outside it.
 */
#include "camera/resolutionlist.h"

#include <QTest>

class TestResolutionList : public QObject
{
    Q_OBJECT

private slots:
    void build_data();
    void build();
};

using Sizes = std::vector<QSize>;
using Natives = std::vector<int>;
// Registers the vector types so that addColumn and QFETCH can carry them.
Q_DECLARE_METATYPE(Sizes)
Q_DECLARE_METATYPE(Natives)

void TestResolutionList::build_data()
{
    QTest::addColumn<Sizes>("native");
    QTest::addColumn<QSize>("enlarged");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<Natives>("nativeIndex");
    QTest::addColumn<int>("enlargedItem");

    const Sizes camera{{1920, 1080}, {1280, 720}, {640, 480}};
    QTest::newRow("enlarged first")
        << camera << QSize(4000, 3000)
        << QStringList{"4000x3000", "1920x1080", "1280x720", "640x480"} << Natives{0, 0, 1, 2} << 0;
    QTest::newRow("model without enlarged size: native sizes only")
        << camera << QSize() << QStringList{"1920x1080", "1280x720", "640x480"} << Natives{0, 1, 2}
        << -1;
    QTest::newRow("model without enlarged size, camera larger than 4000x3000")
        << Sizes{{4608, 3456}, {1920, 1080}} << QSize() << QStringList{"4608x3456", "1920x1080"}
        << Natives{0, 1} << -1;
    // An enlarged size equal to a native one adds no item, so enlargedItem is -1.
    QTest::newRow("enlarged size is native")
        << Sizes{{3264, 2448}, {1920, 1080}} << QSize(3264, 2448)
        << QStringList{"3264x2448", "1920x1080"} << Natives{0, 1} << -1;
    // Items stay largest first. The enlarged item maps to native 1, the largest native size below
    // 4000x3000, just as it maps to native 0 in the first row.
    QTest::newRow("larger native first")
        << Sizes{{4608, 3456}, {1920, 1080}} << QSize(4000, 3000)
        << QStringList{"4608x3456", "4000x3000", "1920x1080"} << Natives{0, 1, 1} << 1;
    QTest::newRow("no resolutions")
        << Sizes{} << QSize(4000, 3000) << QStringList{} << Natives{} << -1;
}

void TestResolutionList::build()
{
    QFETCH(Sizes, native);
    QFETCH(QSize, enlarged);
    QFETCH(Natives, nativeIndex);
    const ResolutionList list = buildResolutionList(native, enlarged);
    QTEST(list.items, "items");
    QCOMPARE(list.nativeIndex, nativeIndex);
    QTEST(list.enlargedItem, "enlargedItem");
    for (int i = 0; i < int(nativeIndex.size()); ++i)
        QCOMPARE(list.nativeFor(i), nativeIndex[std::size_t(i)]);
    QCOMPARE(list.nativeFor(-1), -1);
    QCOMPARE(list.nativeFor(int(nativeIndex.size())), -1);
}

QTEST_GUILESS_MAIN(TestResolutionList)
#include "tst_resolutionlist.moc"
