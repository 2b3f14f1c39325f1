// A camera's USB port and link speed, read from a made-up sysfs tree laid
// out as the kernel lays it out: the video node's "device" links to the USB
// interface, whose folder sits in the USB device's.
#include "cameralib/devices/usbsysfs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestUsbSysfs : public QObject
{
    Q_OBJECT

private slots:
    void linkOfVideoNode_data();
    void linkOfVideoNode();
};

namespace {

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

} // namespace

void TestUsbSysfs::linkOfVideoNode_data()
{
    QTest::addColumn<QByteArray>("speed");
    QTest::addColumn<QByteArray>("devpath");
    QTest::addColumn<double>("mbps");
    QTest::addColumn<QString>("port");

    QTest::newRow("USB 2 port behind a hub")
        << QByteArray("480\n") << QByteArray("1.4\n") << 480.0 << QStringLiteral("1.4");
    QTest::newRow("USB 3 port") << QByteArray("5000\n") << QByteArray("2\n") << 5000.0
                                << QStringLiteral("2");
    QTest::newRow("full speed") << QByteArray("12\n") << QByteArray("3\n") << 12.0
                                << QStringLiteral("3");
    QTest::newRow("files missing") << QByteArray() << QByteArray() << 0.0 << QString();
}

void TestUsbSysfs::linkOfVideoNode()
{
    QFETCH(QByteArray, speed);
    QFETCH(QByteArray, devpath);
    QFETCH(double, mbps);
    QFETCH(QString, port);

    QTemporaryDir sys;
    QVERIFY(sys.isValid());
    const QString device = sys.filePath("devices/pci0000:00/0000:00:14.0/usb1/1-1.4");
    const QString interface = device + "/1-1.4:1.0";
    QVERIFY(QDir().mkpath(interface + "/video4linux/video2"));
    if (!speed.isEmpty()) {
        QVERIFY(writeFile(device + "/speed", speed));
        QVERIFY(writeFile(device + "/devpath", devpath));
    }
    QVERIFY(QDir().mkpath(sys.filePath("class/video4linux/video2")));
    QVERIFY(QFile::link(interface, sys.filePath("class/video4linux/video2/device")));

    const UsbLinkFacts facts = usbLinkOfVideoNode(sys.path(), "video2");
    QCOMPARE(facts.speedMbps, mbps);
    QCOMPARE(facts.port, port);
    // A node that is not there, or on no device, tells nothing.
    QCOMPARE(usbLinkOfVideoNode(sys.path(), "video9").speedMbps, 0.0);
    QVERIFY(usbLinkOfVideoNode(sys.filePath("missing"), "video2").port.isEmpty());
}

QTEST_GUILESS_MAIN(TestUsbSysfs)
#include "tst_usbsysfs.moc"
