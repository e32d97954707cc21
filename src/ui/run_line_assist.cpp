#include "ui/run_line_assist.h"

#include <QAccessible>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace loftbar {

namespace {

constexpr int VisibleRows = 8;

bool isEnter(const QKeyEvent& key)
{
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

} // namespace

RunLineAssist::RunLineAssist(QLineEdit& edit, QWidget& dialog, HistoryStore* history,
                             NameSource* names, ApplicationSource* applications)
    : QObject(&dialog), m_edit(edit), m_dialog(dialog), m_historyStore(history), m_names(names),
      m_applicationSource(applications)
{
    connect(&m_edit, &QLineEdit::textEdited, this, [this] {
        m_typedLine.reset();
        m_typing = true;
        refreshPopup();
    });
    // Typing, Escape, Browse or the about text: the next Up starts again
    // from the newest line.
    connect(&m_edit, &QLineEdit::textChanged, this, [this] {
        if (!m_stepping)
            m_stepper.reset();
    });
    // Installed after the dialog's own filter, so this one sees keys first.
    m_edit.installEventFilter(this);
    m_dialog.installEventFilter(this);
}

QListWidget& RunLineAssist::popup()
{
    if (m_popup)
        return *m_popup;
    // Made at the first entries, so the start of the program pays nothing.
    m_popup = new QListWidget(&m_dialog);
    // A tool tip window never takes the focus, so typing stays in the line.
    m_popup->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    m_popup->setAttribute(Qt::WA_ShowWithoutActivating);
    m_popup->setObjectName(QStringLiteral("completions"));
    m_popup->setAccessibleName(QStringLiteral("Completions"));
    m_popup->setFocusPolicy(Qt::NoFocus);
    m_popup->setFont(m_edit.font());
    m_popup->setUniformItemSizes(true);
    m_popup->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_popup->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_popup, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The click's own time would be better, but Qt does not hand it on.
        acceptEntry(m_popup->row(item), 0);
    });
    return *m_popup;
}

bool RunLineAssist::popupOpen() const
{
    return m_popup && m_popup->isVisible();
}

bool RunLineAssist::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_edit) {
        if (event->type() == QEvent::KeyPress)
            return editKey(*static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::FocusOut)
            stopOffering();
    } else if (watched == &m_dialog) {
        switch (event->type()) {
        case QEvent::Show:
            if (!std::exchange(m_shown, true)) {
                // After the dialog has mapped: nothing here may delay it.
                QTimer::singleShot(0, this, &RunLineAssist::firstShown);
            }
            break;
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::WindowDeactivate:
            stopOffering();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void RunLineAssist::firstShown()
{
    if (m_historyStore) {
        m_historyStore->load([this](std::vector<std::string> lines) {
            // Lines started before the file was read stay in front.
            RunHistory merged;
            merged.replace(std::move(lines));
            for (auto it = m_history.lines().rbegin(); it != m_history.lines().rend(); ++it)
                merged.remember(*it);
            m_history = std::move(merged);
        });
    }
    if (m_names) {
        m_names->watchPrograms([this](std::vector<std::string> programs) {
            m_programs = std::move(programs);
            // Names that arrive while the user types are offered at once.
            if (m_typing)
                refreshPopup();
        });
    }
    if (m_applicationSource) {
        m_applicationSource->watchApplications([this](std::vector<Application> applications) {
            m_applications = std::move(applications);
            if (m_typing)
                refreshPopup();
        });
    }
}

void RunLineAssist::remember(const QString& line)
{
    stopOffering();
    if (!m_historyStore)
        return;
    // The line moves to the front: stepping starts again from there.
    m_stepper.reset();
    m_history.remember(line.toStdString());
    ++m_pendingWrites;
    m_historyStore->add(line.toStdString(), [this](std::vector<std::string> lines) {
        // Each write holds the ones before it, so the last one has them all;
        // a write that failed leaves the lines in memory as they are.
        if (--m_pendingWrites == 0 && !lines.empty())
            m_history.replace(std::move(lines));
    });
}

bool RunLineAssist::editKey(const QKeyEvent& key)
{
    const bool plain = (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // A held Enter or Escape is one press (the application drops repeats),
    // so the key that closes the pop-up does not go on to run or empty the line.
    const bool open = popupOpen();
    if (isEnter(key) || key.key() == Qt::Key_Escape)
        m_typing = false;
    if (open && plain && isEnter(key)) {
        // With nothing highlighted, Enter runs the line as typed: a typed
        // name that begins another program's name must still start itself.
        if (popup().currentRow() < 0) {
            stopOffering();
            return false;
        }
        acceptEntry(popup().currentRow(), key.timestamp());
        return true;
    }
    if (open && key.key() == Qt::Key_Escape) {
        stopOffering();
        return true;
    }
    // Typing over an application's name edits what was typed, not the name.
    const bool edits =
        !key.text().isEmpty() || key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Delete;
    if (m_typedLine && edits) {
        restoreTypedLine();
        if (open)
            m_popup->setCurrentRow(-1);
    }
    if (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) {
        stopOffering();
        return false;
    }
    if (plain && (key.key() == Qt::Key_Up || key.key() == Qt::Key_Down)) {
        const bool up = key.key() == Qt::Key_Up;
        if (open) {
            moveHighlight(up ? -1 : 1);
            return true;
        }
        if (!m_historyStore)
            return false;
        const auto line = up ? m_stepper.older(m_history.lines(), m_edit.text().toStdString())
                             : m_stepper.newer(m_history.lines());
        m_typing = false;
        if (line) {
            m_stepping = true;
            m_edit.setText(QString::fromStdString(*line));
            m_stepping = false;
        }
        return true;
    }
    return false;
}

void RunLineAssist::refreshPopup()
{
    // New entries are for what was typed, not for a highlighted name.
    restoreTypedLine();
    const std::string line = m_edit.text().toStdString();
    const auto query = completionQuery(line, qEnvironmentVariable("HOME").toStdString());
    if (query.kind == CompletionQuery::Kind::Path && query.folder != m_listedFolder) {
        m_folderEntries.clear();
        if (m_names && query.folder != m_askedFolder) {
            m_askedFolder = query.folder;
            m_names->listFolder(query.folder,
                                [this](std::string folder, std::vector<FolderEntry> entries) {
                                    m_listedFolder = std::move(folder);
                                    m_folderEntries = std::move(entries);
                                    if (m_typing)
                                        refreshPopup();
                                });
        }
    }
    static const std::vector<FolderEntry> none;
    const auto& entries = query.folder == m_listedFolder ? m_folderEntries : none;
    static const std::vector<std::string> noHistory;
    showEntries(completionEntries(line, query, m_historyStore ? m_history.lines() : noHistory,
                                  m_programs, entries, m_applications));
}

void RunLineAssist::showEntries(const std::vector<CompletionEntry>& entries)
{
    if (entries.empty() || !m_dialog.isVisible()) {
        hidePopup();
        return;
    }
    QListWidget& list = popup();
    list.clear();
    m_shownApplications.clear();
    std::vector<std::string> icons;
    for (const auto& entry : entries) {
        list.addItem(QString::fromStdString(entry.text));
        if (entry.application == NoApplication) {
            m_shownApplications.emplace_back();
            continue;
        }
        const Application& application = m_applications[entry.application];
        m_shownApplications.emplace_back(application);
        if (!application.icon.empty())
            icons.push_back(application.icon);
    }
    showIcons();
    askForIcons(icons);
    // Nothing highlighted until Up or Down: Enter still runs what was typed.
    list.setCurrentRow(-1);
    placePopup();
    list.show();
    announceHighlight();
}

int RunLineAssist::iconSize() const
{
    // As high as a row of text, so the rows keep their height.
    return m_popup->fontMetrics().height();
}

void RunLineAssist::askForIcons(const std::vector<std::string>& icons)
{
    if (icons.empty() || !m_applicationSource)
        return;
    const int size = iconSize();
    std::vector<std::string> asked;
    for (const auto& icon : icons) {
        const QString name = QString::fromStdString(icon);
        if (!m_askedIcons.contains(name)) {
            m_askedIcons.insert(name);
            asked.push_back(icon);
        }
    }
    if (asked.empty())
        return;
    m_applicationSource->loadIcons(
        std::move(asked), size, QIcon::themeName().toStdString(),
        [this, size](std::vector<IconImage> images) {
            if (size != m_iconsSize)
                return;
            for (const auto& image : images) {
                QIcon icon;
                if (image.width > 0 && image.height > 0 &&
                    image.argb.size() == static_cast<std::size_t>(image.width) * image.height) {
                    const QImage pixels(reinterpret_cast<const uchar*>(image.argb.data()),
                                        image.width, image.height, image.width * 4,
                                        QImage::Format_ARGB32);
                    // A copy: the pixels go with the list.
                    icon = QIcon(QPixmap::fromImage(pixels.copy()));
                }
                m_icons.insert(QString::fromStdString(image.icon), icon);
            }
            if (popupOpen())
                showIcons();
        });
}

void RunLineAssist::showIcons()
{
    const int size = iconSize();
    if (size != m_iconsSize) {
        // The line's font (and so the rows) changed: every icon is asked anew.
        m_iconsSize = size;
        m_icons.clear();
        m_askedIcons.clear();
    }
    const bool anyApplication =
        std::any_of(m_shownApplications.begin(), m_shownApplications.end(),
                    [](const auto& application) { return application.has_value(); });
    m_popup->setIconSize(anyApplication ? QSize(size, size) : QSize());
    // Names line up: an application without an icon keeps the icon's room.
    QPixmap blank(size, size);
    blank.fill(Qt::transparent);
    const QIcon none(blank);
    for (int row = 0; row < m_popup->count(); ++row) {
        const auto& application = m_shownApplications[static_cast<std::size_t>(row)];
        if (!anyApplication) {
            m_popup->item(row)->setIcon(QIcon());
            continue;
        }
        const QIcon icon =
            application ? m_icons.value(QString::fromStdString(application->icon)) : QIcon();
        m_popup->item(row)->setIcon(icon.isNull() ? none : icon);
    }
}

void RunLineAssist::placePopup()
{
    const int rows = std::min(m_popup->count(), VisibleRows);
    const int height = rows * m_popup->sizeHintForRow(0) + 2 * m_popup->frameWidth();
    QRect place(m_edit.mapToGlobal(QPoint(0, m_edit.height())), QSize(m_edit.width(), height));
    if (const QScreen* screen = m_edit.screen()) {
        // Above the line when there is no room below it.
        if (place.bottom() > screen->availableGeometry().bottom())
            place.moveBottom(m_edit.mapToGlobal(QPoint(0, 0)).y() - 1);
    }
    m_popup->setGeometry(place);
}

void RunLineAssist::stopOffering()
{
    // Until the user types again, names that arrive late open nothing.
    m_typing = false;
    restoreTypedLine();
    hidePopup();
}

void RunLineAssist::restoreTypedLine()
{
    if (const auto typed = std::exchange(m_typedLine, std::nullopt))
        m_edit.setText(*typed);
}

const Application* RunLineAssist::highlightedApplication() const
{
    if (!popupOpen())
        return nullptr;
    const int row = m_popup->currentRow();
    if (row < 0 || static_cast<std::size_t>(row) >= m_shownApplications.size() ||
        !m_shownApplications[static_cast<std::size_t>(row)])
        return nullptr;
    return &*m_shownApplications[static_cast<std::size_t>(row)];
}

void RunLineAssist::showHighlighted()
{
    const Application* application = highlightedApplication();
    if (!application) {
        restoreTypedLine();
        return;
    }
    if (!m_typedLine)
        m_typedLine = m_edit.text();
    // Not an edit: the pop-up stays as it is.
    m_edit.setText(QString::fromStdString(application->name));
}

void RunLineAssist::hidePopup()
{
    if (popupOpen())
        m_popup->hide();
}

void RunLineAssist::moveHighlight(int step)
{
    // Down from nothing highlighted goes to the first entry, Up to the last;
    // Up from the first goes back to the line as typed.
    const int current = m_popup->currentRow();
    const int last = m_popup->count() - 1;
    const int row = current < 0 ? (step > 0 ? 0 : last) : std::min(current + step, last);
    m_popup->setCurrentRow(row);
    if (row < 0)
        m_popup->clearSelection();
    showHighlighted();
    announceHighlight();
}

void RunLineAssist::acceptEntry(int row, unsigned long eventTime)
{
    const auto index = static_cast<std::size_t>(row);
    if (row >= 0 && index < m_shownApplications.size() && m_shownApplications[index]) {
        // Its own copy: the list may be read again while it starts.
        const Application application = *m_shownApplications[index];
        stopOffering();
        m_edit.setFocus(Qt::OtherFocusReason);
        if (m_runApplication)
            m_runApplication(application, eventTime);
        return;
    }
    QListWidgetItem* item = popup().item(row);
    const QString text = item ? item->text() : QString();
    m_typedLine.reset();
    if (item)
        m_edit.setText(text);
    stopOffering();
    m_edit.setFocus(Qt::OtherFocusReason);
}

void RunLineAssist::announceHighlight()
{
    // The focus stays in the line, so a screen reader is told which entry
    // is highlighted.
    const int row = m_popup->currentRow();
    if (row < 0 || !QAccessible::isActive())
        return;
    QAccessibleEvent event(m_popup, QAccessible::Focus);
    event.setChild(row);
    QAccessible::updateAccessibility(&event);
}

} // namespace loftbar
