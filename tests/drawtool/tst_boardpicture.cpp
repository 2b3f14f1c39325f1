/*
 * Covers saveBoardPicture and boardPictureFolder. The first writes an image into a folder under a
 * name built from a moment in time and returns a SavedPicture that tests as true or false and
 * carries either the written path or an error text. Collisions within one second get numbered
 * suffixes, and an existing file is never touched. The second reads the picture folder from
 * conf.ini in the data folder, with the environment pointed at a temporary home, and falls back to
 * the data folder itself.
 */
#include "drawtool/boardpicture.h"

#include <QtTest>

class TestBoardPicture : public QObject
{
    Q_OBJECT

private slots:
    void sameSecondNeverOverwrites();
    void refusals_data();
    void refusals();
    void pictureFolderFromConf_data();
    void pictureFolderFromConf();
};

void TestBoardPicture::sameSecondNeverOverwrites()
{
    QTemporaryDir dir;
    // A fixed moment, so every save in the loop maps to the same one-second name.
    const QDateTime when(QDate(2026, 12, 13), QTime(9, 5, 7));
    // A photo of the same second is already there.
    QFile photo(dir.filePath("20261213090507.png"));
    QVERIFY(photo.open(QIODevice::WriteOnly));
    photo.write("photo");
    photo.close();

    QStringList names;
    // Each save uses a different colour, so the pixel check proves each returned path holds the
    // image saved at that step and not a later one.
    for (QColor colour : {Qt::red, Qt::green, Qt::blue}) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(colour);
        const SavedPicture saved = saveBoardPicture(image, dir.path(), when);
        QVERIFY2(saved, qPrintable(saved.error));
        QCOMPARE(QImage(saved.path).pixelColor(3, 3), colour);
        names << QFileInfo(saved.path).fileName();
    }
    // The plain name is taken by the photo, so the three saves are numbered from _2 upward.
    QCOMPARE(names,
             (QStringList{"20261213090507_2.png", "20261213090507_3.png", "20261213090507_4.png"}));
    QVERIFY(photo.open(QIODevice::ReadOnly));
    QCOMPARE(photo.readAll(), QByteArray("photo"));
    // No temporary file is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

void TestBoardPicture::refusals_data()
{
    QTest::addColumn<QString>("folder"); // relative to a temporary folder
    QTest::addColumn<bool>("nullImage");
    QTest::newRow("no picture") << QStringLiteral("pics") << true;
    QTest::newRow("folder is a file") << QStringLiteral("file") << false;
    // A single path component of 5000 characters.
    QTest::newRow("name too long") << QStringLiteral("x").repeated(5000) << false;
}

void TestBoardPicture::refusals()
{
    QFETCH(QString, folder);
    QFETCH(bool, nullImage);
    QTemporaryDir dir;
    QFile file(dir.filePath("file"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    // With no moment given, the default for the third parameter is used; every case must come back
    // false with a non-empty error.
    const SavedPicture saved = saveBoardPicture(nullImage ? QImage() : image, dir.filePath(folder));
    QVERIFY(!saved);
    QVERIFY(!saved.error.isEmpty());
}

void TestBoardPicture::pictureFolderFromConf_data()
{
    QTest::addColumn<QByteArray>("conf");
    QTest::addColumn<QString>("expected"); // empty: the data folder
    QTest::newRow("no file") << QByteArray() << QString();
    // CRLF line endings and a non-ASCII path must both come back intact.
    QTest::newRow("set") << QByteArray("[quelvo]\r\nimagepath=/srv/图片\r\n")
                         << QStringLiteral("/srv/图片");
    QTest::newRow("empty value") << QByteArray("[quelvo]\nimagepath=\n") << QString();
    // A 5000-character value is refused and the data folder is used instead.
    QTest::newRow("absurdly long") << "[quelvo]\nimagepath=/" + QByteArray(5000, 'x') + "\n"
                                   << QString();
}

void TestBoardPicture::pictureFolderFromConf()
{
    QFETCH(QByteArray, conf);
    QFETCH(QString, expected);
    QTemporaryDir home;
    // HOME and XDG_CONFIG_HOME point into the temporary home, and XDG_DOCUMENTS_DIR is removed, so
    // the Documents folder and the data folder under it resolve inside the temporary home.
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv("XDG_DOCUMENTS_DIR");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
    const QString data = home.filePath("Documents/DivazuDarozuizer");
    QVERIFY(QDir().mkpath(data));
    if (!conf.isEmpty()) {
        QFile file(data + "/conf.ini");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(conf);
    }
    // An empty expected value means the data folder itself is the answer.
    QCOMPARE(boardPictureFolder(), expected.isEmpty() ? data : expected);
}

QTEST_GUILESS_MAIN(TestBoardPicture)
#include "tst_boardpicture.moc"
