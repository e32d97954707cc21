#pragma once

#include <QPushButton>

namespace loftbar {

// A push button whose access key is a sign ("+"): the style's underline
// would touch it and make it read as another sign ("±"), so the key is
// marked by a line drawn clear below it. The caption and the key (Alt with
// the sign) stay the button's own.
class SignButton : public QPushButton
{
    Q_OBJECT

public:
    SignButton(const QString& caption, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace loftbar
