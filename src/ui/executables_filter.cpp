#include "ui/executables_filter.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QRegularExpression>

namespace loftbar {

ExecutablesFilter::ExecutablesFilter(QFileDialog& dialog)
    : QSortFilterProxyModel(&dialog), m_dialog(dialog)
{
    const QStringList filters = dialog.nameFilters();
    m_executablesFilter = filters.isEmpty() ? QString() : filters.constFirst();
    dialog.setProxyModel(this);
    // Queued: the dialog gives the model its patterns after it tells of the choice.
    connect(&dialog, &QFileDialog::filterSelected, this, &ExecutablesFilter::useFilter,
            Qt::QueuedConnection);
    useFilter(dialog.selectedNameFilter());
}

void ExecutablesFilter::useFilter(const QString& filter)
{
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (!files)
        return;
    if (filter != m_executablesFilter) {
        m_patterns.clear();
        invalidateFilter();
        return;
    }
    // The dialog has just given the model the old names; this filter takes
    // over from it and lets every file through to be judged here.
    const auto open = filter.indexOf(u'('), close = filter.lastIndexOf(u')');
    m_patterns = filter.mid(open + 1, close - open - 1).split(u' ', Qt::SkipEmptyParts);
    files->setNameFilters({QStringLiteral("*")});
    invalidateFilter();
}

bool ExecutablesFilter::filterAcceptsRow(int row, const QModelIndex& parent) const
{
    // A filter chosen by the program, not the user, is not told of.
    if (m_patterns.isEmpty() || m_dialog.selectedNameFilter() != m_executablesFilter)
        return true;
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    const QModelIndex index = files->index(row, 0, parent);
    if (files->isDir(index))
        return true;
    constexpr auto anyExecute =
        QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
    if (files->permissions(index) & anyExecute)
        return true;
    const QString name = files->fileName(index);
    for (const QString& pattern : m_patterns) {
        const auto wildcard = QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive);
        if (wildcard.match(name).hasMatch())
            return true;
    }
    return false;
}

} // namespace loftbar
