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
    const bool hasEnlarged = enlarged.isValid() && !enlarged.isEmpty();
    const QSize target = hasEnlarged ? enlarged : QSize(4000, 3000);
    const QString targetLabel =
        hasEnlarged ? sizeLabel(target.width(), target.height()) : QString();

    ResolutionList list;
    bool present = false;
    for (int k = 0; k < int(native.size()); ++k) {
        const QSize size = native[std::size_t(k)];
        if (size == target)
            present = true;
        if (target.width() > size.width() && !present) {
            list.enlargedItem = int(list.items.size());
            list.items << targetLabel;
            list.nativeIndex.push_back(k);
            present = true;
        }
        list.items << sizeLabel(size.width(), size.height());
        list.nativeIndex.push_back(k);
    }
    return list;
}
