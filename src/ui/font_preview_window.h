#pragma once

#include "core/font_preview.h"
#include "ui/controls_on_demand.h"

#include <QFont>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace loftbar {

class FontGrid;
class WindowIdentity;
struct TBarSettings;

// The font preview: every screen font drawn in its own face. It is shown and
// hidden, never destroyed, so its list, selection and sample survive hiding.
// Its controls are not needed while the bar starts: they are made ahead of
// the first opening (prepareControls), or by it.
class Tfform : public ControlsOnDemandDialog
{
    Q_OBJECT

public:
    // `screenFonts` gives the display's font families, asked once, when the
    // controls are made: reading them loads the font database.
    Tfform(const TBarSettings& settings, std::function<QStringList()> screenFonts,
           WindowIdentity* identity, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Made once the bar has painted, so that the first opening is quick, or
    // by the first opening.
    void makeControls() override;

private:
    void FormShow();
    void bsamplClick(bool checked);
    void bolistClick(int index);
    void bolistDblClick();
    void esamplChange(const QString& text);
    void gridRowMoved(int row);
    // Brings the widgets in line with the model; their own signals are not
    // acted on meanwhile, as selecting by program runs no click handler.
    void render();

    FontPreview m_preview;
    std::function<QStringList()> m_screenFontSource;
    // Fixed for the program's run.
    std::vector<std::string> m_screenFonts;
    FontGrid* m_grid = nullptr;
    QLineEdit* m_esampl = nullptr;
    QCheckBox* m_bsampl = nullptr;
    QListWidget* m_bolist = nullptr;
    QPushButton* m_fcloseb = nullptr;
    QLabel* m_lname = nullptr;
    QLabel* m_lsampl = nullptr;
    QFont m_lsamplFont;
    int m_listRowHeight = 0;
    bool m_rendering = false;
    bool m_placed = false;
};

} // namespace loftbar
