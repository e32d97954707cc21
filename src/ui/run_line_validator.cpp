#include "ui/run_line_validator.h"

namespace loftbar {

namespace {

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case 0x0085: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}

bool isControl(QChar c)
{
    return c.category() == QChar::Other_Control || isLineBreak(c);
}

} // namespace

QValidator::State RunLineValidator::validate(QString& input, int& pos) const
{
    // The line never holds a break, so one here came with the text just put
    // in, which ends at the cursor: what stood after the cursor stays.
    qsizetype lineBreak = -1;
    for (qsizetype i = 0; i < input.size() && lineBreak < 0; ++i)
        if (isLineBreak(input.at(i)))
            lineBreak = i;
    if (lineBreak >= 0) {
        const qsizetype end = lineBreak < pos ? pos : input.size();
        input.remove(lineBreak, end - lineBreak);
        pos = static_cast<int>(lineBreak);
    }
    for (qsizetype i = input.size(); i-- > 0;) {
        // A tab parts words as a blank does: dropped, it would join two.
        if (input.at(i) == u'\t') {
            input[i] = u' ';
        } else if (isControl(input.at(i))) {
            input.remove(i, 1);
            if (i < pos)
                --pos;
        }
    }
    return Acceptable;
}

} // namespace loftbar
