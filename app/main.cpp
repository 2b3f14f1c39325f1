#include "app/benchcompare.h"
#include "app/divazudarozuizer.h"
#include "cameralib/cameralib.h"
#include "cameralib/media/mediacodecs.h"
#include "platform/diagnosticlog.h"
#include "platform/displayplatform.h"
#include "platform/fontconfigwarmup.h"
#include "platform/interfacelanguage.h"
#include "platform/singleinstancelock.h"
#include "resources/divazuresources.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[])
{
    // Held until the process ends; the kernel releases it however it ends.
    SingleInstanceLock instance;
    if (instance.state() == SingleInstanceLock::State::HeldElsewhere)
        return 0;
    if (instance.state() == SingleInstanceLock::State::Unavailable) {
        // Better a second copy than no presenter in front of a class.
        std::fprintf(stderr, "divazudarozuizer: running without the single-instance lock: %s\n",
                     qPrintable(instance.errorString()));
        WriteLog("single-instance lock unavailable: %s", qPrintable(instance.errorString()));
    }

    // The camera is what the presenter waits for longest: whatever can be got
    // ready ahead is, on another core, while Qt starts and the windows are
    // built; what needs the fonts once the application object is there.
    fnPrepareCameras();
    const FontConfigWarmUp fonts;
    preferXcbUnderWayland();
    QApplication app(argc, argv);
    // The program ends only through its exit paths. The launcher bar does not
    // count as a window for Qt, so with the presenter hidden the last notice
    // closed would otherwise end the whole program.
    app.setQuitOnLastWindowClosed(false);
    fnPrepareCameras();
    divazuInitResources();

    QFile styleSheet(QStringLiteral(":/Resources/images/blue.css"));
    styleSheet.open(QIODevice::ReadOnly);
    app.setStyleSheet(QString::fromLatin1(styleSheet.readAll()));

    // Every window, Qt's own dialogs included, in the user's language.
    InterfaceLanguage::apply(InterfaceLanguage::stored());

    DivazuDarozuizer launcher;
    launcher.show();
    // Recording, video files and the rarer picture formats need a large codec
    // library. The start does not wait for it; it is loaded in the background
    // once the presenter is up, so that the first recording does not either.
    QTimer::singleShot(2000, [] { MediaCodecs::preload(); });
    openCompareForBench(launcher);
    return app.exec();
}
