#pragma once

#include <QObject>

namespace loftbar {

// A held key is one press. Installed on the application, it drops every
// auto-repeated key press and shortcut before any window sees it, so a held
// key never starts a program, opens a window, menu or prompt, or answers one.
// Repeats still reach a text field while they edit it, and anywhere while
// they only move (arrows, pages, Home, End, Tab).
class HeldKeys : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // X11 repeats a key as a release and a press at the same time. Qt marks
    // the press as a repeat only where both had arrived when it looked.
    quint32 m_releasedScanCode = 0;
    quint64 m_releasedAt = 0;
};

} // namespace loftbar
