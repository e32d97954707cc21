// font_preview_bench MODE: one measurement in a fresh process, in milliseconds.
//   open-plain         a plain QListWidget of the display's families, from
//                      filling to its first paint
//   open-uniform       the same with uniform item sizes, as the preview's list
//   open-grid          the font preview with its grid, from show to first paint
//   open-list          the font preview in two list columns, the same
//   scroll-plain       the plain list paged down by Page Down to its last row
//   scroll-grid        the preview's grid paged down the same way
// The family list is read before the clock starts in every mode, as the
// program reads it at start. Page Down repaints every page before the next.
#include "core/settings.h"
#include "platform/fontconfig_faces.h"
#include "ui/font_preview_window.h"
#include "ui/fonts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QListWidget>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <set>

using namespace loftbar;

namespace {

// Calls `done` once every widget of `targets` has painted.
class FirstPaint : public QObject
{
public:
    FirstPaint(std::set<QObject*> targets, std::function<void()> done)
        : m_targets(std::move(targets)), m_done(std::move(done))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_targets.erase(watched) && m_targets.empty()) {
            qApp->removeEventFilter(this);
            // After the paint that is being delivered now has finished.
            QTimer::singleShot(0, qApp, m_done);
        }
        return false;
    }

private:
    std::set<QObject*> m_targets;
    std::function<void()> m_done;
};

// Pages down `view` until its current row is the last, painting each page.
double pageDown(QAbstractItemView* view)
{
    view->setFocus();
    const int last = view->model()->rowCount() - 1;
    QElapsedTimer clock;
    clock.start();
    while (view->currentIndex().row() < last) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
        view->viewport()->repaint();
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The old faces map to the system's, as in the program.
    const GenericFaces faces = genericFaces();
    registerFontSubstitutions({QString::fromStdString(faces.sansSerif),
                               QString::fromStdString(faces.monospace),
                               QString::fromStdString(faces.serif)});
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QStringList families = QFontDatabase::families();
    const bool grid = mode.endsWith(QLatin1String("grid"));

    TBarSettings settings;
    settings.FontsShow = grid;
    std::unique_ptr<QListWidget> plain;
    std::unique_ptr<Tfform> preview;
    // Both windows exist before the clock starts, as the preview is created
    // hidden at program start.
    if (mode.endsWith(QLatin1String("plain")) || mode == QLatin1String("open-uniform")) {
        plain = std::make_unique<QListWidget>();
        plain->setUniformItemSizes(mode == QLatin1String("open-uniform"));
        plain->resize(411, 362);
        plain->winId();
    } else {
        preview = std::make_unique<Tfform>(
            settings, [&families] { return families; }, nullptr);
        // As the bar does once it has painted.
        preview->prepareControls();
    }

    QElapsedTimer clock;
    double result = -1;
    const auto finish = [&] {
        result = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (mode.startsWith(QLatin1String("scroll"))) {
            auto* view =
                plain ? static_cast<QAbstractItemView*>(plain.get())
                      : preview->findChild<QAbstractItemView*>(QStringLiteral("StringGrid1"));
            result = pageDown(view);
        }
        app.quit();
    };

    clock.start();
    std::unique_ptr<FirstPaint> paint;
    if (preview) {
        // Painting comes later, from the event loop.
        preview->show();
        std::set<QObject*> targets{
            preview->findChild<QWidget*>(QStringLiteral("lsampl")),
            preview->findChild<QListWidget*>(QStringLiteral("bolist"))->viewport()};
        if (grid)
            targets.insert(
                preview->findChild<QAbstractItemView*>(QStringLiteral("StringGrid1"))->viewport());
        paint = std::make_unique<FirstPaint>(targets, finish);
    } else if (plain) {
        plain->addItems(families);
        paint = std::make_unique<FirstPaint>(std::set<QObject*>{plain->viewport()}, finish);
        plain->show();
    } else {
        std::fprintf(stderr, "usage: font_preview_bench open-plain|open-uniform|open-grid|"
                             "open-list|scroll-plain|scroll-grid\n");
        return 2;
    }
    app.exec();
    std::printf("%.2f %lld\n", result, static_cast<long long>(families.size()));
    return 0;
}
