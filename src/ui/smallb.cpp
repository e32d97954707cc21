#include "ui/smallb.h"

#include "core/settings.h"
#include "core/window_identity.h"
#include "ui/window_class.h"

namespace loftbar {

Tsmalf::Tsmalf(TBarSettings& settings, WindowIdentity* identity, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_settings(settings), m_identity(identity)
{
    setObjectName(QStringLiteral("smalf"));
    setWindowTitle(QStringLiteral("stay buttons"));
    FormCreate();
    setWindowClass(*this, m_identity, "Tsmalf");
}

void Tsmalf::FormCreate()
{
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    move(m_settings.Left, m_settings.Top);
}

void Tsmalf::setApplicationTitle(const QString& title)
{
    setWindowIconText(title);
    if (m_identity) {
        const QByteArray utf8 = title.toUtf8();
        m_identity->setIconName(static_cast<std::uintptr_t>(winId()),
                                std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    }
}

} // namespace loftbar
