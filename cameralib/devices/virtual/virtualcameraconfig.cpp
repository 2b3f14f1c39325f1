/*
 * Turns the DIVAZU_VIRTUAL_CAMERAS text into camera specs, and gives each role its ids and its
 * word. parse splits the text on commas and hands each entry to parseEntry. parseEntry splits the
 * entry on colons, reads the role from the first field and sends each later key=value field to the
 * code for that key. Each option either yields its value or writes a reason into why, and any
 * failure drops the whole entry while later entries are still read.
 */
#include "cameralib/devices/virtual/virtualcameraconfig.h"

#include "cameralib/virtualcameraids.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace {

// Exact, case-sensitive match on the trimmed word: "Main" or "MAIN" gives nullopt.
std::optional<VirtualCameraRole> roleFromName(const QString& name)
{
    if (name == QLatin1String("main"))
        return VirtualCameraRole::Main;
    if (name == QLatin1String("sub"))
        return VirtualCameraRole::Sub;
    if (name == QLatin1String("other"))
        return VirtualCameraRole::Other;
    return std::nullopt;
}

// "1920x1080|1280x720" -> sizes largest first; an empty list on any fault.
QList<QSize> parseResolutions(const QString& text, QString* why)
{
    // Each side takes one to five digits, joined by x or X. Spaces around a part are trimmed
    // before matching, so " 1280x720 " passes but "1280 x 720" fails.
    static const QRegularExpression sizeRe(QStringLiteral("^(\\d{1,5})[xX](\\d{1,5})$"));
    QList<QSize> sizes;
    for (const QString& part : text.split(QLatin1Char('|'))) {
        const QRegularExpressionMatch m = sizeRe.match(part.trimmed());
        // One bad part empties the whole result, which parseEntry treats as a failed entry.
        if (!m.hasMatch()) {
            *why = QStringLiteral("resolution \"%1\" is not WxH").arg(part);
            return {};
        }
        const QSize s(m.captured(1).toInt(), m.captured(2).toInt());
        // Width must lie in MinSide..MaxWidth and height in MinSide..MaxHeight: 16x16 passes,
        // while 8x600 or 7681x100 fails.
        if (s.width() < VirtualCameraConfig::MinSide || s.height() < VirtualCameraConfig::MinSide ||
            s.width() > VirtualCameraConfig::MaxWidth ||
            s.height() > VirtualCameraConfig::MaxHeight) {
            *why = QStringLiteral("resolution \"%1\" is outside %2x%2 .. %3x%4")
                       .arg(part)
                       .arg(VirtualCameraConfig::MinSide)
                       .arg(VirtualCameraConfig::MaxWidth)
                       .arg(VirtualCameraConfig::MaxHeight);
            return {};
        }
        // A repeated size is kept once, at its first place.
        if (!sizes.contains(s))
            sizes.append(s);
    }
    // Largest area comes first, and equal areas put the wider size first.
    // "640x480|1080x1920|1920x1080" becomes 1920x1080, 1080x1920, 640x480. The products are taken
    // in 64 bits.
    std::stable_sort(sizes.begin(), sizes.end(), [](const QSize& a, const QSize& b) {
        const qint64 areaA = qint64(a.width()) * a.height();
        const qint64 areaB = qint64(b.width()) * b.height();
        return areaA != areaB ? areaA > areaB : a.width() > b.width();
    });
    return sizes;
}

// "mjpeg" or "yuyv": what the camera sends.
std::optional<VirtualCameraFormat> parseFormat(const QString& value, QString* why)
{
    if (value == QLatin1String("mjpeg"))
        return VirtualCameraFormat::Mjpeg;
    if (value == QLatin1String("yuyv"))
        return VirtualCameraFormat::Yuyv;
    *why = QStringLiteral("format \"%1\" is not mjpeg or yuyv").arg(value);
    return std::nullopt;
}

// "busy" or "busy/5": the fault and how long it lasts; false on any fault.
bool parseFault(const QString& text, VirtualCameraSpec* spec, QString* why)
{
    // The optional /SECONDS part takes one to four digits, so "busy/12345" fails the pattern
    // itself.
    static const QRegularExpression faultRe(
        QStringLiteral("^(denied|busy|bandwidth|noframe)(?:/(\\d{1,4}))?$"));
    const QRegularExpressionMatch m = faultRe.match(text);
    // With no suffix, captured(2) is empty and toInt gives 0, the for-good case. A given suffix
    // must be 1..MaxFaultSeconds, so "busy/0" is rejected while "busy" passes.
    const int seconds = m.captured(2).toInt();
    if (!m.hasMatch() || (!m.captured(2).isEmpty() &&
                          (seconds < 1 || seconds > VirtualCameraConfig::MaxFaultSeconds))) {
        *why = QStringLiteral("fault \"%1\" is not denied, busy, bandwidth or noframe, "
                              "optionally followed by /SECONDS (1 to %2)")
                   .arg(text)
                   .arg(VirtualCameraConfig::MaxFaultSeconds);
        return false;
    }
    const QString kind = m.captured(1);
    // The pattern admits only four words, so anything not matched by the first three is noframe.
    spec->fault = kind == QLatin1String("denied")      ? CameraFault::Denied
                  : kind == QLatin1String("busy")      ? CameraFault::Busy
                  : kind == QLatin1String("bandwidth") ? CameraFault::Bandwidth
                                                       : CameraFault::NoFrame;
    spec->faultSeconds = seconds;
    return true;
}

std::optional<VirtualCameraSpec> parseEntry(const QString& entry, QString* why)
{
    // A source path may itself hold no ':' or ','; everything else is split here.
    const QStringList fields = entry.split(QLatin1Char(':'));
    // split always returns at least one field, so first() exists even for an entry with no colon.
    const auto role = roleFromName(fields.first().trimmed());
    if (!role) {
        *why = QStringLiteral("unknown role \"%1\" (main, sub or other)").arg(fields.first());
        return std::nullopt;
    }
    VirtualCameraSpec spec;
    spec.role = *role;
    // The defaults hold until a res option replaces them.
    spec.resolutions = VirtualCameraConfig::defaultResolutions();
    QStringList seen;
    for (int i = 1; i < fields.size(); ++i) {
        const QString& field = fields.at(i);
        // With no '=', eq is -1 and left(-1) returns the whole field as the key; the eq < 0 test
        // rejects the field before the key is used.
        const int eq = field.indexOf(QLatin1Char('='));
        const QString key = field.left(eq).trimmed();
        const QString value = eq < 0 ? QString() : field.mid(eq + 1).trimmed();
        if (eq < 0 || value.isEmpty()) {
            *why = QStringLiteral("option \"%1\" has no value").arg(field);
            return std::nullopt;
        }
        // Keys are compared after trimming, so "fps=30: fps =60" counts as fps given twice.
        if (seen.contains(key)) {
            *why = QStringLiteral("option \"%1\" given twice").arg(key);
            return std::nullopt;
        }
        seen.append(key);
        if (key == QLatin1String("source")) {
            // The file must exist and be readable at parse time. Its absolute path is stored, so a
            // relative name keeps meaning the same file if the working folder changes.
            const QFileInfo file(value);
            if (!file.isFile() || !file.isReadable()) {
                *why = QStringLiteral("source \"%1\" is not a readable file").arg(value);
                return std::nullopt;
            }
            spec.source = file.absoluteFilePath();
        } else if (key == QLatin1String("res")) {
            spec.resolutions = parseResolutions(value, why);
            if (spec.resolutions.isEmpty())
                return std::nullopt;
        } else if (key == QLatin1String("fps")) {
            // "max" maps to Unpaced (0). Any other value must parse as a whole number in
            // 1..MaxFps, so "30fps", "0" and "121" fail.
            const bool unpaced = value == QLatin1String("max");
            bool ok = true;
            spec.fps = unpaced ? VirtualCameraSpec::Unpaced : value.toInt(&ok);
            if (!unpaced && (!ok || spec.fps < 1 || spec.fps > VirtualCameraConfig::MaxFps)) {
                *why = QStringLiteral("fps \"%1\" is not \"max\" or a number from 1 to %2")
                           .arg(value)
                           .arg(VirtualCameraConfig::MaxFps);
                return std::nullopt;
            }
        } else if (key == QLatin1String("format")) {
            const auto format = parseFormat(value, why);
            if (!format)
                return std::nullopt;
            spec.format = *format;
        } else if (key == QLatin1String("fault")) {
            if (!parseFault(value, &spec, why))
                return std::nullopt;
        } else {
            *why = QStringLiteral("unknown option \"%1\" (source, res, fps, format or fault)")
                       .arg(key);
            return std::nullopt;
        }
    }
    return spec;
}

} // namespace

QList<VirtualCameraSpec> VirtualCameraConfig::parse(const QString& text, QStringList* errors)
{
    QList<VirtualCameraSpec> specs;
    const QStringList entries = text.split(QLatin1Char(','));
    // Entry numbers in messages count empty entries too: in "main,,sub:fps=0" the bad entry is
    // reported as entry 3. With errors null, bad entries are dropped without a message.
    for (int i = 0; i < entries.size(); ++i) {
        const QString entry = entries.at(i).trimmed();
        // "main," or an empty variable: nothing to report.
        if (entry.isEmpty())
            continue;
        QString why;
        if (const auto spec = parseEntry(entry, &why))
            specs.append(*spec);
        else if (errors)
            errors->append(QStringLiteral("DIVAZU_VIRTUAL_CAMERAS: entry %1 \"%2\" skipped: %3")
                               .arg(i + 1)
                               .arg(entry, why));
    }
    return specs;
}

QList<QSize> VirtualCameraConfig::defaultResolutions()
{
    // Already largest first, the order parseResolutions produces.
    return {QSize(1920, 1080), QSize(1280, 720), QSize(640, 480)};
}

QString VirtualCameraConfig::vendorId(VirtualCameraRole role)
{
    // Other leaves the switch and takes the return below, as does any value outside the three
    // enumerators; productId and roleName follow the same shape.
    switch (role) {
    case VirtualCameraRole::Main:
        return QLatin1String(VirtualMainVid);
    case VirtualCameraRole::Sub:
        return QLatin1String(VirtualSubVid);
    case VirtualCameraRole::Other:
        break;
    }
    return QLatin1String(VirtualOtherVid);
}

QString VirtualCameraConfig::productId(VirtualCameraRole role)
{
    switch (role) {
    case VirtualCameraRole::Main:
        return QLatin1String(VirtualMainPid);
    case VirtualCameraRole::Sub:
        return QLatin1String(VirtualSubPid);
    case VirtualCameraRole::Other:
        break;
    }
    return QLatin1String(VirtualOtherPid);
}

QString VirtualCameraConfig::roleName(VirtualCameraRole role)
{
    switch (role) {
    case VirtualCameraRole::Main:
        return QStringLiteral("main");
    case VirtualCameraRole::Sub:
        return QStringLiteral("sub");
    case VirtualCameraRole::Other:
        break;
    }
    return QStringLiteral("other");
}
