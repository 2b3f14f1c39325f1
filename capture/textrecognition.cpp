#include "capture/textrecognition.h"

#include "capture/capturefiles.h"

#include "platform/diagnosticlog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace {

constexpr int kPollMs = 50;
constexpr int kStartMs = 5000;
constexpr int kStopMs = 2000;

// Drops what the user does while the engine runs: the windows keep painting,
// but no click or key may start a second run or land, late, in the result
// dialog.
class InputDropper : public QObject
{
public:
    InputDropper()
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->installEventFilter(this);
    }
    ~InputDropper() override
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
            return true;
        default:
            return false;
        }
    }
};

struct ResultFile
{
    bool exists = false;
    bool tooLarge = false;
    QString text;
};

ResultFile readResult(const QString& path)
{
    ResultFile result;
    if (!QFileInfo(path).isFile())
        return result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    result.exists = true;
    if (file.size() > kMaxRecognitionResultBytes) {
        result.tooLarge = true;
        return result;
    }
    // Read in pieces up to one byte past the bound: that byte tells a file
    // that grew since its size was taken, without reserving the whole bound.
    QByteArray bytes;
    while (bytes.size() <= kMaxRecognitionResultBytes) {
        const QByteArray piece = file.read(64 * 1024);
        if (piece.isEmpty())
            break;
        bytes += piece;
    }
    if (bytes.size() > kMaxRecognitionResultBytes)
        result.tooLarge = true;
    else
        result.text = recognitionText(bytes);
    return result;
}

// The end of what the engine printed, where its reason for failing usually is.
QString lastWords(const QByteArray& output)
{
    constexpr int kShownChars = 600;
    const QString text = QString::fromLocal8Bit(output).trimmed();
    return text.size() > kShownChars ? QStringLiteral("…") + text.right(kShownChars) : text;
}

QString failureText(const QString& engine, const QString& reason, const QByteArray& output)
{
    const QString said = lastWords(output);
    return captureFailureText(QCoreApplication::translate("TextRecognition", "文字识别失败"),
                              engine, said.isEmpty() ? reason : reason + QLatin1Char('\n') + said);
}

} // namespace

QString findRecognitionEngine(const QString& programFolder)
{
    const QFileInfo bundled(QDir(programFolder).filePath(QStringLiteral("ocrbin/tesseract")));
    if (bundled.isFile() && bundled.isExecutable())
        return bundled.absoluteFilePath();
    return QStandardPaths::findExecutable(QStringLiteral("tesseract"));
}

QStringList recognitionArguments(const QString& picture, const QString& resultBase)
{
    return {QStringLiteral("-l"), QStringLiteral("chi_sim"), picture, resultBase};
}

QString recognitionText(const QByteArray& fileContent)
{
    const qsizetype end = fileContent.indexOf('\0');
    return QString::fromUtf8(end < 0 ? fileContent : fileContent.left(end));
}

RecognitionResult recognizeText(const RecognitionRequest& request)
{
    RecognitionResult result;
    const QString resultPath = request.resultBase + QStringLiteral(".txt");
    const QFileInfo stale(resultPath);
    // Stale text from an earlier run must never be shown as this run's.
    if ((stale.isFile() || stale.isSymLink()) && !QFile::remove(resultPath)) {
        result.error =
            QCoreApplication::translate("TextRecognition", "无法删除上次的识别结果：\n%1")
                .arg(resultPath);
        return result;
    }
    if (request.engine.isEmpty()) {
        result.error =
            QCoreApplication::translate("TextRecognition", "找不到文字识别程序 tesseract。");
        return result;
    }

    QProcess engine;
    engine.setProgram(request.engine);
    engine.setArguments(recognitionArguments(request.picture, request.resultBase));
    engine.setProcessChannelMode(QProcess::MergedChannels);
    engine.start();
    if (!engine.waitForStarted(kStartMs)) {
        result.error =
            QCoreApplication::translate("TextRecognition", "文字识别程序无法启动：\n%1\n%2")
                .arg(request.engine, engine.errorString());
        return result;
    }

    // Whatever the engine prints is drained as it comes, so a chatty or
    // runaway engine cannot fill memory; only the last of it is kept.
    QByteArray output;
    QEventLoop loop;
    auto drain = [&] {
        output += engine.readAll();
        if (output.size() > kMaxEngineOutputBytes)
            output.remove(0, output.size() - kMaxEngineOutputBytes);
    };
    QObject::connect(&engine, &QProcess::readyRead, &loop, drain);

    // The engine writes its file while it runs; only once it has ended is the
    // text whole. An engine that has ended will write nothing more, so waiting
    // on is pointless whatever it left: text, an empty page, or nothing.
    const QDeadlineTimer deadline(request.timeoutMs);
    auto check = [&] {
        if (deadline.hasExpired() || engine.state() == QProcess::NotRunning)
            loop.quit();
    };
    QTimer poll;
    poll.setInterval(kPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, check);
    QObject::connect(&engine, &QProcess::finished, &loop, check);
    poll.start();
    {
        const InputDropper dropper;
        loop.exec();
    }

    const bool ended = engine.state() == QProcess::NotRunning;
    if (!ended) {
        WriteLog("OCR: engine still running after %d ms, stopped", request.timeoutMs);
        engine.kill();
        engine.waitForFinished(kStopMs);
    }
    drain();
    const ResultFile file = readResult(resultPath);
    if (file.tooLarge) {
        result.error = captureFailureText(
            QCoreApplication::translate("TextRecognition", "文字识别失败"), resultPath,
            QCoreApplication::translate("TextRecognition",
                                        "识别结果超过 %1 MB，不像是一页文字，没有显示。")
                .arg(kMaxRecognitionResultBytes / (1024 * 1024)));
        return result;
    }
    result.text = file.text;
    if (!result.text.isEmpty())
        return result;
    WriteLog("OCR: no text; engine said: %s", output.right(1000).constData());
    if (!ended)
        return result;
    if (engine.exitStatus() == QProcess::CrashExit)
        result.error =
            failureText(request.engine,
                        QCoreApplication::translate("TextRecognition",
                                                    "文字识别程序意外终止，没有给出识别结果。"),
                        output);
    else if (engine.exitCode() != 0)
        result.error = failureText(
            request.engine,
            QCoreApplication::translate("TextRecognition",
                                        "文字识别程序出错退出（退出码 %1），没有给出识别结果。")
                .arg(engine.exitCode()),
            output);
    else if (!file.exists)
        result.error =
            failureText(request.engine,
                        QCoreApplication::translate("TextRecognition",
                                                    "文字识别程序结束了，但没有写出识别结果。"),
                        output);
    return result;
}
