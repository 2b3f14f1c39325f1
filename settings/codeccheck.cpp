/*
 * Checks whether the media library loads and whether the tesseract recognition engine and its
 * chi_sim data are present, turning each lack into a translated message that ends with an apt
 * install hint. The checks go through CodecProbes, a set of callables: systemCodecProbes supplies
 * the real ones and codecProblems only calls them. codecCheckReport joins the problems into one
 * text.
 */
#include "settings/codeccheck.h"

#include "cameralib/media/mediacodecs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

// The texts of this file are translated under this name.
struct CodecCheck
{
    Q_DECLARE_TR_FUNCTIONS(CodecCheck)
};

namespace {

// The Debian package that brings the library a load error names; the
// program's own package when it names none of them.
QString packageForLoadError(const QString& error)
{
    static const struct
    {
        const char* library;
        const char* package;
    } known[] = {
        {"libavcodec", "libavcodec59"},
        {"libavformat", "libavformat59"},
        {"libavutil", "libavutil57"},
        {"libswscale", "libswscale6"},
        {"libswresample", "libswresample4"},
        {"Magick++", "libmagick++-6.q16-8"},
        {"MagickCore", "libmagickcore-6.q16-6"},
        {"MagickWand", "libmagickwand-6.q16-6"},
    };
    // Library names are searched for in table order, and the first one found in the error text
    // decides.
    for (const auto& k : known)
        if (error.contains(QLatin1String(k.library)))
            return QLatin1String(k.package);
    return QStringLiteral("divazudarozuizer");
}

QString install(const QString& package)
{
    // The package fills both places in the message, the plain name and the command.
    return CodecCheck::tr("请安装 %1（sudo apt install %1）。").arg(package);
}

} // namespace

CodecProbes systemCodecProbes()
{
    CodecProbes probes;
    probes.mediaLoadError = [] {
        QString error;
        // Failure shows in the return value, and the reason goes into error; an empty string means
        // the library loaded.
        return MediaCodecs::get(&error) ? QString() : error;
    };
    probes.recognitionEngine = [] {
        // A bundled engine beside the program first, as recognition itself looks.
        const QFileInfo bundled(QDir(QCoreApplication::applicationDirPath())
                                    .filePath(QStringLiteral("ocrbin/tesseract")));
        // Both tests are needed: a folder, or a file that cannot be run, at that path falls
        // through to the search on PATH.
        if (bundled.isFile() && bundled.isExecutable())
            return bundled.absoluteFilePath();
        // Returns an empty string when tesseract is not on PATH, which codecProblems reads as no
        // engine.
        return QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    };
    probes.recognitionLanguages = [](const QString& engine) {
        QProcess list;
        list.start(engine, {QStringLiteral("--list-langs")});
        QStringList languages;
        // A process that fails to start or runs longer than ten seconds gives an empty list, which
        // codecProblems counts as chi_sim missing.
        if (!list.waitForFinished(10000))
            return languages;
        // The first line says where the data lies; a language a line follows.
        const QStringList lines = QString::fromLocal8Bit(list.readAllStandardOutput())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Starts at 1 to skip the heading line; output of a heading, then eng and chi_sim, yields
        // eng and chi_sim.
        for (int i = 1; i < lines.size(); ++i)
            languages.append(lines.at(i).trimmed());
        return languages;
    };
    return probes;
}

QStringList codecProblems(const CodecProbes& probes)
{
    QStringList problems;
    const QString mediaError = probes.mediaLoadError();
    if (!mediaError.isEmpty())
        problems.append(
            CodecCheck::tr("媒体库无法载入（录像、视频文件和部分图片格式不能使用）：%1。")
                .arg(mediaError) +
            install(packageForLoadError(mediaError)));
    const QString engine = probes.recognitionEngine();
    // Languages are asked for only when an engine was found, so a missing engine gives one message
    // rather than two.
    if (engine.isEmpty()) {
        problems.append(CodecCheck::tr("没有找到文字识别引擎 tesseract（OCR识别不能使用）。") +
                        install(QStringLiteral("tesseract-ocr tesseract-ocr-chi-sim")));
    } else if (!probes.recognitionLanguages(engine).contains(QLatin1String("chi_sim"))) {
        problems.append(
            CodecCheck::tr("文字识别引擎缺少中文识别数据 chi_sim（OCR识别不能识别中文）。") +
            install(QStringLiteral("tesseract-ocr-chi-sim")));
    }
    return problems;
}

QString codecCheckReport(const QStringList& problems)
{
    // An empty problem list gives a single all-ready sentence.
    if (problems.isEmpty())
        return CodecCheck::tr("解码器检查：媒体库、文字识别引擎和中文识别数据都已就绪，无需重装。");
    return CodecCheck::tr("解码器检查发现以下问题：") + QLatin1Char('\n') +
           problems.join(QLatin1Char('\n'));
}
