#pragma once

#include <QDialog>

namespace loftbar {

class WindowIdentity;

// The font preview: every screen font drawn in its own face.
class Tfform : public QDialog
{
    Q_OBJECT

public:
    explicit Tfform(WindowIdentity* identity, QWidget* parent = nullptr);
};

} // namespace loftbar
