#pragma once

#include "tools/textencodings/textconversion.h"
#include "tools/ui/toolwindowsupport.h"

#include <QAbstractListModel>

#include <functional>

class QLineEdit;
class QListView;
class QRadioButton;

namespace pw::common {
class EncodingChooser;
}

namespace pw::tools {

// The lines of the loaded file as the list shows them; a million lines cost one record each.
class TextLinesModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    TextLines& lines() { return m_lines; }
    // After the lines were loaded or cleared, or after rows changed.
    void reset();
    void rowsChanged();

private:
    TextLines m_lines;
};

// frmTxtTo: converts characters of a text file's lines through the tables of the settings.
class TxtToWindow : public JobToolWindow {
    Q_OBJECT
public:
    // currentFile: the main window's current file, taken as the source when it is a text file.
    TxtToWindow(core::CommandHost& host, const QString& currentFile, QWidget* parent);

private:
    // Runs work beside the window, which waits for it disabled; done runs when it has ended.
    void runJob(const QString& boxText, std::function<void(core::Job&)> work,
                std::function<void(bool cancelled)> done);
    void loadFile(const QString& path);
    void reload();
    void browse();
    void convert(bool all);
    void save();
    TextConversion chosenConversion() const;

    core::CommandHost& m_host;
    CharacterTables m_tables;
    TextLinesModel m_model;
    QLineEdit* m_txtFile = nullptr;
    QLineEdit* m_txtLine = nullptr;
    QListView* m_lstFile = nullptr;
    QList<QRadioButton*> m_options;
    common::EncodingChooser* m_encoding = nullptr;
    QString m_loaded; // the file the list shows
};

} // namespace pw::tools
