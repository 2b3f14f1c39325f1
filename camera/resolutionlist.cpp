/*
 * Builds the box in one pass over the native sizes; nativeFor() maps a chosen item back to a
 * native index.
 */
#include "camera/resolutionlist.h"

namespace {

QString sizeLabel(int width, int height)
{
    return QStringLiteral("%1x%2").arg(width).arg(height);
}

} // namespace

int ResolutionList::nativeFor(int item) const
{
    if (item < 0 || item >= int(nativeIndex.size()))
        return -1;
    return nativeIndex[std::size_t(item)];
}

ResolutionList buildResolutionList(const std::vector<QSize>& native, QSize enlarged)
{
    ResolutionList list;
    // Without an enlarged size the list is the camera's own sizes alone.
    bool placed = !enlarged.isValid() || enlarged.isEmpty();
    for (int k = 0; k < int(native.size()); ++k) {
        const QSize size = native[std::size_t(k)];
        if (size == enlarged)
            placed = true;
        // Only widths are compared. Native 3840x2160 and 1920x1080 with enlarged 2560x1440 give
        // items 3840x2160, 2560x1440, 1920x1080 and indices 0, 1, 1.
        if (enlarged.width() > size.width() && !placed) {
            list.enlargedItem = int(list.items.size());
            list.items << sizeLabel(enlarged.width(), enlarged.height());
            list.nativeIndex.push_back(k);
            placed = true;
        }
        list.items << sizeLabel(size.width(), size.height());
        list.nativeIndex.push_back(k);
    }
    return list;
}
