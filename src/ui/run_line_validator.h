#pragma once

#include <QValidator>

namespace loftbar {

// Keeps control characters out of the run line, however text arrives (typed,
// pasted, dropped, from an input method): of text that holds a line break
// only its first line is kept, so a pasted second line never joins the
// command; a tab becomes a blank, and every other control character is
// dropped.
class RunLineValidator final : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override;
};

} // namespace loftbar
