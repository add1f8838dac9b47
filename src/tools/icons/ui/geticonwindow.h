#pragma once

#include "core/jobs/job.h"
#include "tools/icons/iconresources.h"

#include <QDialog>
#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollBar;

namespace pw::common {
class UserPrompts;
}
namespace pw::core {
class ProgressBox;
} // namespace pw::core

namespace pw::tools {

class IconBox;

// The picture an icon is drawn with at size × size; null when none of its images decodes.
QImage iconPicture(const IconGroup& group, int size);

// frmGetIcon: the icons of a program, library or icon file, twenty to a page, saved one by
// one or a page at a time.
class GetIconWindow : public QDialog {
    Q_OBJECT
public:
    GetIconWindow(common::UserPrompts& prompts, core::ProgressBox& progress, const QString& source,
                  QWidget* owner = nullptr);
    ~GetIconWindow() override;

    static constexpr int kBoxes = 20;
    int iconCount() const { return m_file ? m_file->count() : 0; }
    int page() const;
    int currentBox() const { return m_currentBox; }
    // Shows the popup menu of the boxes and "提取(&S)"; tests replace it.
    std::function<void(QMenu* menu, const QPoint& at)> popUpMenu;

    // Redraws the page: opens the source again, so a changed file shows what it holds now.
    void refresh();
    void saveIcon(int box);
    // Saves the page beside the window; job() until it has ended.
    void savePage();
    core::Job* job() const { return m_job; }
    // While a page is being saved, cancels it and keeps the window.
    void reject() override;

private:
    void setSource(const QString& path);
    void drawPage();
    void boxClicked(int box);
    void boxFocus(int box, bool in);
    void showMenu(const QPoint& at);
    QImage boxPicture(int box) const;

    common::UserPrompts& m_prompts;
    core::ProgressBox& m_progress;
    std::unique_ptr<IconFile> m_file;
    QPointer<core::Job> m_job;
    QString m_source;
    QLineEdit* m_txtFile = nullptr;
    QLabel* m_lbl = nullptr;
    QScrollBar* m_hsbIcons = nullptr;
    QMenu* m_mnuMenu = nullptr;
    IconBox* m_boxes[kBoxes] = {};
    int m_currentBox = 0;
};

} // namespace pw::tools
