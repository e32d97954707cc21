#pragma once

#include <QSortFilterProxyModel>
#include <QStringList>

class QFileDialog;

namespace loftbar {

// Under the file dialog's first filter, "Executables", files with an execute
// bit show too, beside the old names (*.bat *.com *.exe *.pif), so a user's
// own programs and scripts are there. The other filters stay as they are.
class ExecutablesFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    // Puts itself between `dialog` (Qt's own dialog) and its files.
    explicit ExecutablesFilter(QFileDialog& dialog);

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override;

private:
    void useFilter(const QString& filter);

    QFileDialog& m_dialog;
    QString m_executablesFilter;
    QStringList m_patterns; // the old names, while "Executables" is chosen
};

} // namespace loftbar
