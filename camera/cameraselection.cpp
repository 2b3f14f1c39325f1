/*
 * Picks which attached camera becomes the main head and which the sub head, scanning cameras in
 * index order and skipping any that are not present. findMainHead takes the first camera matching
 * a model table, or else the first present one, marked byOrder. chooseMainHead first looks for the
 * user's chosen key and falls back to findMainHead. Each chosen head's rotation is read from the
 * rotate text under the key PID&VID by configuredRotation.
 */
#include "camera/cameraselection.h"

namespace {

int rotationFor(const CameraIds& camera, const QString& rotateText)
{
    // Without both identifiers the key would be found inside other entries.
    if (camera.pid.isEmpty() || camera.vid.isEmpty())
        return 0;
    return configuredRotation(rotateText, camera.pid + QLatin1Char('&') + camera.vid);
}

} // namespace

MainHead findMainHead(const std::vector<CameraIds>& cameras, const std::vector<CameraModel>& table,
                      const QString& rotateText)
{
    MainHead head;
    // Cameras form the outer loop, so index order beats table order: a camera at index 0 matching
    // the last model wins over index 2 matching the first.
    for (int i = 0; i < int(cameras.size()); ++i) {
        if (!cameras[i].present)
            continue;
        for (const CameraModel& model : table) {
            if (!model.matches(cameras[i].pid, cameras[i].vid))
                continue;
            head.index = i;
            head.enlargedSize = model.enlargedSize;
            head.configuredRotation = rotationFor(cameras[i], rotateText);
            return head;
        }
    }
    // Reached only when no present camera matched a model, so enlargedSize stays empty.
    for (int i = 0; i < int(cameras.size()); ++i) {
        if (!cameras[i].present)
            continue;
        head.index = i;
        head.configuredRotation = rotationFor(cameras[i], rotateText);
        head.byOrder = true;
        return head;
    }
    return head;
}

MainHead chooseMainHead(const std::vector<CameraIds>& cameras,
                        const std::vector<CameraModel>& table, const QString& rotateText,
                        const QString& chosenKey)
{
    // An empty key skips this loop, leaving the automatic choice.
    for (int i = 0; !chosenKey.isEmpty() && i < int(cameras.size()); ++i) {
        if (!cameras[i].present || cameras[i].key != chosenKey)
            continue;
        MainHead head;
        head.index = i;
        head.chosen = true;
        head.configuredRotation = rotationFor(cameras[i], rotateText);
        // A chosen camera of no known model keeps an empty enlarged size and byOrder stays false.
        for (const CameraModel& model : table)
            if (model.matches(cameras[i].pid, cameras[i].vid)) {
                head.enlargedSize = model.enlargedSize;
                break;
            }
        return head;
    }
    return findMainHead(cameras, table, rotateText);
}

SubHead findSubHead(const std::vector<CameraIds>& cameras, int mainIndex,
                    const std::vector<CameraModel>& subTable)
{
    SubHead head;
    for (int i = 0; i < int(cameras.size()); ++i) {
        // With mainIndex -1 (no main head) no camera is excluded.
        if (i == mainIndex || !cameras[i].present)
            continue;
        head.index = i;
        head.kind = 3;
        // Only the first two table entries can match, giving kind 1 or 2; any other camera stays
        // kind 3.
        for (int k = 0; k < int(subTable.size()) && k < 2; ++k) {
            if (subTable[k].matches(cameras[i].pid, cameras[i].vid)) {
                head.kind = k + 1;
                break;
            }
        }
        return head;
    }
    return head;
}

int configuredRotation(const QString& rotateText, const QString& key)
{
    if (key.isEmpty())
        return 0;
    const qsizetype p = rotateText.indexOf(key);
    if (p < 0)
        return 0;
    // Example: text "3A10&2B16=90|" and key "3A10&2B16" give p 0, separator 9 at '=', q 12, and
    // the digits read give 90.
    const qsizetype separator = p + key.size();
    const qsizetype q = rotateText.indexOf(QLatin1Char('|'), separator);
    // When '|' directly follows the key it is the separator itself and no angle exists.
    if (q <= separator)
        return 0;
    // Read as the C library reads a number: blanks, an optional sign, digits;
    // anything else ends it.
    qsizetype i = separator + 1;
    const auto blank = [](QChar c) {
        return c == QLatin1Char(' ') || (c >= QLatin1Char('\t') && c <= QLatin1Char('\r'));
    };
    while (i < q && blank(rotateText.at(i)))
        ++i;
    bool negative = false;
    if (i < q && (rotateText.at(i) == QLatin1Char('+') || rotateText.at(i) == QLatin1Char('-'))) {
        negative = rotateText.at(i) == QLatin1Char('-');
        ++i;
    }
    int angle = 0;
    for (; i < q; ++i) {
        const QChar c = rotateText.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        // No angle needs more than a few digits; a long run must not overflow.
        if (angle > 100000)
            return 0;
        angle = angle * 10 + (c.unicode() - '0');
    }
    return negative ? -angle : angle;
}
