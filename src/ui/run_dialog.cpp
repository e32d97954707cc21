#include "ui/run_dialog.h"

#include "core/applications.h"
#include "core/launcher.h"
#include "core/run_line.h"
#include "core/session_control.h"
#include "ui/centred_window.h"
#include "ui/executables_filter.h"
#include "ui/fonts.h"
#include "ui/message_box.h"
#include "ui/prompts.h"
#include "ui/run_line_assist.h"
#include "ui/run_line_validator.h"
#include "ui/session_request.h"
#include "ui/sign_button.h"
#include "ui/window_class.h"

#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <cstdint>
#include <utility>

namespace loftbar {

namespace {

// QLineEdit drops its selection whenever another control takes the focus;
// the run line keeps it in view.
class KeepSelectionLineEdit : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    void focusOutEvent(QFocusEvent* event) override
    {
        const int start = selectionStart();
        const int length = selectionLength();
        const bool cursorAtStart = cursorPosition() == start;
        QLineEdit::focusOutEvent(event);
        if (start < 0 || hasSelectedText())
            return;
        if (cursorAtStart)
            setSelection(start + length, -length);
        else
            setSelection(start, length);
    }
};

// The old filter list in Qt's form. "*.*" meant every file on the old system;
// here it would skip names without a dot, so "All files" is "*".
QStringList browseFilters()
{
    return {
        QStringLiteral("Executables (*.bat *.com *.exe *.pif)"),
        QStringLiteral("All files (*)"),
        QStringLiteral("Documents (*.txt *.doc *.wk?)"),
        QStringLiteral("Graphics vectors (*.cdr *.fh? *.ai *.eps *.pdf *.xar *.dxf *.ft? *.cdt)"),
        QStringLiteral("Configuration (*.cfg *.ini autoexec.bat config.sys)"),
    };
}

} // namespace

Tbigf::Tbigf(Launcher& launcher, SessionControl& session, WindowIdentity* identity, QWidget* parent)
    : ControlsOnDemandDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                         Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_launcher(launcher), m_session(session)
{
    setObjectName(QStringLiteral("bigf"));
    setWindowTitle(QStringLiteral("Quilmark Loftbar"));
    QPalette black = palette();
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        black.setColor(role, Qt::black);
    setPalette(black);

    setScale(WindowScale());
    setWindowClass(*this, identity, "Tbigf");
}

void Tbigf::makeControls()
{
    const auto button = [this](const char* name, const QString& caption, const QRect& place) {
        // A sign as the access key is marked clear of it.
        auto* pushButton = caption == QLatin1String("&+") ? new SignButton(caption, this)
                                                          : new QPushButton(caption, this);
        pushButton->setObjectName(QLatin1String(name));
        m_places.emplace_back(pushButton, place);
        return pushButton;
    };
    auto* bback = button("bback", QStringLiteral("<&Back"), {5, 5, 55, 25});
    // Names in words: a screen reader would say the sign.
    bback->setAccessibleName(QStringLiteral("Back"));
    auto* button1 = button("Button1", QStringLiteral("&Fonts"), {65, 5, 55, 25});
    auto* button2 = button("Button2", QStringLiteral("&Calendar"), {125, 5, 70, 25});
    auto* brest = button("brest", QStringLiteral("Re&start"), {200, 5, 55, 25});
    auto* brun = button("brun", QStringLiteral("&Run"), {265, 5, 40, 25});

    m_edit1 = new KeepSelectionLineEdit(this);
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_places.emplace_back(m_edit1, QRect(5, 35, 276, 24));
    m_edit1->setMaxLength(static_cast<int>(RunLineMaxLength));
    m_edit1->setValidator(new RunLineValidator(m_edit1));
    // It has no caption of its own to lend a screen reader.
    m_edit1->setAccessibleName(QStringLiteral("Command line"));
    m_edit1->installEventFilter(this);

    // After Edit1, so it lies on top where the two share a column of pixels.
    auto* bbrowse = button("bbrowse", QStringLiteral("&+"), {280, 35, 24, 24});
    bbrowse->setAccessibleName(QStringLiteral("Browse\u2026"));

    // Enter in the edit line reaches the dialog, which presses brun; Edit1's
    // returnPressed stays unconnected so that one Enter starts one command.
    brun->setDefault(true);

    setTabOrder(m_edit1, brest);
    setTabOrder(brest, brun);
    setTabOrder(brun, bbrowse);
    setTabOrder(bbrowse, bback);
    setTabOrder(bback, button1);
    setTabOrder(button1, button2);

    connect(bback, &QPushButton::clicked, this, &Tbigf::hide);
    connect(button1, &QPushButton::clicked, this, [this] { showCompanion(m_fontPreview); });
    connect(button2, &QPushButton::clicked, this, [this] { showCompanion(m_calendar); });
    connect(brest, &QPushButton::clicked, this, &Tbigf::brestClick);
    connect(brun, &QPushButton::clicked, this, &Tbigf::brunClick);
    connect(bbrowse, &QPushButton::clicked, this, &Tbigf::bbrowseClick);

    for (const auto& [control, place] : m_places)
        control->setGeometry(m_scale(place));
    if (m_lineAssistSet)
        makeLineAssist();
}

void Tbigf::makeLineAssist()
{
    delete m_assist;
    m_assist = new RunLineAssist(*m_edit1, *this, m_history, m_names, m_applications);
    m_assist->setApplicationRunner([this](const Application& application, unsigned long eventTime) {
        runApplication(application, eventTime);
    });
}

void Tbigf::runApplication(const Application& application, unsigned long eventTime)
{
    // The line then holds what was run, as a typed line that started does.
    m_launcher.StartApplication(
        application, eventTime,
        [this, line = QString::fromStdString(application.runLine)](std::uint16_t result) {
            if (result < 32)
                return;
            if (!line.isEmpty()) {
                m_edit1->setText(line);
                if (m_assist)
                    m_assist->remember(line);
            }
            hide();
        });
}

void Tbigf::setScale(const WindowScale& scale)
{
    // Run, Browse and Close must stay on the screen at any Scale.
    m_scale = scale.fittedTo(QSize(309, 64), this);
    setFixedSize(m_scale(QSize(309, 64)));
    setFont(msSansSerif(m_scale(13)));
    for (const auto& [control, place] : m_places)
        control->setGeometry(m_scale(place));
}

void Tbigf::setCompanions(QWidget* fontPreview, QWidget* calendar)
{
    m_fontPreview = fontPreview;
    m_calendar = calendar;
}

void Tbigf::setLineAssist(HistoryStore* history, NameSource* names, ApplicationSource* applications)
{
    m_history = history;
    m_names = names;
    m_applications = applications;
    m_lineAssistSet = true;
    if (controlsMade())
        makeLineAssist();
}

void Tbigf::showEvent(QShowEvent* event)
{
    if (!m_placed) {
        // Centred once; later openings stay where the user put it.
        m_placed = true;
        centreOnTheUsersScreen(*this);
    }
    QDialog::showEvent(event);
    FormShow();
}

void Tbigf::FormShow()
{
    m_edit1->setFocus(Qt::OtherFocusReason);
}

void Tbigf::keyPressEvent(QKeyEvent* event)
{
    // The dialog has no cancel button: Escape never closes it.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Tbigf::mousePressEvent(QMouseEvent* event)
{
    // Presses on the controls are taken by them; what arrives here hit the
    // background.
    m_backgroundPressed = event->button() == Qt::LeftButton;
    QDialog::mousePressEvent(event);
}

void Tbigf::mouseReleaseEvent(QMouseEvent* event)
{
    if (std::exchange(m_backgroundPressed, false) && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint()))
        FormClick();
    QDialog::mouseReleaseEvent(event);
}

void Tbigf::FormClick()
{
    m_edit1->setText(QString::fromStdString(aboutText()));
    // The version stands at the start; Qt would show the line's end.
    m_edit1->setCursorPosition(0);
}

bool Tbigf::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit1 && event->type() == QEvent::KeyPress)
        return Edit1KeyPress(*static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

bool Tbigf::Edit1KeyPress(const QKeyEvent& key)
{
    if (key.key() == Qt::Key_Escape) {
        m_edit1->clear();
        return false;
    }
    const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    if (enter && key.modifiers().testFlag(Qt::ControlModifier)) {
        bbrowseClick();
        return true;
    }
    return false;
}

void Tbigf::brunClick()
{
    // Refused while an earlier start waits for its result.
    if (m_launcher.busy())
        return;
    const CommandSplit split = splitRunLine(m_edit1->text().toStdString());
    m_launcher.ExecParams = split.params;
    m_launcher.ExecFileName =
        withHomeFolder(split.program, qEnvironmentVariable("HOME").toStdString());
    // A failure has been shown by then; the line stays for the user to correct.
    m_launcher.ExecuteFile([this, line = m_edit1->text()](std::uint16_t result) {
        if (result < 32)
            return;
        if (m_assist)
            m_assist->remember(line);
        hide();
    });
}

void Tbigf::bbrowseClick()
{
    QFileDialog dialog(this, QStringLiteral("Select file to execute"));
    // Qt's own dialog behaves the same on every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(browseFilters());
    new ExecutablesFilter(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;

    const QString file = dialog.selectedFiles().constFirst();
    const auto chosen = runLineForChosenFile(file.toStdString());
    const QString text = QString::fromStdString(chosen.line);
    if (chosen.refusal == ChosenFileRefusal::CannotBeSplit) {
        LoftbarMessageBox::warn(this, windowTitle(),
                                QStringLiteral("The path of the chosen file holds both a blank "
                                               "and a double quote, which the run line cannot "
                                               "keep apart from the parameters."),
                                QStringLiteral("Chose the file %1").arg(file));
        return;
    }
    if (chosen.refusal == ChosenFileRefusal::ControlCharacter) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("The path of the chosen file holds a line break or "
                                            "another control character, which the run line "
                                            "cannot hold."));
        return;
    }
    // The edit line counts UTF-16 units, so a path of 250 characters can still
    // overflow it; a cut path would name another file.
    if (chosen.refusal == ChosenFileRefusal::TooLong || text.size() > m_edit1->maxLength()) {
        LoftbarMessageBox::warn(
            this, windowTitle(),
            QStringLiteral("The path of the chosen file is too long for the run line, "
                           "which holds at most %1 characters.")
                .arg(m_edit1->maxLength()),
            QStringLiteral("Chose the file %1").arg(file));
        return;
    }
    m_edit1->setText(text);
}

void Tbigf::brestClick()
{
    hide();
    if (!askLoftbar(QStringLiteral("Want you restart Windows sesion?")))
        return;
    startSessionRequest(m_session, SessionRequest::Restart);
}

void Tbigf::showCompanion(QWidget* window)
{
    if (window) {
        window->show();
        window->raise();
        window->activateWindow();
    }
    hide();
}

} // namespace loftbar
