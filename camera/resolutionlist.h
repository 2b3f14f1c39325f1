#pragma once

#include <QSize>
#include <QStringList>
#include <vector>

// The items of the presenter's resolution box: the camera's native sizes with
// the model's enlarged photo size, when it has one, put before the first
// native size it exceeds.
struct ResolutionList
{
    QStringList items;
    // The native resolution number that each item runs the camera at; the
    // enlarged item runs it at the native size that follows it.
    std::vector<int> nativeIndex;
    // Index of the enlarged item, -1 when there is none.
    int enlargedItem = -1;

    // Native number for an item; -1 for an index outside the list.
    int nativeFor(int item) const;
};

// native: the camera's sizes, largest first. enlarged: the model's enlarged
// photo size, or empty when it has none; then the list holds the native sizes
// only.
ResolutionList buildResolutionList(const std::vector<QSize>& native, QSize enlarged);
