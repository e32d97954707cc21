#pragma once

#include <QWidget>

namespace loftbar {

struct TBarSettings;
class WindowIdentity;

// The bar: a borderless strip that stays above all other windows.
class Tsmalf : public QWidget
{
    Q_OBJECT

public:
    Tsmalf(TBarSettings& settings, WindowIdentity* identity, QWidget* parent = nullptr);

    // The application title, which task lists show for the bar.
    void setApplicationTitle(const QString& title);

private:
    void FormCreate();

    TBarSettings& m_settings;
    WindowIdentity* m_identity;
};

} // namespace loftbar
