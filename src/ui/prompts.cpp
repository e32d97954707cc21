#include "ui/prompts.h"

#include "ui/message_box.h"

namespace loftbar {

bool askLoftbar(const QString& text, QWidget* owner)
{
    LoftbarMessageBox box(QMessageBox::Question, QStringLiteral("Loftbar"), text,
                          QMessageBox::Yes | QMessageBox::No, owner);
    box.setObjectName(QStringLiteral("loftbarPrompt"));
    // A stray Enter must not end a session.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace loftbar
