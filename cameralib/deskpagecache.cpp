#include "cameralib/deskpagecache.h"

#include "cameralib/deskpage.h"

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
    if (size.isEmpty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pages.count({size.width(), size.height()}))
        return;
    enqueue(size, false);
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
        lock.unlock();
        QImage page = DeskPage::render(size);
        lock.lock();
        Entry& entry = m_pages[{size.width(), size.height()}];
        entry.page = std::move(page);
        entry.drawn = true;
        m_changed.notify_all();
    }
    m_drawing = false;
    m_changed.notify_all();
}
