// The DIVAZU_VIRTUAL_CAMERAS grammar: roles, options, and malformed entries
// that are reported and skipped while the good ones stay.

#include "cameralib/devices/virtual/virtualcameraconfig.h"
#include "cameralib/virtualcameraids.h"

#include <QTemporaryDir>
#include <QTest>

// Each slot runs VirtualCameraConfig::parse or its per-role identifier helpers on fixed text and
// checks the returned specs and messages. initTestCase must run first, because entries naming a
// source need the file it writes.
class TestVirtualCameraConfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void entries_data();
    void entries();
    void options();
    void identifiersPerRole();

private:
    // The directory and the picture file in it live as long as the test object.
    QTemporaryDir m_dir;
    QString m_picture;
};

void TestVirtualCameraConfig::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // entries() swaps this path in for PICTURE, and options() expects parse to keep its absolute
    // form as the source.
    m_picture = m_dir.filePath(QStringLiteral("desk.png"));
    QFile f(m_picture);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The text is not an image, yet the "all options" row expects no message, so parse accepts any
    // readable file as a source.
    f.write("not really a picture; the parser only needs a readable file");
}

void TestVirtualCameraConfig::entries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("roles");
    // errors counts the messages parse reports, which is one per dropped entry.
    QTest::addColumn<int>("errors");

    const QStringList main{QStringLiteral("main")};
    QTest::newRow("one") << "main" << main << 0;
    // Specs come back in the order of the text, not in role order.
    QTest::newRow("three in order") << "other,main,sub" << QStringList{"other", "main", "sub"} << 0;
    QTest::newRow("spaces") << " main , sub " << QStringList{"main", "sub"} << 0;
    QTest::newRow("empty variable") << "" << QStringList() << 0;
    // Empty entries, between commas or after the last one, are skipped without a message.
    QTest::newRow("empty entries") << "main,,sub," << QStringList{"main", "sub"} << 0;
    QTest::newRow("all options") << "main:res=640x480:fps=15:source=PICTURE" << main << 0;
    // A bad entry costs only itself: main after it still parses, with one message.
    QTest::newRow("unknown role") << "camera,main" << main << 1;
    QTest::newRow("role case") << "Main" << QStringList() << 1;
    // Any bad option drops its whole entry, so only sub is left.
    QTest::newRow("unknown option") << "main:colour=red,sub" << QStringList{"sub"} << 1;
    QTest::newRow("option without value") << "main:fps" << QStringList() << 1;
    QTest::newRow("empty value") << "main:fps=" << QStringList() << 1;
    // A repeated option is an error; the last value does not win.
    QTest::newRow("option twice") << "main:fps=30:fps=15" << QStringList() << 1;
    QTest::newRow("resolution not WxH") << "main:res=1920*1080" << QStringList() << 1;
    QTest::newRow("resolution too small") << "main:res=8x8" << QStringList() << 1;
    QTest::newRow("resolution too large") << "main:res=16000x9000" << QStringList() << 1;
    // One bad size in a |-separated list drops the entry, not just that size.
    QTest::newRow("one bad resolution of two") << "main:res=640x480|x" << QStringList() << 1;
    QTest::newRow("fps zero") << "main:fps=0" << QStringList() << 1;
    QTest::newRow("fps not a number") << "main:fps=fast" << QStringList() << 1;
    QTest::newRow("fps too high") << "main:fps=1000" << QStringList() << 1;
    // "max" is accepted only in lower case, as the "fps max, other case" row shows; options()
    // reads it back as Unpaced.
    QTest::newRow("fps max") << "main:fps=max" << main << 0;
    QTest::newRow("format mjpeg") << "main:format=mjpeg" << main << 0;
    QTest::newRow("format yuyv") << "main:format=yuyv" << main << 0;
    QTest::newRow("unknown format") << "main:format=h264" << QStringList() << 1;
    QTest::newRow("format case") << "main:format=MJPEG" << QStringList() << 1;
    QTest::newRow("fps max, other case") << "main:fps=MAX" << QStringList() << 1;
    QTest::newRow("missing source") << "main:source=/nonexistent/desk.png" << QStringList() << 1;
    // busy takes a number of seconds after a slash; denied and noframe parse without one.
    QTest::newRow("faults") << "main:fault=busy/5,sub:fault=denied,other:fault=noframe"
                            << QStringList{"main", "sub", "other"} << 0;
    QTest::newRow("unknown fault") << "main:fault=broken" << QStringList() << 1;
    QTest::newRow("fault for no time") << "main:fault=busy/0" << QStringList() << 1;
    QTest::newRow("fault seconds not a number") << "main:fault=busy/x" << QStringList() << 1;
    // Two bad entries give two messages, and the good entry between them stays.
    QTest::newRow("two bad, one good")
        << "sub:fps=-1,other,main:res=0x0" << QStringList{"other"} << 2;
}

void TestVirtualCameraConfig::entries()
{
    QFETCH(QString, text);
    QFETCH(QStringList, roles);
    QFETCH(int, errors);
    // A source that does not exist drops its entry, so the real file must be named.
    text.replace(QLatin1String("PICTURE"), m_picture);
    QStringList messages;
    const QList<VirtualCameraSpec> specs = VirtualCameraConfig::parse(text, &messages);
    QStringList got;
    for (const VirtualCameraSpec& s : specs)
        got << VirtualCameraConfig::roleName(s.role);
    QCOMPARE(got, roles);
    QCOMPARE(messages.size(), errors);
    for (const QString& m : messages)
        QVERIFY2(m.startsWith(QLatin1String("DIVAZU_VIRTUAL_CAMERAS: entry ")), qPrintable(m));
}

void TestVirtualCameraConfig::options()
{
    QStringList errors;
    const QList<VirtualCameraSpec> specs = VirtualCameraConfig::parse(
        QStringLiteral("main,sub:res=640x480|1920x1080|640x480|1280x720:fps=12:source=") +
            m_picture + QStringLiteral(",other:fps=max:format=mjpeg"),
        &errors);
    QVERIFY(errors.isEmpty());
    QCOMPARE(specs.size(), 3);
    // fps=max is kept as VirtualCameraSpec::Unpaced rather than as a number.
    QCOMPARE(specs[2].fps, VirtualCameraSpec::Unpaced);
    // With no options, main gets 30 fps, pixel frames, the default resolutions and no source.
    QCOMPARE(specs[0].fps, 30);
    QCOMPARE(specs[0].format, VirtualCameraFormat::Pixels);
    QCOMPARE(specs[2].format, VirtualCameraFormat::Mjpeg);
    QCOMPARE(specs[0].resolutions, VirtualCameraConfig::defaultResolutions());
    QVERIFY(specs[0].source.isEmpty());
    // Largest first, duplicates dropped.
    QCOMPARE(specs[1].resolutions,
             (QList<QSize>{QSize(1920, 1080), QSize(1280, 720), QSize(640, 480)}));
    QCOMPARE(specs[1].fps, 12);
    QCOMPARE(specs[1].source, QFileInfo(m_picture).absoluteFilePath());
    QCOMPARE(int(specs[0].fault), int(CameraFault::None));

    const QList<VirtualCameraSpec> faulty = VirtualCameraConfig::parse(
        QStringLiteral("main:fault=bandwidth,sub:fault=busy/7:fps=10"), &errors);
    QVERIFY(errors.isEmpty());
    QCOMPARE(faulty.size(), 2);
    QCOMPARE(int(faulty[0].fault), int(CameraFault::Bandwidth));
    // A fault given without /seconds leaves faultSeconds at 0.
    QCOMPARE(faulty[0].faultSeconds, 0);
    QCOMPARE(int(faulty[1].fault), int(CameraFault::Busy));
    QCOMPARE(faulty[1].faultSeconds, 7);
    // Options after a fault's seconds still apply: fps is 10.
    QCOMPARE(faulty[1].fps, 10);
}

void TestVirtualCameraConfig::identifiersPerRole()
{
    const VirtualCameraRole roles[] = {VirtualCameraRole::Main, VirtualCameraRole::Sub,
                                       VirtualCameraRole::Other};
    QSet<QString> pairs;
    for (VirtualCameraRole role : roles) {
        const QString vid = VirtualCameraConfig::vendorId(role);
        const QString pid = VirtualCameraConfig::productId(role);
        // Every role's identifiers are four upper-case characters.
        QCOMPARE(vid.size(), 4);
        QCOMPARE(pid.size(), 4);
        QCOMPARE(vid, vid.toUpper());
        QCOMPARE(pid, pid.toUpper());
        pairs.insert(pid + QLatin1Char('&') + vid);
    }
    // The three pid&vid pairs differ, so each role has its own identifier pair.
    QCOMPARE(pairs.size(), 3);
    QCOMPARE(VirtualCameraConfig::productId(VirtualCameraRole::Main),
             QLatin1String(VirtualMainPid));
}

// No window is needed, since only text is parsed.
QTEST_GUILESS_MAIN(TestVirtualCameraConfig)
#include "tst_virtualcameraconfig.moc"
