/*
 * Takes an exclusive, non-blocking flock on a lock file and keeps its descriptor open for the
 * object's lifetime, since the lock lasts only while the descriptor does.
 */
#include "platform/singleinstancelock.h"

#include "platform/runtimedirectory.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SingleInstanceLock::SingleInstanceLock(const QString& folder, const QString& name)
{
    QString dir = folder;
    if (dir.isEmpty()) {
        const std::optional<QString> runtime = runtimeDirectory(&m_error);
        if (!runtime)
            return;
        dir = *runtime;
    }
    const QByteArray path = QFile::encodeName(dir + QLatin1Char('/') + name);
    // Close-on-exec: a program we start must not inherit the lock and keep it
    // after we are gone.
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // O_NOFOLLOW makes a symbolic link at the lock's path fail here rather than lock its target.
    if (m_fd < 0) {
        m_error = QStringLiteral("%1: %2").arg(QFile::decodeName(path),
                                               QString::fromLocal8Bit(strerror(errno)));
        return;
    }
    int rc;
    do {
        // Retried when a signal interrupts the call; LOCK_NB keeps it from waiting for another
        // holder.
        rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        m_state = State::Acquired;
        return;
    }
    // EWOULDBLOCK means another holder; other errors leave Unavailable.
    if (errno == EWOULDBLOCK) {
        m_state = State::HeldElsewhere;
    } else {
        m_error = QStringLiteral("%1: %2").arg(QFile::decodeName(path),
                                               QString::fromLocal8Bit(strerror(errno)));
    }
    ::close(m_fd);
    m_fd = -1;
}

SingleInstanceLock::~SingleInstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
