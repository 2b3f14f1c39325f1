/*
 * Keeps one process-wide record of the chosen code and the two translators installed for it. codes
 * lists the built-in catalogues found in the resource folder, and both stored and apply accept
 * only what codes offers. stored picks a code from conf.ini or the system locale, and apply swaps
 * the translators. The companions hear of a change only through tellCompanions.
 */
#include "platform/interfacelanguage.h"

#include "platform/diagnosticlog.h"
#include "platform/programconf.h"
#include "platform/windowmessageclient.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {

constexpr const char* Section = "quelvo";
constexpr const char* Key = "language";
const QString kCatalogueFolder = QStringLiteral(":/i18n/");

struct Installed
{
    // Until the first apply, the current language is Chinese and no translators are installed.
    QString code = QString::fromLatin1(InterfaceLanguage::ChineseCode);
    std::unique_ptr<QTranslator> program;
    std::unique_ptr<QTranslator> qt;
};

Installed& installed()
{
    static Installed state;
    return state;
}

// Takes the translator out of the application before destroying it; an empty pointer is left
// empty.
void remove(std::unique_ptr<QTranslator>& translator)
{
    if (translator)
        QCoreApplication::removeTranslator(translator.get());
    translator.reset();
}

// Tries each folder in order and returns the first translator that loads, or null when none does.
std::unique_ptr<QTranslator> loaded(const QString& name, const QStringList& folders)
{
    auto translator = std::make_unique<QTranslator>();
    for (const QString& folder : folders) {
        if (translator->load(name, folder))
            return translator;
    }
    return nullptr;
}

} // namespace

QStringList InterfaceLanguage::codes()
{
    QStringList found;
    const QStringList files =
        QDir(kCatalogueFolder).entryList({QStringLiteral("divazu_*.qm")}, QDir::Files, QDir::Name);
    for (const QString& file : files)
        found << file.mid(7, file.size() - 7 - 3);
    // English keeps the second place whatever else is built in.
    if (found.removeOne(QStringLiteral("en")))
        found.prepend(QStringLiteral("en"));
    // Chinese is the source text and has no catalogue of its own, so it is put in front by hand.
    found.prepend(QString::fromLatin1(ChineseCode));
    return found;
}

int InterfaceLanguage::indexOf(const QString& code)
{
    // The resource folder is listed afresh on every call.
    return int(codes().indexOf(code));
}

QString InterfaceLanguage::stored(const QLocale& system)
{
    const QStringList offered = codes();
    const QString chosen =
        QString::fromLatin1(ProgramConf::readString(Section, Key, QByteArray(), 32)).trimmed();
    // An empty or unknown stored code falls through to the system's languages.
    if (offered.contains(chosen))
        return chosen;
    // The language the user reads (LANGUAGE, LC_MESSAGES, LANG), not the
    // one numbers are written in.
    const QStringList read = system.uiLanguages();
    QString name = read.isEmpty() ? system.name() : read.first();
    // Locale names use "-" while catalogue codes use "_": "en-GB" becomes "en_GB", which is tried
    // whole and then as "en".
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    if (offered.contains(name))
        return name;
    const QString language = name.section(QLatin1Char('_'), 0, 0);
    // A bare "zh" is never taken, so a Chinese variant without its own catalogue, such as "zh_TW",
    // ends on the default Chinese code.
    if (language != QLatin1String("zh") && offered.contains(language))
        return language;
    return QString::fromLatin1(ChineseCode);
}

bool InterfaceLanguage::store(const QString& code)
{
    return ProgramConf::writeString(Section, Key, code.toLatin1());
}

void InterfaceLanguage::apply(const QString& requested)
{
    // An unknown or empty code becomes Chinese, so current always returns an offered code.
    const QString code = codes().contains(requested) ? requested : QString::fromLatin1(ChineseCode);
    Installed& state = installed();
    // The old pair is removed first, so at most one program and one Qt translator are installed at
    // a time.
    remove(state.program);
    remove(state.qt);
    state.code = code;

    const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (code == QLatin1String(ChineseCode)) {
        // Qt's own dialogs in Chinese: the catalogue beside the working
        // folder first, else the one installed with Qt.
        state.qt = loaded(QStringLiteral("qt_zh_CN"), {QStringLiteral("./"), qtFolder});
    } else {
        // Only the built-in resource folder is searched for the program's own catalogue.
        state.program = loaded(QStringLiteral("divazu_") + code, {kCatalogueFolder});
        if (!state.program)
            WriteLog("language %s: no catalogue", qPrintable(code));
        // Qt's catalogue is optional: when it is missing, Qt's dialogs keep their built-in texts.
        state.qt = loaded(QStringLiteral("qtbase_") + code, {qtFolder});
    }
    // Installing sends QEvent::LanguageChange to every widget, which then
    // shows its texts again.
    if (state.qt)
        QCoreApplication::installTranslator(state.qt.get());
    if (state.program)
        QCoreApplication::installTranslator(state.program.get());
    if (!state.qt && !state.program && QCoreApplication::instance()) {
        // Back to the source texts with nothing to install: the windows are
        // told all the same.
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    }
}

QString InterfaceLanguage::current()
{
    return installed().code;
}

void InterfaceLanguage::tellCompanions()
{
    // Both companions are told in turn, each through the same message with 2000 passed to
    // sendWindowMessage.
    for (const QString& title : {QStringLiteral("DrawTool"), QStringLiteral("ScreenCap")})
        sendWindowMessage(title, LanguageMessage, 2000);
}
