#include "platform/shellopen.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

bool shellOpen(const QString& target, const QStringList& arguments)
{
    if (target.isEmpty())
        return false;
    const QFileInfo info(target);
    if (info.isFile() && info.isExecutable())
        return QProcess::startDetached(info.absoluteFilePath(), arguments);
    if (info.exists())
        return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
    const QUrl url(target, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty() && !url.isLocalFile())
        return QDesktopServices::openUrl(url);
    return false;
}

void openWebAddress(const QUrl& url, QObject* context, std::function<void()> failed)
{
    // xdg-open tells whether a browser took the address; Qt's own opener only
    // whether it found one to start.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (!QDesktopServices::openUrl(url))
            QMetaObject::invokeMethod(context, std::move(failed), Qt::QueuedConnection);
        return;
    }
    // Without a parent: a browser that xdg-open runs in its place outlives
    // the window that asked, and the program too.
    auto* process = new QProcess();
    process->setProgram(opener);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer started;
    started.start();
    // A browser that xdg-open waited for may end with an error long after the
    // address was shown: only an answer within this time counts.
    constexpr qint64 AnswerMs = 30000;
    QObject::connect(process, &QProcess::finished, context,
                     [failed, started](int code, QProcess::ExitStatus status) {
                         if ((status != QProcess::NormalExit || code != 0) &&
                             started.elapsed() < AnswerMs)
                             failed();
                     });
    QObject::connect(process, &QProcess::errorOccurred, context,
                     [failed](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart)
                             failed();
                     });
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart)
                             process->deleteLater();
                     });
    process->start();
}
