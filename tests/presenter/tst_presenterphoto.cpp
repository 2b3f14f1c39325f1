/*
 * Tests the photo helpers without a GUI. planPresenterPhoto takes a folder, an extension, a time,
 * whether the enlarged size was chosen, that size and a rotation, and returns a PhotoPlan whose
 * path, error, resampleTo and rotateBy are checked here. photoFolderProblem must give empty text
 * for a usable folder and text naming the folder for a missing, non-folder or unwritable one.
 * photoFailureText must carry its title, path and reason.
 */
#include "presenter/presenterphoto.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestPresenterPhoto : public QObject
{
    Q_OBJECT

private slots:
    void plan_data();
    void plan();
    void nameTooLong();
    void folderProblems();
};

// In each row the file name is the time as yyyyMMddhhmmss plus the extension. resampleTo is the
// enlarged size only when it was chosen and is non-empty, so an unchosen 4000x3000 and a chosen
// empty size both give QSize(). rotateBy repeats the rotation.
void TestPresenterPhoto::plan_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("enlargedChosen");
    QTest::addColumn<QSize>("enlarged");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("resampleTo");
    QTest::addColumn<int>("rotateBy");

    QTest::newRow("start format") << "jpg" << false << QSize(4000, 3000) << 0
                                  << "20190305080706.jpg" << QSize() << 0;
    QTest::newRow("enlarged then turned") << "jpg" << true << QSize(4000, 3000) << 90
                                          << "20190305080706.jpg" << QSize(4000, 3000) << 90;
    QTest::newRow("model without enlarged size")
        << "png" << true << QSize() << 270 << "20190305080706.png" << QSize() << 270;
    QTest::newRow("3264 model") << "bmp" << true << QSize(3264, 2448) << 180 << "20190305080706.bmp"
                                << QSize(3264, 2448) << 180;
}

void TestPresenterPhoto::plan()
{
    QFETCH(QString, extension);
    QFETCH(bool, enlargedChosen);
    QFETCH(QSize, enlarged);
    QFETCH(int, rotation);
    QFETCH(QString, name);
    const QDateTime time(QDate(2019, 3, 5), QTime(8, 7, 6));
    const PhotoPlan plan =
        planPresenterPhoto("/data/pics", extension, time, enlargedChosen, enlarged, rotation);
    // The folder is given without a trailing slash, and the plan joins it to the name with exactly
    // one.
    QCOMPARE(plan.path, "/data/pics/" + name);
    QVERIFY(plan.error.isEmpty());
    QTEST(plan.resampleTo, "resampleTo");
    QTEST(plan.rotateBy, "rotateBy");
}

void TestPresenterPhoto::nameTooLong()
{
    // With a folder name of 5005 characters the plan must refuse: an error and an empty path.
    const QString folder = "/tmp/" + QString(5000, 'a');
    const PhotoPlan plan =
        planPresenterPhoto(folder, "jpg", QDateTime::currentDateTime(), false, QSize(), 0);
    QVERIFY(plan.path.isEmpty());
    QVERIFY(!plan.error.isEmpty());
}

void TestPresenterPhoto::folderProblems()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A fresh temporary folder, existing and writable, gives no problem text.
    QVERIFY(photoFolderProblem(dir.path()).isEmpty());

    const QString missing = dir.filePath("missing");
    QString text = photoFolderProblem(missing);
    QVERIFY(text.contains(missing));
    // The missing-folder text names the folder and holds the phrase 不存在.
    QVERIFY(text.contains("不存在"));

    const QString file = dir.filePath("file");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // A plain file standing where the folder should be is reported too, by its path.
    QVERIFY(photoFolderProblem(file).contains(file));

    const QString readOnly = dir.filePath("ro");
    QVERIFY(QDir().mkdir(readOnly));
    // The owner may read and enter, but not write.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // root writes anywhere; the check follows what the system allows.
    if (!QFileInfo(readOnly).isWritable())
        QVERIFY(photoFolderProblem(readOnly).contains(readOnly));
    // Write permission is given back so that QTemporaryDir can delete the folder afterwards.
    QFile::setPermissions(readOnly,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The failure text must contain all three pieces it is given: the title, the path and the
    // system's reason.
    text = photoFailureText("照片无法保存", "/p/x.jpg", "No space left on device");
    QVERIFY(text.contains("照片无法保存"));
    QVERIFY(text.contains("/p/x.jpg"));
    QVERIFY(text.contains("No space left on device"));
}

QTEST_GUILESS_MAIN(TestPresenterPhoto)
#include "tst_presenterphoto.moc"
