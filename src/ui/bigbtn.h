#pragma once

#include <QDialog>

namespace loftbar {

class WindowIdentity;

// The run dialog, in which a command is typed or browsed and started.
class Tbigf : public QDialog
{
    Q_OBJECT

public:
    explicit Tbigf(WindowIdentity* identity, QWidget* parent = nullptr);
};

} // namespace loftbar
