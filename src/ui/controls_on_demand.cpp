/*
 * Runs a subclass's makeControls once, before the dialog first becomes visible or earlier on
 * request.
 */
#include "ui/controls_on_demand.h"

namespace loftbar {

void ControlsOnDemandDialog::setVisible(bool visible)
{
    if (visible)
        prepareControls();
    QDialog::setVisible(visible);
}

void ControlsOnDemandDialog::prepareControls()
{
    if (m_controlsMade)
        return;
    // Set first, so that a nested call returns at once.
    m_controlsMade = true;
    makeControls();
}

} // namespace loftbar
