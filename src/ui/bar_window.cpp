#include "ui/bar_window.h"

#include "core/clock.h"
#include "core/launcher.h"
#include "core/settings.h"
#include "core/window_identity.h"
#include "ui/application.h"
#include "ui/fonts.h"
#include "ui/help_window.h"
#include "ui/message_boxes.h"
#include "ui/panel.h"
#include "ui/prompts.h"
#include "ui/screen_follower.h"
#include "ui/session_request.h"
#include "ui/stale_focus.h"
#include "ui/utf8_text.h"
#include "ui/window_class.h"
#include "ui/window_hiding.h"
#include "ui/window_manager_fit.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QStyleOptionMenuItem>
#include <cstdio>

namespace loftbar {

namespace {

// The property of a user entry whose caption is empty.
constexpr const char* EmptyCaption = "loftbarEmptyCaption";

// The bar is the application's window to a screen reader, named in words;
// its X title stays "stay buttons" for scripts.
QAccessibleInterface* barAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String(Tsmalf::staticMetaObject.className()))
        if (auto* bar = qobject_cast<Tsmalf*>(object))
            return new QAccessibleWidget(bar, QAccessible::Window);
    return nullptr;
}

// The user menu. An entry whose caption is empty shows none, as set; its
// action holds the command as its text, which screen readers say instead of
// an unnamed item.
class UserMenu : public QMenu
{
public:
    using QMenu::QMenu;

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override
    {
        QMenu::initStyleOption(option, action);
        if (action->property(EmptyCaption).toBool())
            option->text.clear();
    }
};

// A menu's name for screen readers, which read it from the window title.
void nameMenu(QMenu* menu, const QString& name)
{
    menu->setWindowTitle(name);
    menu->setAccessibleName(name);
}

} // namespace

Tsmalf::Tsmalf(TBarSettings& settings, SystemInfo& system, const Clock& clock, BarActions actions,
               WindowIdentity* identity, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_settings(settings), m_clock(clock), m_actions(std::move(actions)), m_identity(identity),
      m_model(settings, system, clock, *this), m_cd(m_actions.cdPlayer, *this),
      m_bpanel(new Panel(QStringLiteral("bpanel"), QColor(192, 220, 192), this)),
      m_cdpan(new Panel(QStringLiteral("cdpan"), QColor(255, 255, 128), this)),
      m_spanel(new Panel(QStringLiteral("spanel"), QColor(128, 255, 255), this)),
      m_pmenu1(new UserMenu(this)), m_special(new QMenu(QStringLiteral("Special"), m_pmenu1)),
      m_pmediam(new QMenu(this))
{
    static const bool accessibleAsWindow = [] {
        QAccessible::installFactory(barAccessible);
        return true;
    }();
    Q_UNUSED(accessibleAsWindow);
    setObjectName(QStringLiteral("smalf"));
    setWindowTitle(QStringLiteral("stay buttons"));
    setAccessibleName(QStringLiteral("Loftbar"));
    layOut();

    m_bpanel->setText(QStringLiteral("QUILMARK"));
    m_bpanel->setToolTip(QStringLiteral("click to enter, right click to popup menu"));
    m_bpanel->setAccessibleName(QStringLiteral("Status"));
    m_bpanel->setCaptionIsReadOut(true);

    m_cdpan->setText(QStringLiteral(">"));
    m_cdpan->setToolTip(QStringLiteral("play CD [p]"));
    m_cdpan->setAccessibleName(QStringLiteral("CD"));

    m_spanel->setText(QStringLiteral("\u00A9"));
    m_spanel->setToolTip(QStringLiteral("click to close windows [Ctrl Enter], [space] popup "
                                        "menu, [Enter] run dialog, [<-] CD menu"));
    m_spanel->setAccessibleName(QStringLiteral("Session"));

    m_bpanel->setFocusPolicy(Qt::TabFocus);
    m_spanel->setFocusPolicy(Qt::TabFocus);
    m_cdpan->setFocusPolicy(Qt::NoFocus);
    setTabOrder(m_bpanel, m_spanel);
    setFocusProxy(m_bpanel);

    createMenus();
    connect(m_pmenu1, &QMenu::aboutToShow, this, [this] {
        m_model.menuOpened();
        m_model.pmenu1Popup();
    });
    for (Panel* panel : {m_bpanel, m_spanel}) {
        panel->setContextMenuPolicy(Qt::CustomContextMenu);
        // Opened by eventFilter.
        panel->installEventFilter(this);
    }

    connect(m_bpanel, &Panel::clicked, this, [this] { m_model.bpanelClick(); });
    connect(m_bpanel, &Panel::doubleClicked, this, [this] { m_model.bpanelDblClick(); });
    connect(m_bpanel, &Panel::pressed, this,
            [this](QPoint at) { m_model.bpanelMouseDown(at.x(), at.y()); });
    connect(m_bpanel, &Panel::moved, this, [this](QPoint global) {
        // From the pointer's screen place and the corner the bar was sent to:
        // X11 moves windows later, so local positions would lag and jitter.
        m_model.bpanelMouseMove(global.x() - m_settings.Left, global.y() - m_settings.Top);
    });
    connect(m_bpanel, &Panel::released, this, [this] { m_model.bpanelMouseUp(); });
    connect(m_spanel, &Panel::moved, this, [this] { m_model.spanelMouseMove(); });
    connect(m_spanel, &Panel::clicked, this, &Tsmalf::spanelClick);
    connect(m_cdpan, &Panel::moved, this, [this] { m_model.cdpanMouseMove(); });
    createCdMenu();
    qApp->installEventFilter(new StaleFocusRedirect(this));

    m_Timer1.setSingleShot(true);
    m_Timer1.setTimerType(Qt::PreciseTimer);
    connect(&m_Timer1, &QTimer::timeout, this, &Tsmalf::Timer1Timer);

    FormCreate();
    setWindowClass(*this, m_identity, "Tsmalf");
}

Tsmalf::~Tsmalf() = default;

void Tsmalf::FormCreate()
{
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    const QSize desktop = ScreenFollower::desktopSize();
    m_model.FormCreate(desktop.width(), desktop.height());
    m_screens = new ScreenFollower(this);
    connect(m_screens, &ScreenFollower::desktopChanged, this,
            [this](QSize changed) { m_model.desktopChanged(changed.width(), changed.height()); });
    scheduleTick();
    m_cd.CdProbe();
    setUpUserMenu();
}

void Tsmalf::createMenus()
{
    m_pmenu1->setObjectName(QStringLiteral("pmenu1"));
    nameMenu(m_pmenu1, QStringLiteral("User menu"));
    m_pmenu1->setToolTipsVisible(true);
    // Qt would drop a separator at the top or next to another one.
    m_pmenu1->setSeparatorsCollapsible(false);
    for (int k = 1; k <= 16; ++k) {
        auto* entry = m_pmenu1->addAction(QStringLiteral("m%1").arg(k));
        entry->setObjectName(QStringLiteral("m%1").arg(k) + QLatin1Char('1'));
        connect(entry, &QAction::triggered, this, [this, k] {
            m_actions.launcher.StartDirect(m_settings.UserCommand[static_cast<std::size_t>(k - 1)]);
        });
    }
    QAction* n1 = m_pmenu1->addSeparator();
    n1->setObjectName(QStringLiteral("N1"));
    n1->setEnabled(false);

    m_special->setObjectName(QStringLiteral("specialMenu"));
    nameMenu(m_special, QStringLiteral("Special"));
    m_special->setToolTipsVisible(true);
    QAction* special = m_pmenu1->addMenu(m_special);
    special->setObjectName(QStringLiteral("special"));

    addSpecial("Help1", QStringLiteral("&Help"), Qt::Key_F1, &Tsmalf::Help1Click);
    addSpecial("Fonts1", QStringLiteral("&Fonts"), Qt::Key_F2, &Tsmalf::Fonts1Click);
    addSpecial("Control1", QStringLiteral("&Control"), Qt::Key_F3, &Tsmalf::Control1Click)
        ->setToolTip(QStringLiteral("Control panel"));
    addSpecial("Calendar1", QStringLiteral("Ca&lendar"), Qt::Key_F4, &Tsmalf::Calendar1Click);
    addSpecial("Calc1", QStringLiteral("C&alculator"), Qt::Key_F5, &Tsmalf::Calc1Click)
        ->setToolTip(QStringLiteral("Calculator"));
    addSpecial("Dosprompt1", QStringLiteral("&Dos prompt"), Qt::Key_F6, &Tsmalf::Dosprompt1Click);
    // The text after the tab is what the menu shows beside the caption.
    addSpecial("Exit1", QStringLiteral("&Exit program\tShift+Ctrl+F1"),
               QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F1), &Tsmalf::Exit1Click);
    addSpecial("Reboot1", QStringLiteral("&Reboot computer"), {}, &Tsmalf::Reboot1Click);
}

QAction* Tsmalf::addSpecial(const char* name, const QString& caption, const QKeySequence& key,
                            void (Tsmalf::*handler)())
{
    auto* entry = m_special->addAction(caption);
    entry->setObjectName(QString::fromLatin1(name));
    entry->setShortcut(key);
    // Shortcuts of actions that live only in a closed menu never fire.
    entry->setShortcutContext(Qt::WindowShortcut);
    addAction(entry);
    connect(entry, &QAction::triggered, this, handler);
    return entry;
}

void Tsmalf::setUpUserMenu()
{
    const auto entries = userMenuEntries(m_settings);
    const auto actions = m_pmenu1->actions();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        QAction* entry = actions[static_cast<qsizetype>(i)];
        if (!entries[i].visible) {
            entry->setVisible(false);
            continue;
        }
        // A separator keeps no text: styles would draw it as a section title.
        entry->setSeparator(entries[i].separator);
        const bool emptyCaption = !entries[i].separator && entries[i].caption.empty();
        entry->setProperty(EmptyCaption, emptyCaption);
        if (emptyCaption) {
            // Its "&" marks no key.
            entry->setText(fromUtf8(m_settings.UserCommand[i]).replace(u'&', QStringLiteral("&&")));
            continue;
        }
        entry->setText(entries[i].separator ? QString() : fromUtf8(entries[i].caption));
    }
}

void Tsmalf::setRunDialog(QWidget* dialog)
{
    m_runDialog = dialog;
    m_screens->keepOnScreen(dialog);
}

void Tsmalf::setCompanions(QWidget* fontPreview, QWidget* calendar)
{
    m_fontPreview = fontPreview;
    m_calendar = calendar;
    m_screens->keepOnScreen(fontPreview);
    m_screens->keepOnScreen(calendar);
}

void Tsmalf::setScale(const WindowScale& scale)
{
    m_scale = scale;
    layOut();
}

void Tsmalf::layOut()
{
    const WindowScale& s = m_scale;
    setFixedSize(s(QSize(110, 17)));
    setFont(systemFont(s(13)));
    m_bpanel->setGeometry(s(QRect(0, 0, 80, 17)));
    m_bpanel->setFont(msSansSerif(s(13)));
    // The panel's own border, inside the bevel.
    m_bpanel->setMargin(s(1));
    m_cdpan->setGeometry(s(QRect(80, 0, 15, 17)));
    m_spanel->setGeometry(s(QRect(95, 0, 15, 17)));
    m_spanel->setFont(msSansSerif(s(13), true));
    for (Panel* panel : {m_bpanel, m_cdpan, m_spanel})
        panel->setLineWidth(s(1));
}

void Tsmalf::showWindow(QWidget* window)
{
    if (!window)
        return;
    window->show();
    window->raise();
    window->activateWindow();
}

bool Tsmalf::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ContextMenu)
        return QWidget::eventFilter(watched, event);
    // At the pointer's place on the screen, as the click reported it: under
    // openbox Qt places the bar at 0, 0, so a panel's point mapped misses.
    QMenu* menu = watched == m_cdpan ? m_pmediam : m_pmenu1;
    menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
    return true;
}

void Tsmalf::closeEvent(QCloseEvent* event)
{
    // The bar never closes this way; a close request asks about the session.
    // It goes ahead unless answered No, which for a Yes/No box is Yes.
    event->ignore();
    askEndSession(this);
}

void Tsmalf::keyPressEvent(QKeyEvent* event)
{
    // Qt matches window shortcuts against the window it counts active; a key
    // handed on from a hidden dialog (StaleFocusRedirect) arrives unmatched.
    const QKeySequence pressed(event->keyCombination());
    for (QAction* action : actions()) {
        if (action->isEnabled() && !action->shortcut().isEmpty() && action->shortcut() == pressed) {
            action->trigger();
            return;
        }
    }
    // A held key is one press: its repeats never reach here (HeldKeys).
    char32_t character = 0;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        character = event->modifiers().testFlag(Qt::ControlModifier) ? 10 : 13;
    else if (event->key() == Qt::Key_Backspace)
        character = 8;
    else if (event->text().size() == 1)
        character = event->text().front().unicode();
    FormKeyPress(character);
    // The character is not consumed.
    QWidget::keyPressEvent(event);
}

void Tsmalf::FormKeyPress(char32_t character)
{
    switch (barKeyFor(character)) {
    case BarKey::OpenUserMenu: {
        const ScreenPoint at = keyMenuPosition(m_settings, m_scale(1));
        m_pmenu1->popup(QPoint(at.x, at.y));
        break;
    }
    case BarKey::ShowRunDialog:
        showRunDialog();
        break;
    case BarKey::AskEndSession:
        askEndSession(QApplication::activeWindow());
        break;
    case BarKey::CdEject:
        m_cd.CdCommand(CdCommandCode::Eject);
        break;
    case BarKey::CdPlay:
        m_cd.CdCommand(CdCommandCode::Play);
        break;
    case BarKey::CdPrevious:
        m_cd.CdCommand(CdCommandCode::PreviousTrack);
        break;
    case BarKey::CdNext:
        m_cd.CdCommand(CdCommandCode::NextTrack);
        break;
    case BarKey::CdStop:
        m_cd.CdCommand(CdCommandCode::Stop);
        break;
    case BarKey::CdPauseToggle:
        m_cd.CdPauseToggle();
        break;
    case BarKey::OpenCdMenu: {
        const ScreenPoint at = keyMenuPosition(m_settings, m_scale(1));
        m_pmediam->popup(QPoint(at.x, at.y));
        break;
    }
    case BarKey::None:
        break;
    }
}

void Tsmalf::spanelClick()
{
    askEndSession(QApplication::activeWindow());
}

void Tsmalf::askEndSession(QWidget* owner)
{
    if (askLoftbar(QStringLiteral("Want you close Windows sesion?"), owner))
        requestSession(SessionRequest::Logout);
}

void Tsmalf::requestSession(SessionRequest what)
{
    startSessionRequest(m_actions.session, what);
}

void Tsmalf::Help1Click()
{
    if (!m_help)
        m_help = new HelpWindow(this);
    const auto* app = loftbarApp();
    m_help->showHelp(app ? app->helpFile() : QString());
}

void Tsmalf::Fonts1Click()
{
    showWindow(m_fontPreview);
}

void Tsmalf::Calendar1Click()
{
    showWindow(m_calendar);
}

void Tsmalf::Control1Click()
{
    m_actions.launcher.RunCommandLine(m_actions.toolCommand(FixedTool::Control));
}

void Tsmalf::Calc1Click()
{
    m_actions.launcher.RunCommandLine(m_actions.toolCommand(FixedTool::Calculator));
}

void Tsmalf::Dosprompt1Click()
{
    m_actions.launcher.RunCommandLine(m_actions.toolCommand(FixedTool::Terminal));
}

void Tsmalf::Exit1Click()
{
    // The other windows are disabled while it asks. exit(), not quit(): quit
    // would close the bar first, and that asks about the session.
    if (askLoftbar(QStringLiteral("Want you close?"), nullptr))
        QCoreApplication::exit(0);
}

void Tsmalf::Reboot1Click()
{
    if (askLoftbar(QStringLiteral("Want you reboot?"), this))
        requestSession(SessionRequest::Reboot);
}

void Tsmalf::scheduleTick()
{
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
    // The bar's own place. QWidget::move places a frame, by margins Qt last
    // read when the window was reparented: the bar hears nothing of a frame a
    // manager drew for a moment and took away again.
    setGeometry(QRect(QPoint(left, top), size()));
}

void Tsmalf::setApplicationTitle(const std::string& title)
{
    if (auto* app = loftbarApp())
        app->setTitle(fromUtf8(title));
}

void Tsmalf::showRunDialog()
{
    if (!m_runDialog)
        return;
    m_runDialogHiding->cancel();
    m_runDialog->show();
    m_runDialog->raise();
    m_runDialog->activateWindow();
}

void Tsmalf::hideRunDialog()
{
    // The first click of a double-click has just shown it: the hide may
    // overtake the window manager's map.
    m_runDialogHiding->hide(m_runDialog);
}

bool Tsmalf::runDialogVisible() const
{
    return m_runDialog && m_runDialog->isVisible() && !m_runDialogHiding->pending();
}

void Tsmalf::fitToWindowManager(WindowManager& manager)
{
    auto* fit = new WindowManagerFit(*this, manager, [this] {
        setWindowClass(*this, m_identity, "Tsmalf");
        showTitleAsIconName(windowIconText());
    });
    fit->prepare(m_settings.desktopManaged);
}

void Tsmalf::showTitleAsIconName(const QString& title)
{
    setWindowIconText(title);
    if (m_identity) {
        const QByteArray utf8 = title.toUtf8();
        m_identity->setIconName(
            static_cast<std::uintptr_t>(winId()),
            std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    }
}

void Tsmalf::createCdMenu()
{
    m_pmediam->setObjectName(QStringLiteral("pmediam"));
    nameMenu(m_pmediam, QStringLiteral("CD menu"));
    m_pmediam->setToolTipsVisible(true);
    const struct
    {
        const char* name;
        QString caption;
        QString hint;
        void (CdControl::*handler)();
    } entries[] = {
        {"play1", QStringLiteral("&Play"), QStringLiteral("play CD"), &CdControl::play1Click},
        {"Stop1", QStringLiteral("&Stop"), QStringLiteral("stop CD"), &CdControl::Stop1Click},
        {"Next1", QStringLiteral("&Next"), QStringLiteral("next track"), &CdControl::Next1Click},
        {"Prev1", QStringLiteral("P&rev"), QStringLiteral("previous track"),
         &CdControl::Prev1Click},
        {"Eject1", QStringLiteral("&Eject"), QStringLiteral("eject CD"), &CdControl::Eject1Click},
    };
    for (const auto& entry : entries) {
        QAction* action = m_pmediam->addAction(entry.caption);
        action->setObjectName(QString::fromLatin1(entry.name));
        action->setToolTip(entry.hint);
        connect(action, &QAction::triggered, this,
                [this, handler = entry.handler] { (m_cd.*handler)(); });
    }
    connect(m_pmediam, &QMenu::aboutToShow, this, [this] { m_model.menuOpened(); });
    // Its sign says what the CD does: screen readers read it with the hint.
    m_cdpan->setCaptionIsReadOut(true);
    m_cdpan->setContextMenuPolicy(Qt::CustomContextMenu);
    m_cdpan->installEventFilter(this);
    connect(m_cdpan, &Panel::clicked, this, [this] { m_cd.cdpanClick(); });
}

void Tsmalf::setCdCaption(const std::string& caption)
{
    m_cdpan->setText(fromUtf8(caption));
    cdDescriptionChanged();
}

void Tsmalf::setCdHint(const std::string& hint)
{
    m_cdpan->setToolTip(fromUtf8(hint));
    cdDescriptionChanged();
}

void Tsmalf::cdDescriptionChanged()
{
    // The CD panel changes only when the user acts: screen readers hear of it.
    QAccessibleEvent changed(m_cdpan, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

void Tsmalf::showDeviceError(const std::string& reason)
{
    std::fprintf(stderr, "loftbar: %s\n", reason.c_str());
    showMciErrorBox(fromUtf8(reason));
}

} // namespace loftbar
