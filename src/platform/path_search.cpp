/*
 * Looks up bare program names through Qt, converting the name from the file system's encoding and
 * the result back to it; an empty result means not found.
 */
#include "platform/path_search.h"

#include <QFile>
#include <QStandardPaths>
#include <QString>

namespace loftbar {

std::string findProgramOnPath(std::string_view program)
{
    if (program.empty() || program.find('/') != std::string_view::npos)
        return {};
    const QString found = QStandardPaths::findExecutable(
        QFile::decodeName(QByteArray(program.data(), static_cast<qsizetype>(program.size()))));
    return QFile::encodeName(found).toStdString();
}

bool programOnPath(std::string_view program)
{
    return !findProgramOnPath(program).empty();
}

} // namespace loftbar
