/*
 * Loads the codec library at run time with dlopen, trying each candidate path in turn, and caches
 * the outcome in a function-local static, so the search runs once per process whichever thread
 * asks first. Each failed path adds its reason to a list that becomes the single error every later
 * caller receives.
 */
#include "cameralib/media/mediacodecs.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringList>
#include <QThreadPool>

#include <dlfcn.h>

Q_LOGGING_CATEGORY(lcMediaCodecs, "divazu.cameralib.media")

namespace {

constexpr char ModuleFile[] = "libdivazu_media.so";

struct LoadResult
{
    MediaCodecs* codecs = nullptr;
    QString error;
};

// Beside the running program first; then the build's own folder, for the
// tests and benchmarks that live in folders below it.
QStringList candidatePaths()
{
    QStringList paths;
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!program.isEmpty())
        paths << QFileInfo(program).absolutePath() + QLatin1Char('/') + QLatin1String(ModuleFile);
#ifdef DIVAZU_MEDIA_DIR
    const QString built = QStringLiteral(DIVAZU_MEDIA_DIR "/") + QLatin1String(ModuleFile);
    // When the program already runs from the build folder both paths are equal, and the duplicate
    // is left out.
    if (!paths.contains(built))
        paths << built;
#endif
    return paths;
}

LoadResult load()
{
    LoadResult result;
    QStringList failures;
    for (const QString& path : candidatePaths()) {
        if (!QFileInfo::exists(path)) {
            failures << QStringLiteral("%1: no such file").arg(path);
            continue;
        }
        // Never unloaded: codecs and their objects live until the process ends.
        void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            failures << QString::fromLocal8Bit(dlerror());
            continue;
        }
        const auto entry =
            reinterpret_cast<MediaCodecsEntry>(dlsym(handle, DIVAZU_MEDIA_CODECS_ENTRY));
        if (!entry) {
            failures << QStringLiteral("%1: not a codec library of this version").arg(path);
            continue;
        }
        result.codecs = entry();
        // A null from the entry point moves on to the next path instead of failing at once.
        if (result.codecs)
            return result;
        failures << QStringLiteral("%1: no codecs").arg(path);
    }
    result.error = QStringLiteral("the codec library %1 cannot be loaded (%2)")
                       .arg(QLatin1String(ModuleFile), failures.join(QLatin1String("; ")));
    qCWarning(lcMediaCodecs, "%s", qPrintable(result.error));
    return result;
}

} // namespace

MediaCodecs* MediaCodecs::get(QString* error)
{
    // The language initialises this static once, with other threads waiting, so concurrent first
    // calls share one load and a failure is never retried.
    static const LoadResult loaded = load();
    if (!loaded.codecs && error)
        *error = loaded.error;
    return loaded.codecs;
}

void MediaCodecs::preload()
{
    // The result is dropped; the pool thread's call only fills the static in get.
    QThreadPool::globalInstance()->start([] { get(nullptr); });
}
