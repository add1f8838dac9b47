#pragma once

#include "core/platform/trashcontents.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QMenu;
class QPushButton;
class QTreeView;

namespace pw::core {
class CommandHost;
class Job;
class ProgressBox;
} // namespace pw::core

namespace pw::browser {

class TrashModel;

// The trash as a place: every trash of the user in one list, with 还原, 彻底删除 and 清空回收站.
// Nothing can be put into it here; what would, says why in the status line.
class TrashWindow : public QDialog {
    Q_OBJECT
public:
    // places: the trashes to show, asked at every reload.
    TrashWindow(core::CommandHost& host, std::function<QList<platform::TrashPlace>()> places,
                QWidget* parent = nullptr);
    ~TrashWindow() override;

    // Reads the trashes again (as a job: a big trash shows its progress and can be cancelled).
    void reload();
    void restoreSelected();
    void deleteSelected();
    void emptyTrash();

    TrashModel& model() { return *m_model; }
    QTreeView* view() const { return m_view; }
    // Selects the model's rows as the user would.
    void selectRows(const QList<int>& rows);
    QString statusText() const;
    bool isWorking() const;

    static const QString kTitle;

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void runJob(std::function<void(core::Job&, core::ProgressBox&)> work, std::function<void()> done);
    std::vector<platform::TrashItem> selectedItems() const;
    std::shared_ptr<const std::vector<platform::TrashItem>> selectedOrWarn();
    void updateControls();
    void showSummary();
    void showRefusal(const QString& what);
    void showMenu(const QPoint& at);

    core::CommandHost& m_host;
    std::function<QList<platform::TrashPlace>()> m_places;
    TrashModel* m_model = nullptr;
    QTreeView* m_view = nullptr;
    QPushButton* m_cmdRestore = nullptr;
    QPushButton* m_cmdDelete = nullptr;
    QPushButton* m_cmdEmpty = nullptr;
    QPushButton* m_cmdRefresh = nullptr;
    QLabel* m_status = nullptr;
    QMenu* m_menu = nullptr;
    QPointer<core::Job> m_job;
};

} // namespace pw::browser
