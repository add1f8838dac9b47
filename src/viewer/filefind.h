#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QStringListModel;

namespace pw::browser {
class FileListModel;
}

namespace pw::viewer {

// Selects every row whose name contains the keyword and deselects the others, in one pass.
// Without caseSensitive both texts are compared in lower case. Returns the rows selected.
int selectNamesContaining(browser::FileListModel& files, const QString& keyword, bool caseSensitive);

// The find history keeps the order in which keywords were first used; a keyword already
// there (exactly) is not added again.
void addFindHistory(QStringListModel& history, const QString& keyword);

// Contains mode of the scan: for each keyword in list order, the names (file order) whose
// lower-case form contains the lower-case keyword; a name matching two keywords is listed
// twice. Empty keywords match nothing.
QStringList scanNamesContaining(const std::vector<QString>& names, const QStringList& keywords);

// Equals mode: for each keyword in list order, the folder's file of that name, letter case
// aside, as names are matched for the user; the entry is the keyword as written when a file
// of exactly that name exists, otherwise the name as the folder holds it. folderFiles are all
// the folder's files, hidden ones included.
QStringList scanNamesEqual(const std::vector<QString>& folderFiles, const QStringList& keywords);

// "Pathwick 扫描到以下文件,共 n 项:"
QString scanSummary(qsizetype hits);

} // namespace pw::viewer
