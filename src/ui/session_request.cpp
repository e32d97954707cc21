/*
 * Passes a session request on and reacts to its two callbacks. While the session waits for
 * windows, a filter on the application object swallows input; the end of the request removes it
 * and may open a failure box. Both callbacks share one slot that owns the filter, so a request has
 * at most one, and the slot lives as long as either callback does.
 */
#include "ui/session_request.h"

#include "ui/message_boxes.h"
#include "ui/utf8_text.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <memory>

namespace loftbar {

namespace {

// Swallows the user's input to every window of the program while it lives.
class InputDrop final : public QObject
{
public:
    InputDrop()
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        qApp->installEventFilter(this);
    }
    ~InputDrop() override
    {
        // Override cursors form a stack, so the restore pairs with exactly one set; a copied
        // object would restore twice.
        qApp->removeEventFilter(this);
        QGuiApplication::restoreOverrideCursor();
    }
    InputDrop(const InputDrop&) = delete;
    InputDrop& operator=(const InputDrop&) = delete;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Taken, so that no shortcut fires; the key press that follows
            // is dropped below.
            event->accept();
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return true;
        default:
            return false;
        }
    }
};

} // namespace

void startSessionRequest(SessionControl& session, SessionRequest what)
{
    // Shared, because both lambdas outlive this function and must see the same filter; the outer
    // pointer also keeps them copyable, which a captured unique_ptr would not.
    auto drop = std::make_shared<std::unique_ptr<InputDrop>>();
    SessionReport report;
    report.waitingForWindows = [drop](bool waiting) {
        if (waiting && !*drop)
            *drop = std::make_unique<InputDrop>();
        else if (!waiting)
            drop->reset();
    };
    report.finished = [drop, what](const SessionOutcome& outcome) {
        // Reset before the box opens, or the filter would swallow the input meant to close it.
        drop->reset();
        if (outcome.result == SessionResult::Failed)
            showSessionFailure(fromUtf8(sessionFailureText(what, outcome.reason)));
    };
    session.request(what, std::move(report));
}

} // namespace loftbar
