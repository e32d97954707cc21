#include "ui/prompts.h"

#include <QMessageBox>

namespace loftbar {

bool askLoftbar(const QString& text, QWidget* owner)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Loftbar"), text,
                    QMessageBox::Yes | QMessageBox::No, owner);
    box.setObjectName(QStringLiteral("loftbarPrompt"));
    box.setTextFormat(Qt::PlainText);
    // A stray Enter must not end a session.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace loftbar
