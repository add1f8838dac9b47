#pragma once

#include <QDialog>
#include <QUrl>

class QLineEdit;

namespace pw::browser {
class WindowParts;
}

namespace pw::webview {
class WebView;
}

namespace pw::tools {

// frmOLTFileExtName: what an online service says about a file extension, in a web view.
// Modeless; Esc and "关闭" close it.
class ExtensionLookupWindow : public QDialog {
    Q_OBJECT
public:
    explicit ExtensionLookupWindow(QWidget* owner = nullptr);

    // Fills the box and asks the service.
    void lookUp(const QString& extension);
    // The address last asked for.
    QUrl lastQuery() const { return m_lastQuery; }

private:
    void query();

    QLineEdit* m_txt = nullptr;
    // Null when the browser engine could not be loaded: a line in its place says so.
    webview::WebView* m_wbShowPage = nullptr;
    QUrl m_lastQuery;
};

// Opens the lookup window for the extension, or, when it is open already, fills its box with
// the extension, queries again and brings it to the front.
ExtensionLookupWindow* openExtensionLookup(browser::WindowParts& window, const QString& extension);
// Binds "文件扩展名信息(在线)..." to the lookup of the current file's extension.
void installExtensionLookup(browser::WindowParts& window);

} // namespace pw::tools
