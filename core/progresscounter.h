#pragma once

#include <QtGlobal>

#include <functional>

// Told how far a long loop of the model has come: `done` of `total` items.
// The model knows nothing of who listens; the window shows it.
using ProgressCallback = std::function<void(qint64 done, qint64 total)>;

// Counts the items of one loop and tells the callback every `interval`
// items and, once the loop has told anything, at its end. A loop shorter
// than `interval` tells nothing, so small documents never show progress.
class ProgressCounter
{
public:
    static constexpr qint64 interval = 256;

    ProgressCounter(const ProgressCallback &callback, qint64 total)
        : m_callback(callback), m_total(total)
    {
    }
    ~ProgressCounter()
    {
        if (m_callback && m_done >= interval && m_done % interval != 0)
            m_callback(m_done, m_total);
    }
    ProgressCounter(const ProgressCounter &) = delete;
    ProgressCounter &operator=(const ProgressCounter &) = delete;

    void advance()
    {
        if (++m_done % interval == 0 && m_callback)
            m_callback(m_done, m_total);
    }

private:
    const ProgressCallback &m_callback;
    const qint64 m_total;
    qint64 m_done = 0;
};
