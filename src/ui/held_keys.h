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
};

} // namespace loftbar
