/*
 * Turns a list of CameraFacts into translated, multi-line text: one block for each present camera,
 * made of a name line, a link line, a state line and a formats line, each built by its own helper.
 * The source texts are Chinese and go through tr under the CameraFactsText context, so
 * translations are looked up by that name.
 */
#include "settings/camerafactstext.h"

#include <QCoreApplication>

// The texts of this file are translated under this name.
struct CameraFactsText
{
    Q_DECLARE_TR_FUNCTIONS(CameraFactsText)
};

namespace {

QString usbGeneration(double speedMbps)
{
    // Thresholds are in Mbit/s: 5000 and up gives USB 3, 480 gives USB 2 and 12 gives USB 1.
    if (speedMbps >= 5000)
        return QStringLiteral("USB 3");
    if (speedMbps >= 480)
        return QStringLiteral("USB 2");
    return QStringLiteral("USB 1");
}

QString sizeText(const QSize& size)
{
    return QStringLiteral("%1×%2").arg(size.width()).arg(size.height());
}

QString linkText(const CameraFacts& c)
{
    const QString port = c.port.isEmpty() ? CameraFactsText::tr("USB 接口未知")
                                          : CameraFactsText::tr("USB 接口 %1").arg(c.port);
    // A speed of zero or less is taken as unknown.
    if (c.usbSpeedMbps <= 0)
        return port + CameraFactsText::tr("，速度未知");
    // The port text, the generation and the raw speed, in that order.
    return CameraFactsText::tr("%1，%2（%3 Mbit/s）")
        .arg(port, usbGeneration(c.usbSpeedMbps))
        .arg(c.usbSpeedMbps);
}

QString stateText(const CameraFacts& c)
{
    // Each fault returns its own text; only None falls through to the streaming check.
    switch (c.fault.fault) {
    case CameraFault::Denied:
        return CameraFactsText::tr("无法打开：没有权限（当前用户不在 video 组）");
    case CameraFault::Busy:
        return c.fault.holder.isEmpty()
                   ? CameraFactsText::tr("无法打开：被其他程序占用")
                   : CameraFactsText::tr("无法打开：被 %1 占用").arg(c.fault.holder);
    case CameraFault::Bandwidth:
        if (c.fault.reducedTo.isEmpty())
            return CameraFactsText::tr("USB 带宽不足，无法送出画面");
        // Frame rates are shown with one decimal, e.g. 29.97 as 30.0.
        return CameraFactsText::tr("USB 带宽不足，只能以 %1 工作，当前 %2 帧/秒")
            .arg(sizeText(c.fault.reducedTo))
            .arg(c.fps, 0, 'f', 1);
    case CameraFault::NoFrame:
        return CameraFactsText::tr("已打开，但没有送来画面");
    case CameraFault::None:
        break;
    }
    if (c.streaming)
        return CameraFactsText::tr("可以打开，当前 %1 帧/秒").arg(c.fps, 0, 'f', 1);
    return CameraFactsText::tr("可以打开（未在使用）");
}

QString formatsText(const QList<CameraFormatInfo>& formats)
{
    if (formats.isEmpty())
        return CameraFactsText::tr("格式：未知");
    // Formats in the order they first appear, each with its sizes.
    QStringList order;
    // Parallel lists share an index for each format. MJPG 1280×720, YUYV 640×480 and MJPG 640×480
    // give MJPG with two sizes, then YUYV with one; the compressed flag comes from each format's
    // first entry.
    QList<QStringList> sizes;
    QList<bool> compressed;
    for (const CameraFormatInfo& f : formats) {
        int i = int(order.indexOf(f.format));
        if (i < 0) {
            order.append(f.format);
            sizes.append(QStringList());
            compressed.append(f.compressed);
            i = int(order.size()) - 1;
        }
        sizes[i].append(sizeText(f.size));
    }
    QStringList parts;
    for (int i = 0; i < order.size(); ++i)
        parts.append(
            CameraFactsText::tr("%1（%2）%3")
                .arg(order.at(i),
                     compressed.at(i) ? CameraFactsText::tr("压缩") : CameraFactsText::tr("未压缩"),
                     sizes.at(i).join(CameraFactsText::tr("、"))));
    return CameraFactsText::tr("格式：") + parts.join(CameraFactsText::tr("；"));
}

} // namespace

QString cameraFactsText(const QList<CameraFacts>& cameras)
{
    QStringList blocks;
    int number = 0;
    for (const CameraFacts& c : cameras) {
        // Absent cameras still advance the count, so the third entry stays camera 3 even when the
        // second is absent.
        ++number;
        if (!c.present)
            continue;
        blocks.append(CameraFactsText::tr("摄像头%1：%2").arg(number).arg(c.name) +
                      QLatin1Char('\n') + linkText(c) + QLatin1Char('\n') + stateText(c) +
                      QLatin1Char('\n') + formatsText(c.formats));
    }
    // When no camera is present, a single not-found sentence replaces the list.
    if (blocks.isEmpty())
        return CameraFactsText::tr("未检测到摄像头。");
    return CameraFactsText::tr("检测到的摄像头：") + QLatin1Char('\n') +
           blocks.join(QStringLiteral("\n\n"));
}
