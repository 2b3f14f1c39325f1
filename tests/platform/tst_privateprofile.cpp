/*
 * Exercises PrivateProfile's INI-style reading and writing against a real file in a fresh
 * temporary folder. Table rows feed raw bytes through writeFile, then compare what lookup and
 * readString return, or what writeString leaves on disk as read back by fileContent. lookup gives
 * the whole value with a found flag, while readString cuts the value to a buffer size and falls
 * back to a default. Separate cases cover permission keeping, leftover temporaries, and paths that
 * are missing, are folders, or hold a 10 MB line.
 */
#include "platform/privateprofile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestPrivateProfile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void read_data();
    void read();
    void readBufferCut_data();
    void readBufferCut();
    void write_data();
    void write();
    void writeKeepsPermissionsAndReplacesWhole();
    void unreadableSources_data();
    void unreadableSources();

private:
    QString writeFile(const QByteArray& content);
    QByteArray fileContent() const;

    // Held by pointer so init can replace it. QtTest calls init before every test function and
    // every data row, so each row starts in an empty folder and the old one is deleted with its
    // files.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void TestPrivateProfile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Only the path is set; no file exists until a test writes one, which the missing-file and
    // creates-the-file rows rely on.
    m_path = m_dir->filePath(QStringLiteral("conf.ini"));
}

// Overwrites m_path with exactly these bytes. The returned path is empty if opening fails, but
// callers ignore it and let the later comparisons fail.
QString TestPrivateProfile::writeFile(const QByteArray& content)
{
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(content);
    return m_path;
}

// The "<missing>" marker makes a comparison fail visibly when no file was left, instead of looking
// like an empty file.
QByteArray TestPrivateProfile::fileContent() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

void TestPrivateProfile::read_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QByteArray>("value");

    // CR LF line ends are read the same as the LF used in most rows.
    const QByteArray basic = "[quelvo]\r\nimagepath=/home/t/pics\r\n";
    QTest::newRow("plain") << basic << QByteArray("quelvo") << QByteArray("imagepath") << true
                           << QByteArray("/home/t/pics");
    QTest::newRow("names ignore case") << basic << QByteArray("QUELVO") << QByteArray("ImagePath")
                                       << true << QByteArray("/home/t/pics");
    QTest::newRow("blanks around name and value")
        << QByteArray("  [ quelvo ]  \n  imagepath \t=   /a b  \t\n") << QByteArray("quelvo")
        << QByteArray("imagepath") << true << QByteArray("/a b");
    // Only one pair of quotes comes off, so ""quoted"" loses its outer pair and keeps the inner
    // one.
    QTest::newRow("double quotes removed once")
        << QByteArray("[s]\nk=\"\"quoted\"\"\n") << QByteArray("s") << QByteArray("k") << true
        << QByteArray("\"quoted\"");
    QTest::newRow("single quotes removed") << QByteArray("[s]\nk= 'x y' \n") << QByteArray("s")
                                           << QByteArray("k") << true << QByteArray("x y");
    // A quote with no partner is left as part of the value.
    QTest::newRow("unbalanced quote kept") << QByteArray("[s]\nk=\"abc\n") << QByteArray("s")
                                           << QByteArray("k") << true << QByteArray("\"abc");
    // Found with an empty value, so readString in read() returns empty rather than the default.
    QTest::newRow("empty value is found")
        << QByteArray("[s]\nk=\n") << QByteArray("s") << QByteArray("k") << true << QByteArray();
    QTest::newRow("key in another section")
        << QByteArray("[other]\nk=1\n[s]\nj=2\n") << QByteArray("s") << QByteArray("k") << false
        << QByteArray();
    QTest::newRow("first duplicate section wins")
        << QByteArray("[s]\nk=first\n[s]\nk=second\n") << QByteArray("s") << QByteArray("k") << true
        << QByteArray("first");
    QTest::newRow("first duplicate key wins")
        << QByteArray("[s]\nk=first\nK=second\n") << QByteArray("s") << QByteArray("k") << true
        << QByteArray("first");
    // A line starting with ';' is skipped, so the key stays not found.
    QTest::newRow("comment is not a key") << QByteArray("[s]\n;k=commented\n") << QByteArray("s")
                                          << QByteArray("k") << false << QByteArray();
    QTest::newRow("no line end at the end") << QByteArray("[s]\nk=last") << QByteArray("s")
                                            << QByteArray("k") << true << QByteArray("last");
    // Only the first '=' splits key from value; the later bytes '&', ':' and '|' stay in the
    // value.
    QTest::newRow("value with equals sign")
        << QByteArray("[Rotate]\nvalue=0102&0a0b:90|\n") << QByteArray("Rotate")
        << QByteArray("value") << true << QByteArray("0102&0a0b:90|");
    // The explicit length 20 keeps the embedded NUL bytes; without it the QByteArray would stop at
    // the first byte. The value ends at the NUL after 'v', and the 0x01 after "[s]" does not stop
    // the section from matching.
    QTest::newRow("binary bytes around")
        << QByteArray("\x00\xff\xfe\n[s]\x01\nk=v\x00tail\n\xff\xff", 20) << QByteArray("s")
        << QByteArray("k") << true << QByteArray("v");
    QTest::newRow("utf-8 value") << QByteArray("[quelvo]\nimagepath=/home/老师/图片\n")
                                 << QByteArray("quelvo") << QByteArray("imagepath") << true
                                 << QByteArray("/home/老师/图片");
}

void TestPrivateProfile::read()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(bool, found);
    QFETCH(QByteArray, value);

    writeFile(content);
    // Both lookup and readString are checked against the same file, so a row covers the raw result
    // and the default fallback together.
    const PrivateProfile::Value result = PrivateProfile::lookup(m_path, section, key);
    QCOMPARE(result.found, found);
    QCOMPARE(result.text, value);
    // 260 leaves room for every value in this table, so nothing here is cut; cutting is covered by
    // readBufferCut.
    QCOMPARE(PrivateProfile::readString(m_path, section, key, "dflt", 260),
             found ? value : QByteArray("dflt"));
}

void TestPrivateProfile::readBufferCut_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("bufferSize");
    QTest::addColumn<QByteArray>("expected");

    // A read keeps at most bufferSize - 1 bytes, as a terminated C string would: 300 bytes into
    // 260 gives 259, and a buffer of 1 gives nothing.
    const QByteArray long300(300, 'p');
    QTest::newRow("300 bytes into 260") << long300 << 260 << QByteArray(259, 'p');
    QTest::newRow("exactly fits") << QByteArray(259, 'p') << 260 << QByteArray(259, 'p');
    // 24 digits into a buffer of 20 keep the first 19.
    QTest::newRow("bkclr in 20") << QByteArray("123456789012345678901234") << 20
                                 << QByteArray("1234567890123456789");
    QTest::newRow("buffer of one") << QByteArray("abc") << 1 << QByteArray();
}

void TestPrivateProfile::readBufferCut()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, bufferSize);
    QFETCH(QByteArray, expected);

    writeFile("[quelvo]\nkey=" + stored + "\n");
    QCOMPARE(PrivateProfile::readString(m_path, "quelvo", "key", {}, bufferSize), expected);
    // lookup is bounded by no buffer and returns the stored bytes whole.
    QCOMPARE(PrivateProfile::lookup(m_path, "quelvo", "key").text, stored);
}

void TestPrivateProfile::write_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("after");

    // With no file present, the new file uses LF line ends.
    QTest::newRow("creates the file")
        << false << QByteArray() << QByteArray("quelvo") << QByteArray("bkclr") << QByteArray("0")
        << QByteArray("[quelvo]\nbkclr=0\n");
    // Section and key match without regard to case. The key line is rewritten with its own
    // spelling "ImagePath" and no blanks around '='. The comment, the other lines and the CR LF
    // ends stay as they were.
    QTest::newRow("replaces a value, keeps the rest and CR LF")
        << true
        << QByteArray("; made by hand\r\n[quelvo]\r\nImagePath = /old\r\nextra=1\r\n[Rotate]\r\n"
                      "value=x\r\n")
        << QByteArray("QUELVO") << QByteArray("imagepath") << QByteArray("/new")
        << QByteArray("; made by hand\r\n[quelvo]\r\nImagePath=/new\r\nextra=1\r\n[Rotate]\r\n"
                      "value=x\r\n");
    // The new key goes after the section's last key line, before the blank line that ends the
    // section.
    QTest::newRow("adds a key at the end of its section")
        << true << QByteArray("[quelvo]\r\npptpath=/p\r\n\r\n[Rotate]\r\nvalue=x\r\n")
        << QByteArray("quelvo") << QByteArray("bkclr") << QByteArray("2")
        << QByteArray("[quelvo]\r\npptpath=/p\r\nbkclr=2\r\n\r\n[Rotate]\r\nvalue=x\r\n");
    QTest::newRow("adds a section, with LF as in the file")
        << true << QByteArray("[Rotate]\nvalue=x\n") << QByteArray("quelvo") << QByteArray("bkclr")
        << QByteArray("1") << QByteArray("[Rotate]\nvalue=x\n[quelvo]\nbkclr=1\n");
    // A line end is added to the unterminated last line before the new key.
    QTest::newRow("last line without line end")
        << true << QByteArray("[quelvo]\npptpath=/p") << QByteArray("quelvo") << QByteArray("bkclr")
        << QByteArray("7") << QByteArray("[quelvo]\npptpath=/p\nbkclr=7\n");
    // Only the first [s] is searched and extended, even though the second already holds k.
    QTest::newRow("first of duplicate sections is written")
        << true << QByteArray("[s]\na=1\n[s]\nk=old\n") << QByteArray("s") << QByteArray("k")
        << QByteArray("new") << QByteArray("[s]\na=1\nk=new\n[s]\nk=old\n");
    QTest::newRow("binary bytes elsewhere survive")
        << true << QByteArray("\xff\x00junk\n[s]\nk=1\n", 15) << QByteArray("s") << QByteArray("k")
        << QByteArray("2") << QByteArray("\xff\x00junk\n[s]\nk=2\n", 15);
}

void TestPrivateProfile::write()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, after);

    if (exists)
        writeFile(before);
    // The lookup after the write checks that writeString's value is found again.
    QVERIFY(PrivateProfile::writeString(m_path, section, key, value));
    QCOMPARE(fileContent(), after);
    QCOMPARE(PrivateProfile::lookup(m_path, section, key).text, value);
}

void TestPrivateProfile::writeKeepsPermissionsAndReplacesWhole()
{
    writeFile("[quelvo]\nbkclr=0\n");
    // Mode 0600 here. The check below covers user, group and other bits, so a replacement file
    // with the usual 0644 mode would show group and other read bits and fail.
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(PrivateProfile::writeString(m_path, "quelvo", "bkclr", "1"));
    QCOMPARE(QFileInfo(m_path).permissions() &
                 (QFile::ReadUser | QFile::WriteUser | QFile::ExeUser | QFile::ReadGroup |
                  QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::ReadUser | QFile::WriteUser);
    // The rewrite goes through a temporary file: nothing of it stays behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("conf.ini")});
}

void TestPrivateProfile::unreadableSources_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing file") << QStringLiteral("missing");
    QTest::newRow("folder in its place") << QStringLiteral("folder");
    QTest::newRow("missing folder") << QStringLiteral("nofolder");
    QTest::newRow("10 MB line without line end") << QStringLiteral("hugeline");
}

void TestPrivateProfile::unreadableSources()
{
    QFETCH(QString, kind);
    // The path stays m_path except for the nofolder row, which points under folders that do not
    // exist.
    QString path = m_path;
    if (kind == QLatin1String("folder")) {
        // mkpath puts a folder where the file should be.
        QVERIFY(QDir().mkpath(m_path));
    } else if (kind == QLatin1String("nofolder")) {
        path = m_dir->filePath(QStringLiteral("no/such/conf.ini"));
    } else if (kind == QLatin1String("hugeline")) {
        // 10 MiB of value with no final line end after the key.
        writeFile("[quelvo]\nimagepath=" + QByteArray(10 * 1024 * 1024, 'x'));
    }

    const QByteArray value = PrivateProfile::readString(path, "quelvo", "imagepath", "dflt", 260);
    if (kind == QLatin1String("hugeline")) {
        // Cut to 259 bytes like any other read with a buffer of 260.
        QCOMPARE(value, QByteArray(259, 'x'));
        QCOMPARE(PrivateProfile::lookup(path, "quelvo", "imagepath").text.size(),
                 qsizetype(10 * 1024 * 1024));
        return;
    }
    // The three other kinds all fall back to the default and report not found.
    QCOMPARE(value, QByteArray("dflt"));
    QVERIFY(!PrivateProfile::lookup(path, "quelvo", "imagepath").found);
    if (kind == QLatin1String("folder") || kind == QLatin1String("nofolder")) {
        // Writing fails for both. The folder stays a folder, and the missing folder is not made,
        // so isDir is false there.
        QVERIFY(!PrivateProfile::writeString(path, "quelvo", "imagepath", "/x"));
        QCOMPARE(QFileInfo(path).isDir(), kind == QLatin1String("folder"));
    }
}

QTEST_GUILESS_MAIN(TestPrivateProfile)
#include "tst_privateprofile.moc"
