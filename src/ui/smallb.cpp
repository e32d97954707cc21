/*
 * Puts the bar's three panels, pop-up menu and timer in front of a BarModel. Panel signals become
 * calls on the model, and the model acts on the bar through the private BarView overrides further
 * down. A one-shot timer drives the model's tick and is armed again after each one. Left and Top
 * in the settings object, which the model is given too, are the reference point for dragging.
 */
#include "ui/smallb.h"

#include "core/clock.h"
#include "core/settings.h"
#include "core/window_identity.h"
#include "ui/application.h"
#include "ui/fonts.h"
#include "ui/panel.h"
#include "ui/window_class.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

namespace loftbar {

namespace {

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The whole desktop, every monitor: the X root window.
QSize desktopSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualSize() : QSize(0, 0);
}

} // namespace

// m_model gets *this before the panel pointers are set, since members are built in the order of
// their declaration. The model may therefore keep the view but must not call it until FormCreate.
Tsmalf::Tsmalf(TBarSettings& settings, SystemInfo& system, const Clock& clock,
               WindowIdentity* identity, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_settings(settings), m_clock(clock), m_identity(identity),
      m_model(settings, system, clock, *this),
      m_bpanel(new Panel(QStringLiteral("bpanel"), QColor(192, 220, 192), this)),
      m_cdpan(new Panel(QStringLiteral("cdpan"), QColor(255, 255, 128), this)),
      m_spanel(new Panel(QStringLiteral("spanel"), QColor(128, 255, 255), this)),
      m_pmenu1(new QMenu(this))
{
    setObjectName(QStringLiteral("smalf"));
    setWindowTitle(QStringLiteral("stay buttons"));
    setFont(systemFont(13));

    // The panels lie edge to edge: 0 + 80 = 80, 80 + 15 = 95, and the last ends at 110. A new
    // width for one means moving those to its right.
    m_bpanel->setGeometry(0, 0, 80, 17);
    m_bpanel->setText(QStringLiteral("QUILMARK"));
    m_bpanel->setFont(msSansSerif(13));
    // The panel's own border, inside the bevel.
    m_bpanel->setMargin(1);
    m_bpanel->setToolTip(QStringLiteral("click to enter, right click to popup menu"));

    m_cdpan->setGeometry(80, 0, 15, 17);
    m_cdpan->setText(QStringLiteral(">"));
    m_cdpan->setToolTip(QStringLiteral("play CD [p]"));

    m_spanel->setGeometry(95, 0, 15, 17);
    m_spanel->setText(QStringLiteral("\u00A9"));
    m_spanel->setFont(msSansSerif(13, true));
    m_spanel->setToolTip(QStringLiteral("click to close windows [Ctrl Enter], [space] popup "
                                        "menu, [Enter] run dialog, [<-] CD menu"));

    m_bpanel->setFocusPolicy(Qt::TabFocus);
    m_spanel->setFocusPolicy(Qt::TabFocus);
    // Left out of the Tab order, which runs between the two outer panels; focus given to the bar
    // itself lands on m_bpanel through the proxy.
    m_cdpan->setFocusPolicy(Qt::NoFocus);
    setTabOrder(m_bpanel, m_spanel);
    setFocusProxy(m_bpanel);

    m_pmenu1->setObjectName(QStringLiteral("pmenu1"));
    // Hooked to the menu rather than to the panels, so the model hears of the opening before the
    // menu appears, whichever panel brought it up.
    connect(m_pmenu1, &QMenu::aboutToShow, this, [this] {
        m_model.menuOpened();
        m_model.pmenu1Popup();
    });
    for (Panel* panel : {m_bpanel, m_spanel}) {
        panel->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(panel, &QWidget::customContextMenuRequested, this,
                [this, panel](QPoint at) { m_pmenu1->popup(panel->mapToGlobal(at)); });
    }

    connect(m_bpanel, &Panel::clicked, this, [this] { m_model.bpanelClick(); });
    connect(m_bpanel, &Panel::doubleClicked, this, [this] { m_model.bpanelDblClick(); });
    connect(m_bpanel, &Panel::pressed, this,
            [this](QPoint at) { m_model.bpanelMouseDown(at.x(), at.y()); });
    // With the bar sent to Left 450, a pointer at screen x 500 is passed on as 50, even if the
    // window has not arrived there yet.
    connect(m_bpanel, &Panel::moved, this, [this](QPoint global) {
        // From the pointer's screen place and the corner the bar was sent to:
        // X11 moves windows later, so local positions would lag and jitter.
        m_model.bpanelMouseMove(global.x() - m_settings.Left, global.y() - m_settings.Top);
    });
    connect(m_bpanel, &Panel::released, this, [this] { m_model.bpanelMouseUp(); });
    connect(m_spanel, &Panel::moved, this, [this] { m_model.spanelMouseMove(); });
    connect(m_cdpan, &Panel::moved, this, [this] { m_model.cdpanMouseMove(); });

    // Single-shot, as each delay is worked out afresh; precise, as Qt's default coarse timer may
    // be off by about 5 percent.
    m_Timer1.setSingleShot(true);
    m_Timer1.setTimerType(Qt::PreciseTimer);
    connect(&m_Timer1, &QTimer::timeout, this, &Tsmalf::Timer1Timer);

    // Comes after the panels and the timer are set up, because the model may now call back into
    // the view and the first tick is scheduled.
    FormCreate();
    setWindowClass(*this, m_identity, "Tsmalf");
}

// The panels and the menu are children of the bar and go with it; the run dialog is only pointed
// to and is not deleted here.
Tsmalf::~Tsmalf() = default;

void Tsmalf::FormCreate()
{
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    const QSize desktop = desktopSize();
    m_model.FormCreate(desktop.width(), desktop.height());
    scheduleTick();
}

void Tsmalf::scheduleTick()
{
    // Measured from the present time, so a late tick or a slow one does not push all later ones
    // back.
    const auto delay = delayToNextTick(m_clock.now());
    m_Timer1.start(static_cast<int>(delay.count()));
}

void Tsmalf::Timer1Timer()
{
    m_model.Timer1Timer();
    scheduleTick();
}

void Tsmalf::setStatusCaption(const std::string& caption)
{
    m_bpanel->setText(fromUtf8(caption));
}

void Tsmalf::setDragCursor(bool drag)
{
    if (drag)
        m_bpanel->setCursor(Qt::DragMoveCursor);
    else
        m_bpanel->unsetCursor();
}

void Tsmalf::moveBar(int left, int top)
{
    move(left, top);
}

void Tsmalf::setApplicationTitle(const std::string& title)
{
    if (auto* app = loftbarApp())
        app->setTitle(fromUtf8(title));
}

void Tsmalf::showRunDialog()
{
    // Null until setRunDialog is called; until then showing and hiding do nothing and the dialog
    // counts as not visible.
    if (!m_runDialog)
        return;
    m_runDialog->show();
    // show() does nothing for a dialog that is already open, so raising and activating are what
    // bring it forward from behind other windows.
    m_runDialog->raise();
    m_runDialog->activateWindow();
}

void Tsmalf::hideRunDialog()
{
    if (m_runDialog)
        m_runDialog->hide();
}

bool Tsmalf::runDialogVisible() const
{
    return m_runDialog && m_runDialog->isVisible();
}

void Tsmalf::showTitleAsIconName(const QString& title)
{
    setWindowIconText(title);
    if (m_identity) {
        // Held in a named variable because the string_view only points into its bytes, which must
        // last through the call.
        const QByteArray utf8 = title.toUtf8();
        m_identity->setIconName(
            static_cast<std::uintptr_t>(winId()),
            std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    }
}

} // namespace loftbar
