// The device-settings dialog on a virtual camera: every control listed with
// Chinese labels, changes applied at once, automatic modes beside their
// value, restoring the defaults, and a camera pulled out while it is open.

#include "cameralib/devices/virtual/virtualcamera.h"
#include "cameralib/preview/camerapropertiesdialog.h"
#include "cameralib/session/camerasession.h"
#include "cameralib/virtualcameracontrol.h"

#include "cameratestsupport.h"
#include "tests/common/modalanswerer.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <linux/videodev2.h>

namespace {

// Builds object names such as "slider_0000001a": the kind, then the control id as eight
// zero-padded hex digits.
QString nameOf(const char* kind, quint32 id)
{
    return QStringLiteral("%1_%2").arg(QLatin1String(kind)).arg(id, 8, 16, QLatin1Char('0'));
}

} // namespace

class TestCameraPropertiesDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listsEveryControl();
    void appliesLiveAndRestoresDefaults();
    void showVideoPropIsModal();
    void cameraPulledOutWhileOpen();
};

void TestCameraPropertiesDialog::init()
{
    qputenv("DIVAZU_VIRTUAL_CAMERAS", "main:res=320x240");
    QVERIFY(fnInit());
}

void TestCameraPropertiesDialog::cleanup()
{
    // cameraPulledOutWhileOpen leaves camera 0 unplugged; replugging here keeps the next init's
    // single camera.
    simulateReplug(0);
    fnUninit();
}

void TestCameraPropertiesDialog::listsEveryControl()
{
    // The dialog works on the session without the camera being opened.
    CameraPropertiesDialog dialog(cameraSession(0));
    QStringList labels;
    for (const QLabel* l : dialog.findChildren<QLabel*>())
        labels << l->text();
    // QVERIFY2 names the label that is missing.
    for (const char* expected : {"亮度", "对比度", "饱和度", "伽马", "白平衡", "焦点", "缩放"})
        QVERIFY2(labels.contains(QString::fromUtf8(expected)), expected);
    // Automatic switches sit beside their value, not on rows of their own.
    QVERIFY(!labels.contains(QStringLiteral("自动对焦")));
    auto* focusAuto = dialog.findChild<QCheckBox*>(nameOf("auto", V4L2_CID_FOCUS_ABSOLUTE));
    QVERIFY(focusAuto);
    QCOMPARE(focusAuto->text(), QStringLiteral("自动"));
    QVERIFY(focusAuto->isChecked());
    // While automatic focus is on, the focus slider is disabled.
    QVERIFY(!dialog.findChild<QSlider*>(nameOf("slider", V4L2_CID_FOCUS_ABSOLUTE))->isEnabled());
    QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("pushButtonDefaults")));
}

void TestCameraPropertiesDialog::appliesLiveAndRestoresDefaults()
{
    CameraPropertiesDialog dialog(cameraSession(0));
    // A slider change reaches the camera at once, with no apply step, as the read-back through
    // fnGetVideoProcAmp shows.
    dialog.findChild<QSlider*>(nameOf("slider", V4L2_CID_SATURATION))->setValue(0);
    QCOMPARE(fnGetVideoProcAmp(0, VideoProcAmpSaturation, CameraSelectCurrent), 0);

    auto* focusAuto = dialog.findChild<QCheckBox*>(nameOf("auto", V4L2_CID_FOCUS_ABSOLUTE));
    auto* focus = dialog.findChild<QSlider*>(nameOf("slider", V4L2_CID_FOCUS_ABSOLUTE));
    // Clicking clears automatic focus, which enables the focus slider.
    focusAuto->click();
    QVERIFY(focus->isEnabled());
    focus->setValue(100);
    long current = 0;
    bool automatic = true;
    // Null pointers skip the minimum and maximum outputs.
    QVERIFY(fnGetCameraProp(0, nullptr, nullptr, &current, &automatic, CameraControlFocus));
    QCOMPARE(current, 100L);
    QVERIFY(!automatic);
    dialog.findChild<QSlider*>(nameOf("slider", V4L2_CID_ZOOM_ABSOLUTE))->setValue(7);
    QCOMPARE(fnGetCameraControl(0, CameraControlZoom, CameraSelectCurrent), 7);

    dialog.findChild<QPushButton*>(QStringLiteral("pushButtonDefaults"))->click();
    QCOMPARE(fnGetVideoProcAmp(0, VideoProcAmpSaturation, CameraSelectCurrent),
             fnGetVideoProcAmp(0, VideoProcAmpSaturation, CameraSelectDefault));
    // After restoring the defaults, zoom is expected to read 1.
    QCOMPARE(fnGetCameraControl(0, CameraControlZoom, CameraSelectCurrent), 1);
    QVERIFY(fnGetCameraProp(0, nullptr, nullptr, nullptr, &automatic, CameraControlFocus));
    QVERIFY(automatic);
    // The dialog shows what the camera now has.
    QVERIFY(focusAuto->isChecked());
    // The slider is expected to show 64 again, the saturation value after the defaults are
    // restored.
    QCOMPARE(dialog.findChild<QSlider*>(nameOf("slider", V4L2_CID_SATURATION))->value(), 64);
}

void TestCameraPropertiesDialog::showVideoPropIsModal()
{
    ModalAnswerer answerer;
    // The answerer is armed before the call, so fnShowVideoProp can return once it has recorded
    // the modal dialog's class name.
    answerer.arm();
    fnShowVideoProp(0);
    QCOMPARE(answerer.className, QStringLiteral("CameraPropertiesDialog"));
}

void TestCameraPropertiesDialog::cameraPulledOutWhileOpen()
{
    CameraPropertiesDialog dialog(cameraSession(0));
    QVERIFY(simulateUnplug(0));
    auto* saturation = dialog.findChild<QSlider*>(nameOf("slider", V4L2_CID_SATURATION));
    // After the unplug, a slider change must not fail.
    saturation->setValue(3);
    // The slider ends up disabled.
    QVERIFY(!saturation->isEnabled());
    auto* status = dialog.findChild<QLabel*>(QStringLiteral("labelStatus"));
    QCOMPARE(status->text(), QStringLiteral("摄像头已断开"));
    // Restoring defaults on a missing camera must not fail either.
    dialog.findChild<QPushButton*>(QStringLiteral("pushButtonDefaults"))->click();
}

QTEST_MAIN(TestCameraPropertiesDialog)
#include "tst_camerapropertiesdialog.moc"
