// The fault guide's account of the cameras it found.
#include "settings/camerafactstext.h"

#include <QTest>

// CameraFacts is a column type and a QFETCH target, so QTest needs it registered as a meta-type.
Q_DECLARE_METATYPE(CameraFacts)

class TestCameraFactsText : public QObject
{
    Q_OBJECT

private slots:
    void oneCamera_data();
    void oneCamera();
    void noCamera();
};

void TestCameraFactsText::oneCamera_data()
{
    QTest::addColumn<CameraFacts>("facts");
    QTest::addColumn<QStringList>("lines");

    CameraFacts streaming;
    streaming.present = true;
    streaming.name = "Acme Doc Camera";
    streaming.port = "1.4";
    streaming.usbSpeedMbps = 480;
    // Formats are grouped by name in the expected line: sizes of one format are joined with 、 and
    // the groups with ；, and the bool chooses between the compressed and uncompressed label.
    streaming.formats = {{QSize(3264, 2448), "MJPG", true},
                         {QSize(1920, 1080), "MJPG", true},
                         {QSize(320, 240), "YUYV", false}};
    streaming.streaming = true;
    // 29.96 frames per second is shown with one decimal, as 30.0.
    streaming.fps = 29.96;
    QTest::newRow("streaming on USB 2")
        << streaming
        << QStringList{"检测到的摄像头：", "摄像头1：Acme Doc Camera",
                       "USB 接口 1.4，USB 2（480 Mbit/s）", "可以打开，当前 30.0 帧/秒",
                       "格式：MJPG（压缩）3264×2448、1920×1080；YUYV（未压缩）320×240"};

    CameraFacts busy;
    busy.present = true;
    busy.name = "Cam";
    // 5000 Mbit/s is reported as USB 3 and 480 as USB 2; with no port set, the port reads as
    // unknown.
    busy.usbSpeedMbps = 5000;
    busy.formats = {{QSize(640, 480), "YUYV", false}};
    // The busy fault's holder text fills the 被 … 占用 line; the device path does not appear in it.
    busy.fault = {CameraFault::Busy, "obs (pid 200)", {}, "/dev/video0"};
    QTest::newRow("busy on USB 3")
        << busy
        << QStringList{"检测到的摄像头：", "摄像头1：Cam", "USB 接口未知，USB 3（5000 Mbit/s）",
                       "无法打开：被 obs (pid 200) 占用", "格式：YUYV（未压缩）640×480"};

    CameraFacts denied;
    denied.present = true;
    denied.name = "usb-Cam-video-index0";
    denied.port = "2";
    // Only the fault kind is set, so the speed and the formats both read as unknown.
    denied.fault.fault = CameraFault::Denied;
    QTest::newRow("no permission")
        << denied
        << QStringList{"检测到的摄像头：", "摄像头1：usb-Cam-video-index0", "USB 接口 2，速度未知",
                       "无法打开：没有权限（当前用户不在 video 组）", "格式：未知"};

    // A copy of the streaming camera with a bandwidth fault: the fault's size appears in the line
    // that replaces the one saying the camera can be opened.
    CameraFacts reduced = streaming;
    reduced.fault = {CameraFault::Bandwidth, {}, QSize(1920, 1080), "/dev/video0"};
    reduced.fps = 15;
    QTest::newRow("below its best")
        << reduced
        << QStringList{"检测到的摄像头：", "摄像头1：Acme Doc Camera",
                       "USB 接口 1.4，USB 2（480 Mbit/s）",
                       "USB 带宽不足，只能以 1920×1080 工作，当前 15.0 帧/秒",
                       "格式：MJPG（压缩）3264×2448、1920×1080；YUYV（未压缩）320×240"};
}

void TestCameraFactsText::oneCamera()
{
    QFETCH(CameraFacts, facts);
    QFETCH(QStringList, lines);
    // An unplugged camera's index before it is left out.
    QCOMPARE(cameraFactsText({CameraFacts(), facts}).split('\n'),
             QStringList(lines).replaceInStrings("摄像头1：", "摄像头2："));
}

void TestCameraFactsText::noCamera()
{
    // An empty list and a list holding only a default, absent camera give the same single
    // sentence.
    QCOMPARE(cameraFactsText({}), QStringLiteral("未检测到摄像头。"));
    QCOMPARE(cameraFactsText({CameraFacts()}), QStringLiteral("未检测到摄像头。"));
}

QTEST_GUILESS_MAIN(TestCameraFactsText)
#include "tst_camerafactstext.moc"
