// ScreenCap: the screen recorder the launcher starts. One copy runs per user;
// a second start brings the first one's window forward.

#include "platform/diagnosticlog.h"
#include "platform/displayplatform.h"
#include "platform/folders.h"
#include "platform/interfacelanguage.h"
#include "platform/privateprofile.h"
#include "platform/singleinstancelock.h"
#include "platform/windowmessageclient.h"
#include "platform/windowmessageserver.h"
#include "resources/divazuresources.h"
#include "screencap/audiocapture.h"
#include "screencap/screencapwindow.h"
#include "screencap/unfinishedrecordings.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <csignal>
#include <cstdio>

namespace {

const QString kTitle = QStringLiteral("ScreenCap");

// The capture folder the launcher and the capture window use.
QString captureFolder()
{
    const QString data = dataDirectory();
    const PrivateProfile::Value value =
        PrivateProfile::lookup(data + QStringLiteral("/conf.ini"), "quelvo", "cappath");
    if (value.found && !value.text.trimmed().isEmpty() && value.text.size() <= kMaxPathBytes)
        return QString::fromLocal8Bit(value.text);
    QDir().mkpath(data);
    return data;
}

// "--area=X,Y,W,H" records that rectangle of the screen, for scripts.
QRect areaArgument(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        if (!argument.startsWith(QLatin1String("--area=")))
            continue;
        const QStringList parts = argument.mid(7).split(QLatin1Char(','));
        if (parts.size() == 4)
            return QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
    }
    return {};
}

} // namespace

int main(int argc, char* argv[])
{
    // A full disk must give a write error and a finished file, not the end
    // of the program.
    std::signal(SIGXFSZ, SIG_IGN);
    SingleInstanceLock instance(QString(), QStringLiteral("ScreenCap.lock"));
    if (instance.state() == SingleInstanceLock::State::HeldElsewhere) {
        sendWindowMessage(kTitle, "Show", 2000);
        return 0;
    }
    if (instance.state() == SingleInstanceLock::State::Unavailable)
        WriteLog("ScreenCap: single-instance lock unavailable: %s",
                 qPrintable(instance.errorString()));

    preferXcbUnderWayland();
    QApplication app(argc, argv);
    app.setApplicationName(kTitle);
    app.setQuitOnLastWindowClosed(false);
    divazuInitResources();
    QFile styleSheet(QStringLiteral(":/Resources/images/blue.css"));
    if (styleSheet.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromLatin1(styleSheet.readAll()));
    // The program's language; the program says when the user changes it.
    InterfaceLanguage::apply(InterfaceLanguage::stored());

    // A recording cut short by a crash or a power cut is made whole first.
    const QStringList found = UnfinishedRecordings().finishAll();
    for (const QString& path : found)
        WriteLog("ScreenCap: kept the unfinished recording %s",
                 QFile::encodeName(path).constData());

    auto audio = std::make_unique<AudioCapture>();
    const QString soundError = audio->open();
    if (!soundError.isEmpty())
        WriteLog("ScreenCap: %s", qPrintable(soundError));

    ScreenCapWindow window(std::move(audio), captureFolder());
    window.setChosenRegion(areaArgument(app.arguments()));
    QObject::connect(&window, &ScreenCapWindow::exitRequested, &app, &QApplication::quit);

    WindowMessageServer messages;
    QObject::connect(&messages, &WindowMessageServer::messageReceived, &window,
                     [&window](const QByteArray& data) {
                         if (data.startsWith(InterfaceLanguage::LanguageMessage))
                             InterfaceLanguage::apply(InterfaceLanguage::stored());
                         else
                             window.handleMessage(data);
                     });
    if (!messages.listen(kTitle))
        WriteLog("ScreenCap: no window messages: %s", qPrintable(messages.errorString()));
    window.show();
    WriteLog("ScreenCap: ready");
    return app.exec();
}
