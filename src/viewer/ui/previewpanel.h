#pragma once

#include "common/codepage.h"
#include "viewer/previewrules.h"

#include <QPointer>
#include <QThreadPool>
#include <QWidget>

#include <atomic>
#include <memory>

class QPlainTextEdit;
class QPushButton;

namespace pw::common {
class EncodingChooser;
}

namespace pw::webview {
class WebView;
}

namespace pw::viewer {

class ImageBox;

// The "预览" tab: text, picture and web page viewers and the two play buttons over one area.
// Text and pictures are read off the user-interface thread, a picture decoded no larger
// than the box; a newer file drops what an older one has not finished.
class PreviewPanel : public QWidget {
    Q_OBJECT
public:
    PreviewPanel(const common::CodePage& codePage, QWidget* parent = nullptr);
    ~PreviewPanel() override;

    // Shows the file with the viewers the plan names and hides the others. An empty path
    // hides them all. A web page waits while the panel is hidden (another tab is in front),
    // so that the browser engine is loaded only for a page that is seen.
    void showFile(const QString& path, const PreviewPlan& plan);
    QString shownFile() const { return m_path; }

    QPlainTextEdit* textBox() const { return m_text; }
    // Says which encoding the text on show was read in and reads it again in another.
    common::EncodingChooser* encodingChooser() const { return m_encoding; }
    ImageBox* imageBox() const { return m_image; }
    QPushButton* playButton(int mode) const { return mode == 0 ? m_playMedia : m_playFlash; }
    // Created the first time a web page is shown: the browser engine is loaded then. Null
    // before, and when the engine could not be loaded (the page is then shown as text).
    QWidget* webView() const;
    // True while text or a picture of the shown file is still being read.
    bool isLoading() const { return m_pending > 0; }

signals:
    void playRequested(int mode);
    void imageClicked();
    void imageMenuRequested(const QPoint& globalPos);
    void textMenuRequested(const QPoint& globalPos);
    // The shown file's text or picture has arrived (or turned out unreadable).
    void loaded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool ensureWebView();
    void loadTextAsync(const QString& path, bool rtf, const QString& notice = QString());
    void loadPictureAsync(const QString& path, QSize box);
    void showTextInPieces(const QString& text, qsizetype from, quint64 generation);
    void finishOne();

    common::CodePage m_codePage;
    QString m_path;
    PreviewPlan m_plan;
    bool m_webWaits = false; // the shown file is a page, not loaded while the panel is hidden
    QPlainTextEdit* m_text = nullptr;
    common::EncodingChooser* m_encoding = nullptr;
    ImageBox* m_image = nullptr;
    QPushButton* m_playMedia = nullptr;
    QPushButton* m_playFlash = nullptr;
    webview::WebView* m_web = nullptr;
    QThreadPool m_pool;
    std::shared_ptr<std::atomic<quint64>> m_generation = std::make_shared<std::atomic<quint64>>(0);
    int m_pending = 0;
};

} // namespace pw::viewer
