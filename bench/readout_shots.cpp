// Draws the bar's panels with every kind of read-out at a given scale and
// writes each as a PNG, so that two builds can be compared pixel for pixel
// (bench/readout_pixels). Run on any Qt platform: offscreen or X11.
//   readout_shots FOLDER SCALE
#include "ui/fonts.h"
#include "ui/panel.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>

using namespace loftbar;

int main(int argc, char** argv)
{
    // Built before the arguments are counted, because QApplication takes Qt's own options, such as
    // -platform, out of argc and argv.
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const qreal factor = QString::fromLocal8Bit(argv[2]).toDouble();
    // Scales a length and rounds it to whole pixels: at 1.25 the height of 17 becomes 21, and at
    // 1.5 the font size of 13 becomes 20.
    const auto s = [factor](int pixels) { return qRound(pixels * factor); };
    registerFontSubstitutions();

    // `font` and `margin` are scaled already when the table is built, while `width` is in unscaled
    // pixels and is scaled at the panel.
    struct Kind
    {
        const char* name;
        int width;
        QFont font;
        int margin;
        QStringList captions;
    };
    const QList<Kind> kinds = {
        {"bpanel",
         80,
         msSansSerif(s(13)),
         s(1),
         {QStringLiteral("QUILMARK"), QStringLiteral("01:47:09"), QStringLiteral("12:00:00 AM"),
          QStringLiteral("23:59:59"), QStringLiteral("04/01/2027"), QStringLiteral("1/4/27"),
          QStringLiteral("2027-01-04"), QStringLiteral("4095 kB"), QStringLiteral("65843212 kB"),
          QStringLiteral("1048576 kB"), QStringLiteral("123456789 kB"),
          QStringLiteral("16777215 RAM"), QStringLiteral("4096 RAM"), QStringLiteral("6:1"),
          QStringLiteral("3:10"), QStringLiteral("-20,1"), QStringLiteral("-32768,-32768"),
          QStringLiteral("1000,700")}},
        {"cdpan",
         15,
         systemFont(s(13)),
         0,
         {QStringLiteral(">"), QStringLiteral("||"), QStringLiteral("-"), QStringLiteral("x"),
          QStringLiteral("12"), QStringLiteral("?")}},
        {"spanel", 15, msSansSerif(s(13), true), 0, {QString(QChar(0xa9))}},
    };
    int written = 0;
    for (const Kind& kind : kinds) {
        Panel panel(QString::fromLatin1(kind.name), Qt::gray, nullptr);
        panel.setFont(kind.font);
        panel.setMargin(kind.margin);
        panel.setLineWidth(s(1));
        panel.setFixedSize(s(kind.width), s(17));
        int index = 0;
        for (const QString& caption : kind.captions) {
            panel.setText(caption);
            // Files are numbered by the caption's place in its list, as in bpanel-0.png. A caption
            // put in the middle renames the ones after it, and two builds then no longer pair up;
            // new ones belong at the end.
            const QString file = folder.filePath(
                QStringLiteral("%1-%2.png").arg(QLatin1String(kind.name)).arg(index++));
            // grab() renders the panel without it being shown. A failed save ends the run, and the
            // images written before it stay in the folder.
            if (!panel.grab().save(file))
                return 1;
            ++written;
        }
    }
    return written > 0 ? 0 : 1;
}
