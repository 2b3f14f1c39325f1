#pragma once

#include <QString>

#include <memory>
#include <vector>

class CameraSession;
class QWidget;

// The cameras by index. An index belongs to one physical camera for the life
// of the process: unplugged and plugged back, it gets its old index; a new
// camera takes the lowest index whose camera is absent. GUI thread only.
class CameraRegistry
{
public:
    static CameraRegistry& instance();

    // Takes in the cameras present now; streaming cameras that are still
    // there go on untouched. Repeatable.
    bool init();
    // Closes and drops every camera; indices stay reserved.
    void uninit();

    // 0 before init: the highest present index + 1 after.
    int count() const { return m_count; }
    // Null outside 0 .. count()-1.
    CameraSession* session(int index) const;
    CameraSession* sessionForWidget(const QWidget* widget) const;

private:
    CameraRegistry();
    ~CameraRegistry();
    int slotFor(const QString& key, const std::vector<bool>& taken);
    CameraSession* sessionAt(int slot);

    std::vector<std::unique_ptr<CameraSession>> m_sessions;
    // The camera key each index belongs to.
    std::vector<QString> m_keys;
    int m_count = 0;
};
