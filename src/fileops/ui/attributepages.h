#pragma once

#include "browser/fileinformation.h"
#include "fileops/attributecommands.h"

#include <QObject>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;

namespace pw::browser {
class WindowParts;
class FileInfoPanel;
} // namespace pw::browser

namespace pw::fileops {

// The "属性" pages of the main window: "常规" (name, attribute flags, dates, single rename)
// and "ID3" (the tag of MP3 files). The information panel fills their fields whenever the
// current file changes; the buttons run the commands of attributecommands.h.
class AttributePages : public QObject {
    Q_OBJECT
public:
    AttributePages(browser::WindowParts& window, browser::FileInfoPanel& info);

private:
    void buildGeneralPage();
    void buildId3Page();
    void fill(const browser::FileInformation& info);
    void boxesClicked();
    void sameDatesToggled(bool same);
    void copyRowZero();
    void takeNow(int row);
    void applyAttributesClicked();
    void applyDatesClicked();
    void renameClicked();
    void setId3Clicked();
    void setId3AllClicked();
    core::Id3v1Tag typedTag() const;
    FileSelection selection() const;
    AttributeSeams seams();
    // Runs a command beside the window, its button (named buttonName) waiting for it; done
    // runs once it has ended.
    void runJob(const QString& buttonName, std::function<void(const AttributeSeams&)> work,
                std::function<void()> done);
    void refreshAndSelect(const QString& name);

    browser::WindowParts& m_window;
    browser::FileInfoPanel& m_info;
    QLineEdit* m_txtFileName = nullptr;
    QPushButton* m_cmdFileNameFromClipBoard = nullptr;
    QCheckBox* m_chkDoNotReFileName = nullptr;
    QCheckBox* m_chkFileAttr[4] = {};
    QLineEdit* m_txtFileAttrNum = nullptr;
    QCheckBox* m_chkFileDateSame = nullptr;
    QDateEdit* m_dtpFileDate[3] = {};
    QTimeEdit* m_dtpFileTime[3] = {};
    QPushButton* m_cmdGetNow[3] = {};
    QLineEdit* m_txtFileAttrID3[4] = {};
    QPlainTextEdit* m_txtComment = nullptr;
    QComboBox* m_cbFileAttrID3 = nullptr;
};

// Puts the attributes pages into the main window and binds "重命名(&N)...".
AttributePages* installAttributePages(browser::WindowParts& window, browser::FileInfoPanel& info);

} // namespace pw::fileops
