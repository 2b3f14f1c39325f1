#include "capture/textrecognition.h"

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

QString readResult(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return recognitionText(file.readAll());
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
        result.error = QStringLiteral("无法删除上次的识别结果：\n%1").arg(resultPath);
        return result;
    }
    if (request.engine.isEmpty()) {
        result.error = QStringLiteral("找不到文字识别程序 tesseract。");
        return result;
    }

    QProcess engine;
    engine.setProgram(request.engine);
    engine.setArguments(recognitionArguments(request.picture, request.resultBase));
    engine.setProcessChannelMode(QProcess::MergedChannels);
    engine.start();
    if (!engine.waitForStarted(kStartMs)) {
        result.error = QStringLiteral("文字识别程序无法启动：\n%1\n%2")
                           .arg(request.engine, engine.errorString());
        return result;
    }

    // The engine writes its file while it runs; only once it has ended is the
    // text whole.
    const QDeadlineTimer deadline(request.timeoutMs);
    QEventLoop loop;
    auto check = [&] {
        if (deadline.hasExpired() ||
            (engine.state() == QProcess::NotRunning && !readResult(resultPath).isEmpty()))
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

    if (engine.state() != QProcess::NotRunning) {
        WriteLog("OCR: engine still running after %d ms, stopped", request.timeoutMs);
        engine.kill();
        engine.waitForFinished(kStopMs);
    }
    result.text = readResult(resultPath);
    if (result.text.isEmpty())
        WriteLog("OCR: no text; engine said: %s", engine.readAll().left(1000).constData());
    return result;
}
