#pragma once

#include "common/shell.h"
#include "core/appsession.h"
#include "prefs/tipsbook.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace pw::prefs {

// frmTips, "漫游 Pathwick": the tips of Tips.tip with a list of their titles.
class TipsWindow : public QDialog {
    Q_OBJECT
public:
    // Reads Tips.tip from the installation folder and shows a tip picked at random.
    TipsWindow(const core::AppSession& session, common::Shell& shell, QWidget* owner = nullptr);

    // Selects every entry whose title is exactly the name; selecting shows the tip.
    void GoToTip(const QString& tipName);
    void selectEntry(int index);

    int shownIndex() const { return m_shown; }
    const QString& linkTarget() const { return m_linkTarget; }
    const TipsBook& book() const { return m_book; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showTip(int index);
    void colourLink();
    void disableStepping();
    void followLink();

    common::Shell& m_shell;
    QString m_installFolder;
    TipsBook m_book;
    int m_shown = -1;
    QString m_linkTarget;
    QListWidget* m_lstTips;
    QLabel* m_lblTitle;
    QLabel* m_lblTipText;
    QLabel* m_lblLink = nullptr;
    QLabel* m_lblOnlineHelp;
    QPushButton* m_cmdBack;
    QPushButton* m_cmdNext;
    QPushButton* m_cmdClose;
};

// What the "[?]" labels do: the tips window, shown modally at the named tip.
void GoToTip(const QString& tipName, const core::AppSession& session, common::Shell& shell, QWidget* owner,
             bool onTop = false);

} // namespace pw::prefs
