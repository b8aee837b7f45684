#pragma once

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QString>
#include <algorithm>

namespace tillora {

// Tells a barcode scanner from a person at the keyboard. A scanner is a
// keyboard that types the whole code and Enter within a few milliseconds per
// key, far faster than anyone types (a fast typist's keys still come some
// 80 ms apart). The box that takes scans reports each key pressed in it,
// and asks at Enter whether the keys before it were a scan.
class ScannerInput {
public:
    // Keys at most this far apart belong to one scan.
    static constexpr qint64 kMaxGapMs = 30;
    // Fewer keys than this are not taken for a scan: two keys pressed at
    // once by hand can come as close as a scanner's.
    static constexpr int kMinChars = 4;

    ScannerInput() { m_clock.start(); }

    // A key pressed in the box (Enter is not reported). A key that types no
    // character (Backspace, an arrow, a shortcut) or a held key repeating
    // ends any scan.
    void keyPressed(const QKeyEvent& key)
    {
        const QString text = key.text();
        const bool typesText
            = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
        if (!typesText || key.isAutoRepeat()) {
            reset();
            return;
        }
        const qint64 now = m_clock.elapsed();
        if (m_lastAt >= 0 && now - m_lastAt <= kMaxGapMs)
            m_burst += text;
        else
            m_burst = text;
        m_lastAt = now;
    }

    // At Enter: the code a scanner typed right before it, or the empty text
    // when the keys came by hand.
    QString scannedCode() const
    {
        if (m_lastAt < 0 || m_clock.elapsed() - m_lastAt > kMaxGapMs || m_burst.size() < kMinChars)
            return {};
        return m_burst;
    }

    // After Enter has been handled: the next keys start afresh.
    void reset()
    {
        m_burst.clear();
        m_lastAt = -1;
    }

private:
    QElapsedTimer m_clock; // monotonic
    qint64 m_lastAt = -1;
    QString m_burst;
};

} // namespace tillora
