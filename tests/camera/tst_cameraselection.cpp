/*
 * Exercises the camera choice: findMainHead() picks the main camera from the attached ones,
 * findSubHead() picks a second one other than it, chooseMainHead() lets a stored camera key
 * override the automatic pick, and configuredRotation() reads a camera's angle from conf.ini text.
 * The rows give attached cameras as "PID&VID" strings, which cameras() turns into CameraIds with
 * place-based keys. These are matched against two small local tables rather than the built-in
 * ones. Only hotPlugTableIsSubset() looks at the built-in tables, and only at how they relate to
 * each other.
 */
#include "camera/cameraselection.h"

#include <QTest>

class TestCameraSelection : public QObject
{
    Q_OBJECT

private slots:
    void heads_data();
    void heads();
    void chosenHead_data();
    void chosenHead();
    void rotation_data();
    void rotation();
    void rotationOfAnyCamera();
    void hotPlugTableIsSubset();
};

namespace {

// Only the first entry has an enlarged size, so the "enlarged" column shows which entry matched.
const std::vector<CameraModel> MainTable = {
    {"AAAA", "1111", QSize(4000, 3000)},
    {"BBBB", "2222", QSize()},
};
const std::vector<CameraModel> SubTable = {
    {"CCCC", "3333", QSize()},
    {"DDDD", "4444", QSize()},
};

// "PID&VID" per camera; a leading "-" marks the place of an unplugged one.
// Camera i has the key "cam<i>".
std::vector<CameraIds> cameras(const QStringList& pairs)
{
    // ids.size() is read before the push, so keys count unplugged cameras too: {"-AAAA&1111",
    // "EEEE&5555"} gives cam0, not present, and cam1. A string without '&' gives an empty second
    // part.
    std::vector<CameraIds> ids;
    for (QString pair : pairs) {
        const bool present = !pair.startsWith('-');
        if (!present)
            pair.remove(0, 1);
        ids.push_back({pair.section('&', 0, 0), pair.section('&', 1, 1), present,
                       QStringLiteral("cam%1").arg(ids.size())});
    }
    return ids;
}

} // namespace

void TestCameraSelection::heads_data()
{
    QTest::addColumn<QStringList>("attached");
    QTest::addColumn<int>("mainIndex");
    QTest::addColumn<QSize>("enlarged");
    QTest::addColumn<bool>("byOrder");
    QTest::addColumn<int>("subIndex");
    QTest::addColumn<int>("subKind");

    // Across the rows, subKind is 1 for CCCC, 2 for DDDD, 3 for a second main-table camera and 0
    // with no sub head; an index of -1 means no camera.
    QTest::newRow("none") << QStringList{} << -1 << QSize() << false << -1 << 0;
    QTest::newRow("only the second is a main head")
        << QStringList{"CCCC&3333", "AAAA&1111"} << 1 << QSize(4000, 3000) << false << 0 << 1;
    QTest::newRow("first match wins")
        << QStringList{"BBBB&2222", "AAAA&1111"} << 0 << QSize() << false << 1 << 3;
    // Lower-case identifiers still match the upper-case table entries.
    QTest::newRow("lower-case identifiers")
        << QStringList{"aaaa&1111", "DDDD&4444"} << 0 << QSize(4000, 3000) << false << 1 << 2;
    QTest::newRow("one camera, no sub")
        << QStringList{"AAAA&1111"} << 0 << QSize(4000, 3000) << false << -1 << 0;
    // When no attached camera is in MainTable, the first present one is taken by order and byOrder
    // is set.
    QTest::newRow("no known main head: the first camera, then the next")
        << QStringList{"EEEE&5555", "DDDD&4444"} << 0 << QSize() << true << 1 << 2;
    // Swapped parts match no entry, so the lone camera is taken by order.
    QTest::newRow("pid and vid swapped is no match")
        << QStringList{"1111&AAAA"} << 0 << QSize() << true << -1 << 0;
    QTest::newRow("camera without identifiers")
        << QStringList{"&"} << 0 << QSize() << true << -1 << 0;
    // The unplugged AAAA is passed over although it is in MainTable; EEEE at place 1 is taken by
    // order and CCCC at place 2 becomes the sub head.
    QTest::newRow("unplugged main head is passed over")
        << QStringList{"-AAAA&1111", "EEEE&5555", "CCCC&3333"} << 1 << QSize() << true << 2 << 1;
    QTest::newRow("unplugged camera is no sub head")
        << QStringList{"AAAA&1111", "-CCCC&3333", "DDDD&4444"} << 0 << QSize(4000, 3000) << false
        << 2 << 2;
    QTest::newRow("only unplugged cameras")
        << QStringList{"-EEEE&5555", "-AAAA&1111"} << -1 << QSize() << false << -1 << 0;
}

void TestCameraSelection::heads()
{
    QFETCH(QStringList, attached);
    const std::vector<CameraIds> ids = cameras(attached);
    const MainHead main = findMainHead(ids, MainTable, QString());
    // The main head's index goes in so that the sub head is never the same camera.
    const SubHead sub = findSubHead(ids, main.index, SubTable);
    QTEST(main.index, "mainIndex");
    QTEST(main.enlargedSize, "enlarged");
    QTEST(main.byOrder, "byOrder");
    QTEST(sub.index, "subIndex");
    QTEST(sub.kind, "subKind");
}

void TestCameraSelection::chosenHead_data()
{
    QTest::addColumn<QStringList>("attached");
    QTest::addColumn<QString>("chosenKey");
    QTest::addColumn<int>("mainIndex");
    QTest::addColumn<QSize>("enlarged");
    QTest::addColumn<bool>("chosen");

    const QStringList webcamThenDocCamera{"EEEE&5555", "AAAA&1111"};
    // An empty key leaves the automatic choice: the table camera AAAA at place 1.
    QTest::newRow("automatic") << webcamThenDocCamera << "" << 1 << QSize(4000, 3000) << false;
    QTest::newRow("chosen over the table") << webcamThenDocCamera << "cam0" << 0 << QSize() << true;
    QTest::newRow("chosen known model keeps its enlarged size")
        << webcamThenDocCamera << "cam1" << 1 << QSize(4000, 3000) << true;
    // A key that names no attached camera falls back to the automatic choice, with chosen false.
    QTest::newRow("chosen camera absent")
        << webcamThenDocCamera << "cam7" << 1 << QSize(4000, 3000) << false;
    // The unplugged chosen camera is skipped; BBBB is found in the table, with no enlarged size.
    QTest::newRow("chosen camera unplugged")
        << QStringList{"-EEEE&5555", "BBBB&2222"} << "cam0" << 1 << QSize() << false;
}

void TestCameraSelection::chosenHead()
{
    QFETCH(QStringList, attached);
    QFETCH(QString, chosenKey);
    const MainHead main = chooseMainHead(cameras(attached), MainTable, QString(), chosenKey);
    QTEST(main.index, "mainIndex");
    QTEST(main.enlargedSize, "enlarged");
    QTEST(main.chosen, "chosen");
}

void TestCameraSelection::rotation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("angle");

    // Entries read key, one separator, angle, bar; the "second entry" row shows that ':' also
    // works as the separator. Any text that cannot give an angle for the key yields 0.
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("one entry") << "AAAA&1111=90|" << 90;
    QTest::newRow("second entry") << "BBBB&2222=180|AAAA&1111:270|" << 270;
    QTest::newRow("no bar after the key") << "AAAA&1111=90" << 0;
    QTest::newRow("bar right after the key") << "AAAA&1111|90|" << 0;
    // The angle is read up to the first non-digit, so ",x" is ignored.
    QTest::newRow("bar of a later entry ends the angle") << "AAAA&1111=90,x|" << 90;
    QTest::newRow("no digits") << "AAAA&1111=ab|" << 0;
    QTest::newRow("other camera only") << "BBBB&2222=90|" << 0;
    // A number too large for an int gives 0, not a wrapped value.
    QTest::newRow("absurdly long number") << "AAAA&1111=99999999999999999999|" << 0;
    QTest::newRow("leading blanks") << "AAAA&1111=  90|" << 90;
    QTest::newRow("leading tab") << "AAAA&1111=\t270|" << 270;
    QTest::newRow("plus sign") << "AAAA&1111=+180|" << 180;
    QTest::newRow("minus sign") << "AAAA&1111=-90|" << -90;
    QTest::newRow("blank after the sign") << "AAAA&1111=- 90|" << 0;
    QTest::newRow("sign alone") << "AAAA&1111=+|" << 0;
}

void TestCameraSelection::rotation()
{
    QFETCH(QString, text);
    QTEST(configuredRotation(text, "AAAA&1111"), "angle");
    // The same text passed through findMainHead() must give the same angle, so both paths read
    // rotations alike.
    QTEST(findMainHead(cameras({"AAAA&1111"}), MainTable, text).configuredRotation, "angle");
}

// A camera taken by its place turns as conf.ini says for its identifiers;
// one without identifiers is not mistaken for another's entry.
void TestCameraSelection::rotationOfAnyCamera()
{
    const QString text = "AAAA&1111=90|EEEE&5555=180|";
    QCOMPARE(findMainHead(cameras({"EEEE&5555"}), MainTable, text).configuredRotation, 180);
    QCOMPARE(findMainHead(cameras({"&"}), MainTable, text).configuredRotation, 0);
    // "&1111" occurs inside "AAAA&1111=90|", so a plain substring search would return 90; 0 is
    // expected.
    QCOMPARE(findMainHead(cameras({"&1111"}), MainTable, text).configuredRotation, 0);
}

void TestCameraSelection::hotPlugTableIsSubset()
{
    // The hot-plug table must be non-empty and strictly smaller than the main-head table, and each
    // of its models must appear there with the same enlarged size.
    QVERIFY(!hotPlugModels().empty());
    QVERIFY(hotPlugModels().size() < mainHeadModels().size());
    for (const CameraModel& model : hotPlugModels()) {
        const bool inMain = std::any_of(
            mainHeadModels().begin(), mainHeadModels().end(), [&](const CameraModel& m) {
                return m.matches(model.pid, model.vid) && m.enlargedSize == model.enlargedSize;
            });
        QVERIFY2(inMain, qPrintable(model.pid + "&" + model.vid));
    }
    QCOMPARE(int(subHeadModels().size()), 2);
}

QTEST_GUILESS_MAIN(TestCameraSelection)
#include "tst_cameraselection.moc"
