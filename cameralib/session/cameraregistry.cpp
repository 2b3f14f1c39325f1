#include "cameralib/session/cameraregistry.h"

#include "cameralib/devices/cameradevicefactory.h"
#include "cameralib/session/camerasession.h"
#include "cameralib/session/camerasessionprivate.h"

#include <algorithm>

CameraRegistry& CameraRegistry::instance()
{
    static CameraRegistry registry;
    return registry;
}

CameraRegistry::CameraRegistry() = default;
CameraRegistry::~CameraRegistry() = default;

CameraSession* CameraRegistry::sessionAt(int slot)
{
    while (int(m_sessions.size()) <= slot) {
        m_sessions.push_back(std::make_unique<CameraSession>(int(m_sessions.size())));
        m_keys.emplace_back();
    }
    return m_sessions[std::size_t(slot)].get();
}

int CameraRegistry::slotFor(const QString& key, const std::vector<bool>& taken)
{
    const auto known = std::find(m_keys.begin(), m_keys.end(), key);
    if (known != m_keys.end() && !taken[std::size_t(known - m_keys.begin())])
        return int(known - m_keys.begin());
    // Known cameras have claimed theirs already: what is left is free.
    for (std::size_t i = 0; i < m_sessions.size(); ++i)
        if (!taken[i])
            return int(i);
    return int(m_sessions.size());
}

bool CameraRegistry::init()
{
    auto devices = CameraDeviceFactory::enumerate();
    // Known cameras first, so that they get their old indices back before a
    // new camera looks for a free one.
    std::stable_partition(devices.begin(), devices.end(), [this](const auto& device) {
        return std::find(m_keys.begin(), m_keys.end(), device->info().key) != m_keys.end();
    });
    std::vector<bool> taken(m_sessions.size() + devices.size(), false);
    for (auto& device : devices) {
        const QString key = device->info().key;
        const int slot = slotFor(key, taken);
        CameraSessionPrivate* d = sessionAt(slot)->d();
        taken[std::size_t(slot)] = true;
        m_keys[std::size_t(slot)] = key;
        // A camera that streams on keeps its device and stream; any other
        // takes the fresh device, since an old one may hold a dead node.
        if (d->isStreaming() && d->isPresent() && d->deviceKey() == key)
            continue;
        d->attach(std::move(device));
    }
    int count = 0;
    for (std::size_t i = 0; i < m_sessions.size(); ++i) {
        if (taken[i])
            count = int(i) + 1;
        else if (m_sessions[i]->d()->device())
            m_sessions[i]->d()->detach();
    }
    m_count = count;
    return true;
}

void CameraRegistry::uninit()
{
    for (const auto& session : m_sessions)
        session->d()->detach();
    m_count = 0;
}

CameraSession* CameraRegistry::session(int index) const
{
    if (index < 0 || index >= m_count)
        return nullptr;
    return m_sessions[std::size_t(index)].get();
}

CameraSession* CameraRegistry::sessionForWidget(const QWidget* widget) const
{
    if (!widget)
        return nullptr;
    for (int i = 0; i < m_count; ++i) {
        CameraSessionPrivate* d = m_sessions[std::size_t(i)]->d();
        if (d->previewWidget() == widget ||
            static_cast<const QWidget*>(d->previewChild()) == widget)
            return m_sessions[std::size_t(i)].get();
    }
    return nullptr;
}
