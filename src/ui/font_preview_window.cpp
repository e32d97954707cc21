#include "ui/font_preview_window.h"

#include "core/settings.h"
#include "ui/centred_window.h"
#include "ui/font_grid.h"
#include "ui/fonts.h"
#include "ui/sign_button.h"
#include "ui/utf8_text.h"
#include "ui/window_class.h"
#include "ui/window_scale.h"

#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyle>
#include <utility>

namespace loftbar {

namespace {

// The font list moves along with the grid and the grid with it; only the one
// with the focus tells a screen reader of its current entry, so each move is
// heard once, and where the focus is.
class FontList : public QListWidget
{
public:
    using QListWidget::QListWidget;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        if (hasFocus())
            QListWidget::currentChanged(current, previous);
        else
            QAbstractItemView::currentChanged(current, previous);
    }
};

} // namespace

namespace {

// Case-free and the same in every locale; QListWidget's own sorting follows
// the locale and, under C.UTF-8, case.
bool faceNameLess(const std::string& a, const std::string& b)
{
    return QString::compare(QString::fromStdString(a), QString::fromStdString(b),
                            Qt::CaseInsensitive) < 0;
}

} // namespace

Tfform::Tfform(const TBarSettings& settings, std::function<QStringList()> screenFonts,
               WindowIdentity* identity, QWidget* parent)
    : ControlsOnDemandDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                         Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_preview(settings, faceNameLess), m_screenFontSource(std::move(screenFonts))
{
    setObjectName(QStringLiteral("fform"));
    setWindowTitle(QStringLiteral("Quilmark font preview"));
    const WindowScale scale = WindowScale::forWindow(this, QSize(431, 436));
    setFixedSize(scale(QSize(431, 436)));
    setFont(systemFont(scale(13)));
    QPalette black = palette();
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText})
        black.setColor(role, Qt::black);
    setPalette(black);
    setWindowClass(*this, identity, "Tfform");
}

void Tfform::makeControls()
{
    const QStringList screenFonts = m_screenFontSource();
    m_screenFonts.reserve(static_cast<std::size_t>(screenFonts.size()));
    for (const QString& family : screenFonts)
        m_screenFonts.push_back(family.toStdString());

    const WindowScale scale = WindowScale::forWindow(this, QSize(431, 436));
    m_grid = new FontGrid(m_preview, this);
    m_grid->setObjectName(QStringLiteral("StringGrid1"));
    m_grid->setAccessibleName(QStringLiteral("Font samples"));
    m_grid->setGeometry(scale(QRect(198, 10, 223, 361)));
    m_grid->setFont(fixedsys(scale(13)));
    m_grid->verticalHeader()->setDefaultSectionSize(scale(24));
    m_grid->horizontalHeader()->setDefaultSectionSize(scale(200));

    m_esampl = new QLineEdit(this);
    m_esampl->setObjectName(QStringLiteral("esampl"));
    m_esampl->setAccessibleName(QStringLiteral("Sample text"));
    m_esampl->setGeometry(scale(QRect(330, 377, 91, 24)));

    m_bsampl = new QCheckBox(QStringLiteral("Sample&*"), this);
    m_bsampl->setAccessibleName(QStringLiteral("Sample"));
    m_bsampl->setObjectName(QStringLiteral("bsampl"));
    m_bsampl->setGeometry(scale(QRect(250, 382, 76, 17)));
    // The substitute bold face runs wider than the old one: narrowed so that
    // "*" shows in the box's width.
    const int captionRoom = m_bsampl->width() - style()->pixelMetric(QStyle::PM_IndicatorWidth) -
                            style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    m_bsampl->setFont(fittingFont(font(), QStringLiteral("Sample*"), captionRoom));

    m_bolist = new FontList(this);
    m_bolist->setObjectName(QStringLiteral("bolist"));
    m_bolist->setAccessibleName(QStringLiteral("Fonts"));
    m_bolist->setToolTip(QStringLiteral("double click to switch mode"));
    m_bolist->setAccessibleDescription(m_bolist->toolTip());
    m_bolist->setGeometry(scale(QRect(10, 10, 411, 362)));
    m_bolist->setFont(msSansSerif(scale(21)));
    m_bolist->setSelectionMode(QAbstractItemView::SingleSelection);
    m_bolist->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_bolist->setUniformItemSizes(true);
    // A name longer than its column ends in an ellipsis, never mid-letter.
    m_bolist->setTextElideMode(Qt::ElideRight);
    m_bolist->setFlow(QListView::TopToBottom);
    m_bolist->viewport()->installEventFilter(this);

    m_fcloseb = new SignButton(QStringLiteral("Close &+"), this);
    // Names in words: a screen reader would say the sign.
    m_fcloseb->setAccessibleName(QStringLiteral("Close"));
    m_fcloseb->setObjectName(QStringLiteral("fcloseb"));
    m_fcloseb->setGeometry(scale(QRect(330, 405, 91, 25)));
    m_fcloseb->setFont(msSansSerif(scale(13)));
    // Else QDialog makes it the default button and Enter anywhere would hide
    // the window.
    m_fcloseb->setAutoDefault(false);

    m_lname = new QLabel(QStringLiteral("font name"), this);
    m_lname->setObjectName(QStringLiteral("lname"));
    m_lname->setTextFormat(Qt::PlainText);
    m_lname->setGeometry(scale(QRect(11, 382, 230, 16)));

    m_lsampl = new QLabel(QStringLiteral("sample"), this);
    m_lsampl->setObjectName(QStringLiteral("lsampl"));
    // The sample is the user's text, never markup.
    m_lsampl->setTextFormat(Qt::PlainText);
    m_lsampl->setGeometry(scale(QRect(11, 401, 315, 27)));
    m_lsamplFont = msSerif(scale(24));
    m_lsampl->setFont(m_lsamplFont);

    for (QLabel* label : {m_lname, m_lsampl}) {
        QPalette text = label->palette();
        text.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(text);
    }

    setTabOrder(m_grid, m_esampl);
    setTabOrder(m_esampl, m_bsampl);
    setTabOrder(m_bsampl, m_bolist);
    setTabOrder(m_bolist, m_fcloseb);
    // Where the focus goes at the first show; later shows keep where it was.
    m_bolist->setFocus(Qt::OtherFocusReason);

    connect(m_bsampl, &QCheckBox::toggled, this, &Tfform::bsamplClick);
    connect(m_bolist, &QListWidget::currentRowChanged, this, &Tfform::bolistClick);
    connect(m_esampl, &QLineEdit::textChanged, this, &Tfform::esamplChange);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { gridRowMoved(current.row()); });
    connect(m_fcloseb, &QPushButton::clicked, this, &Tfform::hide);

    render();
}

void Tfform::showEvent(QShowEvent* event)
{
    if (!m_placed) {
        // Centred once; later openings stay where the user left the window.
        m_placed = true;
        centreOnTheUsersScreen(*this);
    }
    FormShow();
    QDialog::showEvent(event);
}

void Tfform::FormShow()
{
    const bool firstFill = !m_preview.FontListFilled();
    m_preview.FormShow(m_screenFonts);
    if (firstFill) {
        QStringList names;
        names.reserve(static_cast<qsizetype>(m_preview.entries().size()));
        for (const std::string& name : m_preview.entries())
            names.push_back(QString::fromStdString(name));
        const QSignalBlocker blocker(m_bolist);
        m_bolist->addItems(names);
        // A standard list's rows take its font's height.
        m_listRowHeight =
            m_bolist->count() > 0 ? m_bolist->sizeHintForRow(0) : m_bolist->fontMetrics().height();
    }
    render();
}

void Tfform::render()
{
    const QScopedValueRollback<bool> rendering(m_rendering, true);
    const WindowScale scale = WindowScale::forWindow(this, QSize(431, 436));

    m_bsampl->setChecked(m_preview.sampleChecked());

    // One ordinary column, or columns of half the list's width that the
    // entries run down and on into, scrolling sideways.
    const int listWidth = scale(m_preview.listWidth());
    const bool columns = m_preview.listColumns() > 0;
    const QSize cell = columns && m_listRowHeight > 0
                           ? QSize((listWidth + 2 - 3) / m_preview.listColumns(), m_listRowHeight)
                           : QSize();
    if (m_bolist->width() != listWidth)
        m_bolist->resize(listWidth, m_bolist->height());
    if (m_bolist->isWrapping() != columns)
        m_bolist->setWrapping(columns);
    if (m_bolist->gridSize() != cell)
        m_bolist->setGridSize(cell);
    if (m_bolist->currentRow() != m_preview.listIndex()) {
        const QSignalBlocker blocker(m_bolist);
        m_bolist->setCurrentRow(m_preview.listIndex());
        m_bolist->scrollToItem(m_bolist->currentItem());
    }

    m_grid->gridModel().refresh();
    m_grid->setColumnWidth(0, scale(m_preview.gridColumnWidth()));
    if (m_grid->currentIndex().row() != m_preview.gridRow())
        m_grid->setCurrentIndex(m_grid->gridModel().index(m_preview.gridRow(), 0));
    const bool showGrid = m_preview.gridVisible();
    if (m_grid->isVisibleTo(this) != showGrid) {
        m_grid->setVisible(showGrid);
        // A row chosen while the grid was hidden comes into view with it.
        if (showGrid)
            m_grid->scrollTo(m_grid->currentIndex());
    }

    if (m_esampl->text() != fromUtf8(m_preview.esamplText())) {
        m_esampl->setText(fromUtf8(m_preview.esamplText()));
        // A reloaded sample shows from its start.
        m_esampl->setCursorPosition(0);
    }
    m_lname->setText(fromUtf8(m_preview.lnameCaption()));
    m_lsampl->setText(fromUtf8(m_preview.lsamplCaption()));
    QFont sampleFont = m_lsamplFont;
    if (!m_preview.lsamplFace().empty())
        sampleFont.setFamilies({fromUtf8(m_preview.lsamplFace())});
    if (m_lsampl->font() != sampleFont)
        m_lsampl->setFont(sampleFont);
}

void Tfform::bsamplClick(bool checked)
{
    if (m_rendering)
        return;
    m_preview.bsamplClick(checked);
    render();
}

void Tfform::bolistClick(int index)
{
    if (m_rendering)
        return;
    m_preview.bolistClick(index);
    render();
}

void Tfform::bolistDblClick()
{
    m_preview.bolistDblClick();
    render();
}

void Tfform::esamplChange(const QString& text)
{
    if (m_rendering)
        return;
    m_preview.esamplChange(text.toStdString());
    render();
}

void Tfform::gridRowMoved(int row)
{
    if (m_rendering)
        return;
    m_preview.gridRowMoved(row);
    render();
}

bool Tfform::eventFilter(QObject* watched, QEvent* event)
{
    // A double-click anywhere in the list, on an entry or not.
    if (m_bolist && watched == m_bolist->viewport() && event->type() == QEvent::MouseButtonDblClick)
        bolistDblClick();
    return QDialog::eventFilter(watched, event);
}

void Tfform::keyPressEvent(QKeyEvent* event)
{
    // Only the Close button and the close box hide the window: Escape does
    // nothing, and Enter presses Close only while Close has the focus.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && m_fcloseb && m_fcloseb->hasFocus())
        m_fcloseb->click();
    if (enter || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace loftbar
