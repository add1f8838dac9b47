#pragma once

#include "toolwindowsupport.h"

class QLineEdit;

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

    browser::MainWindow& m_main;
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

    browser::MainWindow& m_main;
    QLineEdit* m_txtFile[2] = {nullptr, nullptr};
};

// frmHTMLCompress: removes the blanks at both ends of a web page's lines, after a backup.
class HtmlCompressWindow : public JobToolWindow {
    Q_OBJECT
public:
    explicit HtmlCompressWindow(browser::MainWindow& main);

private:
    void start();
    void finish(const QString& title, const CompressResult& result);

    browser::MainWindow& m_main;
    QLineEdit* m_txtFile = nullptr;
};

} // namespace pw::tools
