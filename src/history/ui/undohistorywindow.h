#pragma once

#include <QDialog>

#include <functional>
#include <vector>

class QTreeWidget;
class QPushButton;

namespace pw::browser {
class WindowParts;
}
namespace pw::core {
class CommandHost;
}

namespace pw::history {

class UndoHistory;

// Asks the question naming the commands, then undoes them (newest first) as a job beside
// owner, with progress and 取消; the closing box lists what could not be undone and why.
// finished runs on the window's thread afterwards (also when the user said no).
void undoWithQuestion(QWidget& owner, core::CommandHost& host, UndoHistory& history,
                      const std::vector<qint64>& ids, std::function<void()> finished = {});

// "撤销历史": the entries with time, command, count, first names and state; the chosen entry
// is undone together with every newer one.
class UndoHistoryWindow : public QDialog {
    Q_OBJECT
public:
    UndoHistoryWindow(core::CommandHost& host, UndoHistory& history, QWidget* parent = nullptr);
    void reload();
    QTreeWidget& list() { return *m_list; }
    // The chosen entry and the newer ones, undone after the question.
    void undoChosen();

private:
    core::CommandHost& m_host;
    UndoHistory& m_history;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_undo = nullptr;
};

// The history in the state folder, the "撤销" and "撤销历史" items of the file menu, and the
// history as the one the commands record into.
void installUndoCommands(browser::WindowParts& window);

} // namespace pw::history
