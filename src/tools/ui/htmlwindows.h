#pragma once

#include "toolwindowsupport.h"

class QLabel;
class QLineEdit;

namespace pw::common {
class EncodingChooser;
}

namespace pw::browser {
class MainWindow;
}

namespace pw::tools {

struct CompressResult;

// frmTxtToHtml: wraps a text file into a simple web page.
class TxtToHtmlWindow : public JobToolWindow {
    Q_OBJECT
public:
    explicit TxtToHtmlWindow(browser::MainWindow& main);

private:
    void start();
    // Shows what the source is read in; with retitle, the title follows it unless the user
    // typed one.
    void readSource(bool retitle);

    browser::MainWindow& m_main;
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
    explicit HtmlToTxtWindow(browser::MainWindow& main);

private:
    void start();
    void showPageEncoding();

    browser::MainWindow& m_main;
    QLineEdit* m_txtFile[2] = {nullptr, nullptr};
    QLabel* m_lblEncoding = nullptr;
};

// frmHTMLCompress: removes the blanks at both ends of a web page's lines, after a backup.
class HtmlCompressWindow : public JobToolWindow {
    Q_OBJECT
public:
    explicit HtmlCompressWindow(browser::MainWindow& main);

private:
    void start();
    void showPageEncoding();
    void finish(const QString& title, const CompressResult& result);

    browser::MainWindow& m_main;
    QLineEdit* m_txtFile = nullptr;
    QLabel* m_lblEncoding = nullptr;
};

} // namespace pw::tools
