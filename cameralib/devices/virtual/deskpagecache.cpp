#include "cameralib/devices/virtual/deskpagecache.h"

#include "cameralib/devices/virtual/deskpage.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThreadPool>

#include <algorithm>

namespace {

// Pages of sizes no camera streams any more are let go beyond this many.
constexpr std::size_t KeptPages = 4;

} // namespace

DeskPageCache& DeskPageCache::instance()
{
    static DeskPageCache cache;
    return cache;
}

void DeskPageCache::prepare(const QSize& size)
{
    if (size.isEmpty())
        return;
    const Key key(size.width(), size.height());
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pages.count(key))
        return;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        enqueue(size, false);
        return;
    }
    if (m_desks.count(key))
        return;
    m_desks[key] = Desk();
    // Needs nothing but memory: it never waits, so a page waiting for it on
    // another thread of the pool cannot hold it up.
    QThreadPool::globalInstance()->start([this, size, key] {
        QImage desk = DeskPage::woodenDesk(size);
        std::lock_guard<std::mutex> lock(m_mutex);
        Desk& entry = m_desks[key];
        entry.image = std::move(desk);
        entry.drawn = true;
        m_changed.notify_all();
    });
}

QImage DeskPageCache::page(const QSize& size)
{
    const Key key(size.width(), size.height());
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        const auto it = m_pages.find(key);
        if (it != m_pages.end() && it->second.drawn)
            return it->second.page;
        if (it == m_pages.end()) {
            enqueue(size, true);
        } else {
            // Prepared but not started: ahead of the rest.
            const auto queued = std::find(m_queue.begin(), m_queue.end(), size);
            if (queued != m_queue.end() && queued != m_queue.begin()) {
                m_queue.erase(queued);
                m_queue.push_front(size);
            }
        }
        // Waking without the page: it was drawn and let go, or forgotten.
        m_changed.wait(lock);
    }
}

void DeskPageCache::stopDrawing()
{
    DeskPageCache& cache = instance();
    std::unique_lock<std::mutex> lock(cache.m_mutex);
    cache.m_stopRegistered = false;
    for (const QSize& size : cache.m_queue)
        cache.m_pages.erase({size.width(), size.height()});
    cache.m_queue.clear();
    cache.m_changed.wait(lock, [&cache] { return !cache.m_drawing; });
    // Anyone waiting for a forgotten page queues it again.
    cache.m_changed.notify_all();
}

void DeskPageCache::enqueue(const QSize& size, bool urgent)
{
    if (m_pages.size() >= KeptPages) {
        for (auto it = m_pages.begin(); it != m_pages.end();)
            it = it->second.drawn ? m_pages.erase(it) : std::next(it);
    }
    m_pages[{size.width(), size.height()}] = Entry();
    if (urgent)
        m_queue.push_front(size);
    else
        m_queue.push_back(size);
    if (m_drawing)
        return;
    m_drawing = true;
    if (!m_stopRegistered) {
        m_stopRegistered = true;
        qAddPostRoutine(&DeskPageCache::stopDrawing);
    }
    // Qt spreads a large paint over its global thread pool unless the painting
    // thread belongs to that pool; painting inside it keeps a page in one
    // thread, so a page drawn while the windows are set up takes one core, and
    // ThreadSanitizer (blind to Qt's own locking) can follow.
    QThreadPool::globalInstance()->start([this] { drawQueued(); });
}

void DeskPageCache::drawQueued()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_queue.empty()) {
        const QSize size = m_queue.front();
        m_queue.pop_front();
        QImage desk = takeDesk(size, lock);
        lock.unlock();
        QImage page = desk.isNull() ? DeskPage::render(size) : DeskPage::layPage(std::move(desk));
        lock.lock();
        Entry& entry = m_pages[{size.width(), size.height()}];
        entry.page = std::move(page);
        entry.drawn = true;
        m_changed.notify_all();
    }
    m_drawing = false;
    m_changed.notify_all();
}

QImage DeskPageCache::takeDesk(const QSize& size, std::unique_lock<std::mutex>& lock)
{
    const Key key(size.width(), size.height());
    if (!m_desks.count(key))
        return QImage();
    m_changed.wait(lock, [this, &key] { return m_desks[key].drawn; });
    QImage desk = std::move(m_desks[key].image);
    m_desks.erase(key);
    return desk;
}
