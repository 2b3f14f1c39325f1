#pragma once

#include <QImage>
#include <QSize>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

// The generated desk pages of the virtual cameras, by size, shared by every
// camera and stream restart. A page takes a moment to draw at 4K, so it can be
// asked for early and drawn in the background while the program sets up its
// windows; opening the stream then waits only for what is left. Pages are
// drawn one at a time, on one thread of Qt's global pool. Asked for before the
// QGuiApplication exists, only the bare desk is drawn, and the page is laid on
// it once asked for again. Any thread.
class DeskPageCache
{
public:
    static DeskPageCache& instance();

    // Starts drawing the page of size in the background unless it is drawn or
    // on its way. Without a QGuiApplication, which the page's text needs, draws
    // only the bare desk, unless it is drawn or on its way.
    void prepare(const QSize& size);
    // The page of size (Format_BGR888): at once when drawn, else once drawn,
    // ahead of pages only prepared.
    QImage page(const QSize& size);
    DeskPageCache(const DeskPageCache&) = delete;
    DeskPageCache& operator=(const DeskPageCache&) = delete;

private:
    DeskPageCache() = default;

    using Key = std::pair<int, int>;
    struct Entry
    {
        QImage page;
        bool drawn = false;
    };
    // A bare desk drawn before the application, until its page takes it.
    struct Desk
    {
        QImage image;
        bool drawn = false;
    };

    // Drawing needs the fonts, which go with the application object: as it
    // goes, waits for the page being drawn and forgets the ones not started.
    static void stopDrawing();
    // Queues size (first when urgent); the caller holds m_mutex.
    void enqueue(const QSize& size, bool urgent);
    void drawQueued();
    // The bare desk drawn ahead for size, waited for when on its way; a null
    // image when there is none. The caller holds lock.
    QImage takeDesk(const QSize& size, std::unique_lock<std::mutex>& lock);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<Key, Entry> m_pages;
    std::map<Key, Desk> m_desks;
    std::deque<QSize> m_queue;
    bool m_drawing = false;
    bool m_stopRegistered = false;
};
