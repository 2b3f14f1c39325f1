/*
 * Gives the dialog's default answers: each query returns false, an empty text, an invalid colour,
 * 0 or -1, and each setter and action drops its argument. A subclass overrides only the parts it
 * really has.
 */
#include "settings/settingscontext.h"

SettingsContext::~SettingsContext() = default;

bool SettingsContext::hasLauncher() const
{
    return false;
}

QString SettingsContext::dataFolder() const
{
    return QString();
}

QString SettingsContext::imageFolder() const
{
    return QString();
}

void SettingsContext::setImageFolder(const QString&) {}

QString SettingsContext::pptProgram() const
{
    return QString();
}

void SettingsContext::setPptProgram(const QString&) {}

void SettingsContext::setPictureFormat(const QString&) {}

int SettingsContext::language() const
{
    return 0;
}

void SettingsContext::setLanguage(int) {}

bool SettingsContext::hasPresenter() const
{
    return false;
}

int SettingsContext::mainCameraIndex() const
{
    // -1 names no camera; the dialog passes it as is to the library's mirror and black-and-white
    // calls.
    return -1;
}

QColor SettingsContext::backgroundColor() const
{
    return QColor();
}

void SettingsContext::nextBackground() {}

void SettingsContext::swapHeads() {}

void SettingsContext::showSubCamera() {}

void SettingsContext::chooseCamera(const QString&) {}
