#pragma once

#include <QDialog>

namespace loftbar {

class WindowIdentity;

// The month calendar.
class Tcalfrm : public QDialog
{
    Q_OBJECT

public:
    explicit Tcalfrm(WindowIdentity* identity, QWidget* parent = nullptr);
};

} // namespace loftbar
