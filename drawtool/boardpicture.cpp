/*
 * Chooses the folder for board pictures and writes one picture there as a PNG named by the time.
 * The image goes first into a hidden temporary file in the target folder, is flushed and synced,
 * and is then hard-linked to its final name, so a final name only ever points at a complete file.
 * Every failure returns an empty path and a translated message naming the folder or file.
 */
#include "drawtool/boardpicture.h"

#include "platform/diagnosticlog.h"
#include "platform/folders.h"
#include "platform/privateprofile.h"
#include "platform/timestampedname.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kMaxSameSecond = 1000;
} // namespace

QString boardPictureFolder()
{
    // The conf.ini value is used only when it is found, not empty and no longer than
    // kMaxPathBytes; it is read as local 8-bit text.
    const QString data = dataDirectory();
    const PrivateProfile::Value value =
        PrivateProfile::lookup(data + QStringLiteral("/conf.ini"), "quelvo", "imagepath");
    if (value.found && !value.text.isEmpty() && value.text.size() <= kMaxPathBytes)
        return QString::fromLocal8Bit(value.text);
    return data;
}

SavedPicture saveBoardPicture(const QImage& image, const QString& folder, const QDateTime& when)
{
    SavedPicture result;
    if (image.isNull()) {
        result.error = QCoreApplication::translate("BoardPicture", "没有可保存的画面。");
        return result;
    }
    // The name is checked before the folder is created, so a bad name leaves no new folder behind.
    const TimestampedName name = timestampedFileName(folder, QStringLiteral("png"), when);
    if (!name) {
        result.error = name.error;
        return result;
    }
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        result.error =
            QCoreApplication::translate("BoardPicture", "图片无法保存：\n%1\n文件夹无法创建。")
                .arg(folder);
        return result;
    }
    // The temporary file lies in the target folder because a hard link cannot cross file systems;
    // its own name is removed when `temporary` is destroyed, while the linked name keeps the data.
    QTemporaryFile temporary(folder + QStringLiteral("/.drawtool-XXXXXX.png"));
    if (!temporary.open()) {
        result.error = QCoreApplication::translate("BoardPicture", "图片无法保存：\n%1\n%2")
                           .arg(folder, temporary.errorString());
        return result;
    }
    // Light compression: a screen's PNG in a fraction of the default's time,
    // a few percent larger.
    constexpr int PngQuality = 80;
    if (!image.save(&temporary, "PNG", PngQuality) || !temporary.flush() ||
        ::fsync(temporary.handle()) != 0) {
        result.error =
            QCoreApplication::translate("BoardPicture", "图片无法保存：\n%1\n磁盘已满或无法写入。")
                .arg(folder);
        return result;
    }
    // Readable like the photos (the temporary file is private until now).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(temporary.handle(), 0666 & ~mask);
    const QByteArray from = QFile::encodeName(temporary.fileName());
    // The stem drops ".png", so the second candidate is "<stem>_2.png" and the last one tried is
    // "<stem>_1000.png".
    const QString stem = name.path.left(name.path.size() - 4);
    // link() never replaces an existing file, so two pictures of one second
    // (from here or from another program) both survive.
    for (int n = 0; n < kMaxSameSecond; ++n) {
        const QString candidate = n == 0 ? name.path : stem + QStringLiteral("_%1.png").arg(n + 1);
        if (::link(from.constData(), QFile::encodeName(candidate).constData()) == 0) {
            result.path = candidate;
            return result;
        }
        // Only an existing name moves on to the next candidate; any other link error ends the
        // save.
        if (errno != EEXIST) {
            result.error = QCoreApplication::translate("BoardPicture", "图片无法保存：\n%1\n%2")
                               .arg(candidate, QString::fromLocal8Bit(std::strerror(errno)));
            return result;
        }
    }
    result.error =
        QCoreApplication::translate("BoardPicture", "图片无法保存：\n%1\n同一秒内的图片太多。")
            .arg(folder);
    return result;
}
