#pragma once

#include <QString>

// Keeps a second copy of the program from running: an exclusive flock on
// DivazuDarozuizer.lock in the runtime folder, held until the object goes or
// the process ends, however it ends.
class SingleInstanceLock
{
public:
    enum class State
    {
        Acquired,
        HeldElsewhere,
        Unavailable, // no usable runtime folder or lock file; see errorString()
    };

    // Locks the file in folder, or in the runtime folder when folder is empty.
    // A companion program locks a file of its own name.
    explicit SingleInstanceLock(const QString& folder = QString(),
                                const QString& name = QStringLiteral("DivazuDarozuizer.lock"));
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    State state() const { return m_state; }
    QString errorString() const { return m_error; }

private:
    int m_fd = -1;
    State m_state = State::Unavailable;
    QString m_error;
};
