#pragma once

// Answering modal windows in Qt Test cases (header only: the Qt tests link
// Qt Widgets, the other levels never include it).

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace loftbar::testing_support {

// What a message box showed, read while it was open.
struct SeenBox
{
    bool shown = false;
    QString title;
    QString text;
    QString informativeText;
    QString detailedText;
    // Where it showed, frame included, and the screen it showed on.
    QRect frame;
    QRect screen;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* owner = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

inline SeenBox readBox(const QMessageBox& box)
{
    SeenBox seen;
    seen.shown = true;
    seen.title = box.windowTitle();
    seen.text = box.text();
    seen.informativeText = box.informativeText();
    seen.detailedText = box.detailedText();
    seen.frame = box.frameGeometry();
    if (box.screen())
        seen.screen = box.screen()->availableGeometry();
    seen.icon = box.icon();
    seen.owner = box.parentWidget();
    seen.modality = box.windowModality();
    seen.buttons = box.standardButtons();
    seen.defaultButton =
        box.defaultButton() ? box.standardButton(box.defaultButton()) : QMessageBox::NoButton;
    return seen;
}

// Presses `answer` in `box`, or closes it when it has no such button.
inline void pressInBox(QMessageBox& box, QMessageBox::StandardButton answer)
{
    if (QAbstractButton* button = box.button(answer))
        button->click();
    else
        box.reject();
}

// Runs `answer` on each modal window of type T that shows while this object
// lives, from inside that window's own event loop, and counts them. An
// `answer` that returns false is not done yet (the window was not ready for
// it) and runs again at the next look.
template <typename T> class ModalAnswer
{
public:
    template <typename Answer> explicit ModalAnswer(Answer answer)
    {
        if constexpr (std::is_same_v<std::invoke_result_t<Answer&, T*>, bool>)
            m_answer = std::move(answer);
        else
            m_answer = [answer = std::move(answer)](T* window) mutable {
                answer(window);
                return true;
            };
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
            if (window && window->isVisible() && m_answer(window))
                ++m_answered;
        });
        m_timer.start(10);
    }
    int answered() const { return m_answered; }

private:
    std::function<bool(T*)> m_answer;
    QTimer m_timer;
    int m_answered = 0;
};

// Answers every message box that shows while it lives with `answer`, and
// keeps what the last one showed.
class BoxAnswerer
{
public:
    explicit BoxAnswerer(QMessageBox::StandardButton answer,
                         std::function<void(QMessageBox*)> whileShown = {})
        : m_modal([this, answer, whileShown](QMessageBox* box) {
              m_seen = readBox(*box);
              if (whileShown)
                  whileShown(box);
              pressInBox(*box, answer);
          })
    {
    }
    int answered() const { return m_modal.answered(); }
    const SeenBox& seen() const { return m_seen; }

private:
    SeenBox m_seen;
    ModalAnswer<QMessageBox> m_modal;
};

// Answers the next modal message box with `answer` once it shows. Keep the
// returned record alive until the box has been handled.
inline std::shared_ptr<SeenBox> answerNextBox(QMessageBox::StandardButton answer)
{
    auto seen = std::make_shared<SeenBox>();
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [seen, answer, poll] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        *seen = readBox(*box);
        poll->stop();
        poll->deleteLater();
        pressInBox(*box, answer);
    });
    poll->start();
    return seen;
}

} // namespace loftbar::testing_support
