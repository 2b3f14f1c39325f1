// divazu-send TITLE TEXT: sends TEXT as one window message to the window
// listening under TITLE and waits for it to be handled.
// Exit status: 0 handled, 1 no such window, 2 no answer (timeout or broken
// connection), 64 wrong use.

#include "platform/windowmessageclient.h"
#include "platform/windowmessagedecoder.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: divazu-send TITLE TEXT\n"
                             "Sends TEXT to the window TITLE (for example: RuvadaRuvuv Exit).\n");
        return 64;
    }
    // The text goes as the bytes given on the command line.
    const QByteArray text = QByteArray(argv[2]);
    if (text.size() > qsizetype(WindowMessageDecoder::kMaxPayload)) {
        std::fprintf(stderr, "divazu-send: TEXT is longer than %u bytes\n",
                     WindowMessageDecoder::kMaxPayload);
        return 64;
    }
    switch (sendWindowMessage(args.at(1), text)) {
    case SendResult::Handled:
        return 0;
    case SendResult::NotFound:
        std::fprintf(stderr, "divazu-send: no window \"%s\"\n", argv[1]);
        return 1;
    case SendResult::Failed:
        break;
    }
    std::fprintf(stderr, "divazu-send: \"%s\" did not answer\n", argv[1]);
    return 2;
}
