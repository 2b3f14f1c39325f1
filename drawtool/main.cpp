/*
 * Starts the drawing board once per user; a second start only asks the running one to show its
 * palette and exits. It then creates the application and picks shaped windows when there is an X11
 * connection and no compositor. It points the board at its state files and listens for window
 * messages, which either reapply the language or go to DrawBoard::handleCommand. The board's quit
 * requests and picture errors are connected before start().
 */
#include "drawtool/drawboard.h"
#include "drawtool/x11desktop.h"
#include "platform/diagnosticlog.h"
#include "platform/displayplatform.h"
#include "platform/interfacelanguage.h"
#include "platform/runtimedirectory.h"
#include "platform/singleinstancelock.h"
#include "platform/windowmessageclient.h"
#include "platform/windowmessageserver.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <cstdio>
#include <memory>

namespace {

const QString kTitle = QStringLiteral("DrawTool");

// The board's state per user: its pages and where its palette sits.
QString stateFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // Without XDG_STATE_HOME, the XDG default under the home folder is used.
    if (state.isEmpty())
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/DivazuDarozuizer");
}

// The board's own lock, beside the program's, so that each has one instance.
std::unique_ptr<SingleInstanceLock> lockBoard()
{
    const std::optional<QString> runtime = runtimeDirectory();
    // Without a runtime directory there is no lock, and the board starts regardless.
    if (!runtime)
        return nullptr;
    const QString folder = *runtime + QStringLiteral("/drawtool");
    QDir().mkpath(folder);
    // The lock folder is readable, writable and searchable by its owner only.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return std::make_unique<SingleInstanceLock>(folder);
}

} // namespace

int main(int argc, char* argv[])
{
    const std::unique_ptr<SingleInstanceLock> instance = lockBoard();
    if (instance && instance->state() == SingleInstanceLock::State::HeldElsewhere) {
        // A second start brings the running board's palette forward.
        sendWindowMessage(kTitle, "Show", 2000);
        return 0;
    }

    // This comes before QApplication because the platform is chosen when the application is
    // constructed.
    preferXcbUnderWayland();
    QApplication app(argc, argv);
    // Closing the last window does not quit; exitRequested ends the loop.
    app.setQuitOnLastWindowClosed(false);
    // The program's language; the program says when the user changes it.
    InterfaceLanguage::apply(InterfaceLanguage::stored());

    DrawBoard::Options options;
    // Translucent windows blend only under a compositor, so without one the ink windows are
    // shaped; off X11 they stay translucent.
    options.shaped = x11Connection() && !compositorRunning();
    options.statePath = stateFolder() + QStringLiteral("/drawtool-pages.dat");
    options.settingsPath = stateFolder() + QStringLiteral("/drawtool.ini");
    DrawBoard board(options);

    WindowMessageServer server;
    // A failure to listen is logged and printed, yet the board still runs, only without messages.
    if (!server.listen(kTitle)) {
        WriteLog("drawtool: no window messages: %s",
                 server.errorString().toLocal8Bit().constData());
        std::fprintf(stderr, "drawtool: %s\n", qPrintable(server.errorString()));
    }
    QObject::connect(&server, &WindowMessageServer::messageReceived, &board,
                     [&board](const QByteArray& data) {
                         // Text up to the first NUL, as the senders mean it.
                         const int end = int(data.indexOf('\0'));
                         const QByteArray command = end < 0 ? data : data.left(end);
                         if (command == InterfaceLanguage::LanguageMessage)
                             InterfaceLanguage::apply(InterfaceLanguage::stored());
                         else
                             board.handleCommand(command);
                     });
    // Queued, so quit runs from the event loop after the emitting code has returned.
    QObject::connect(&board, &DrawBoard::exitRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    QObject::connect(&board, &DrawBoard::pictureFailed, &board, [&board](const QString& error) {
        auto* box =
            new QMessageBox(QMessageBox::Warning, QCoreApplication::translate("DrawTool", "提示"),
                            error, QMessageBox::Ok, board.palette());
        // The box opens without blocking and deletes itself once closed, so a picture error does
        // not hold up the board.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
    board.start();
    return app.exec();
}
