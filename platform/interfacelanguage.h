#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>

// The language of every window. The texts are written in Chinese; each other
// language is a catalogue divazu_<code>.qm built into the program (under
// ":/i18n/"), so adding one to the build adds it here.
//
// The choice is the user's: kept in the per-user conf.ini and shared by the
// program and its companions (the drawing board, the screen recorder), which
// read it at start and again on the message LanguageMessage.
class InterfaceLanguage
{
public:
    static constexpr const char* ChineseCode = "zh_CN";
    static constexpr const char* LanguageMessage = "Language";

    // Chinese first, then the built-in catalogues ("en" next, as the settings
    // dialog's second entry has always been English).
    static QStringList codes();
    // Position in codes(), -1 when not offered.
    static int indexOf(const QString& code);

    // The user's stored choice; without one (or one no longer offered), the
    // system's language when there is a catalogue for it, else Chinese.
    static QString stored(const QLocale& system = QLocale::system());
    // Into the user's conf.ini. False when it could not be written.
    static bool store(const QString& code);

    // Installs the program's catalogue and Qt's own for code into the running
    // application, replacing the ones before; every widget then receives
    // QEvent::LanguageChange. An unknown code gives Chinese.
    static void apply(const QString& code);
    static QString current();

    // Tells the running companion programs to read the choice again.
    static void tellCompanions();
};
