#pragma once

#include "tools/ui/toolwindowsupport.h"

class QLabel;
class QLineEdit;

namespace pw::common {
class EncodingChooser;
}

namespace pw::tools {

struct CompressResult;

// frmTxtToHtml: wraps a text file into a simple web page.
class TxtToHtmlWindow : public JobToolWindow {
    Q_OBJECT
public:
    TxtToHtmlWindow(core::CommandHost& host, const QString& currentFile, QWidget* parent);

private:
    void start();
    // Shows what the source is read in; with retitle, the title follows it unless the user
    // typed one.
    void readSource(bool retitle);

    core::CommandHost& m_host;
    common::EncodingChooser* m_encoding = nullptr;
    QString m_sourceTitle; // the title the source's first line gave
    QLineEdit* m_txtToFile = nullptr;
    QLineEdit* m_txtTitle = nullptr;
    QLineEdit* m_txtFontColor = nullptr;
    QLineEdit* m_txtBackColor = nullptr;
    QLineEdit* m_txtFontSize = nullptr;
};

// frmHtmlToTxt: keeps the text of a web page without its markup.
class HtmlToTxtWindow : public JobToolWindow {
    Q_OBJECT
public:
    HtmlToTxtWindow(core::CommandHost& host, const QString& currentFile, QWidget* parent);

private:
    void start();
    void showPageEncoding();

    core::CommandHost& m_host;
    QLineEdit* m_txtFile[2] = {nullptr, nullptr};
    QLabel* m_lblEncoding = nullptr;
};

// frmHTMLCompress: removes the blanks at both ends of a web page's lines, after a backup.
class HtmlCompressWindow : public JobToolWindow {
    Q_OBJECT
public:
    HtmlCompressWindow(core::CommandHost& host, const QString& currentFile, QWidget* parent);

private:
    void start();
    void showPageEncoding();
    void finish(const QString& title, const CompressResult& result);

    core::CommandHost& m_host;
    QLineEdit* m_txtFile = nullptr;
    QLabel* m_lblEncoding = nullptr;
};

} // namespace pw::tools
