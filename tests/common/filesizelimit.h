#pragma once

#include <csignal>
#include <sys/resource.h>

// While alive, files of this process cannot grow past the given size, as on a
// full disk: writes fail with EFBIG instead of the process being killed by
// SIGXFSZ. ok() is false where the limit cannot be lowered.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes) : m_oldHandler(std::signal(SIGXFSZ, SIG_IGN))
    {
        m_saved = getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        if (!m_saved)
            return;
        rlimit lowered = m_old;
        lowered.rlim_cur = bytes;
        m_ok = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit() { restore(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool ok() const { return m_ok; }

    // Lifts the limit before the end of the scope.
    void restore()
    {
        if (m_restored)
            return;
        m_restored = true;
        if (m_saved)
            setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    void (*m_oldHandler)(int);
    rlimit m_old{};
    bool m_saved = false;
    bool m_ok = false;
    bool m_restored = false;
};
