#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <memory>

namespace loftbar {

// What a message box showed, read while it was open.
struct SeenBox
{
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* owner = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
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
        seen->shown = true;
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        seen->owner = box->parentWidget();
        seen->modality = box->windowModality();
        seen->buttons = box->standardButtons();
        seen->defaultButton = box->defaultButton() ? box->standardButton(box->defaultButton())
                                                   : QMessageBox::NoButton;
        poll->stop();
        poll->deleteLater();
        if (QAbstractButton* button = box->button(answer))
            button->click();
        else
            box->reject();
    });
    poll->start();
    return seen;
}

} // namespace loftbar
