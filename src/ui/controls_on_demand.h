#pragma once

#include <QDialog>

namespace loftbar {

// A dialog that exists from the start but makes its controls only when asked
// ahead (prepareControls) or at its first opening, whichever comes first:
// making them loads faces and data the bar's start does not need.
class ControlsOnDemandDialog : public QDialog
{
    Q_OBJECT

public:
    using QDialog::QDialog;

    void setVisible(bool visible) override;
    // Makes the controls, if not made yet.
    void prepareControls();

protected:
    bool controlsMade() const { return m_controlsMade; }
    virtual void makeControls() = 0;

private:
    bool m_controlsMade = false;
};

} // namespace loftbar
