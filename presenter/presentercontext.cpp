/*
 * Default context for a presenter that runs alone. The data folder comes from dataDirectory, every
 * other query returns an empty text or null, and every action does nothing.
 */
#include "presenter/presentercontext.h"

#include "platform/folders.h"

PresenterContext::~PresenterContext() = default;

QString PresenterContext::dataFolder() const
{
    return dataDirectory();
}

QString PresenterContext::imageFolder() const
{
    return QString();
}

QString PresenterContext::pictureFormat() const
{
    return QString();
}

QThumbWidget* PresenterContext::thumbnail() const
{
    return nullptr;
}

void PresenterContext::setFrozenSignVisible(bool) {}

QWidget* PresenterContext::createSnapshotWindow()
{
    return nullptr;
}

SubCameraWindow PresenterContext::createSubCameraWindow(int)
{
    return {};
}

void PresenterContext::runSettings() {}

void PresenterContext::showCompareWithLive() {}

void PresenterContext::mainHeadChanged() {}

void PresenterContext::toggleDockSide() {}
