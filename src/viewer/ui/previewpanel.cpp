/*
 * Previews one file in the tab by showing only the viewers its plan names. Text and pictures are
 * read on a one-thread pool and reach the widgets through queued calls. A shared generation
 * counter, raised by each showFile and by the destructor, lets every job and every queued step see
 * that a newer file has replaced its own, and drop its result. m_pending counts the text and
 * picture loads still outstanding; loaded is emitted when it falls to zero, or at once when
 * nothing is loaded. A page view is made only for the first page shown, and only while the panel
 * is visible.
 */
#include "previewpanel.h"

#include "imagebox.h"

#include "common/ui/encodingchooser.h"
#include "common/ui/qtshell.h"
#include "webview/webmodule.h"

#include <QContextMenuEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace pw::viewer {

namespace {

// The text box hands its right click to the preview, which shows the shared popup menu.
class PreviewTextBox : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    // Set by the panel. While it is empty, a right click shows no menu at all, because the
    // standard menu is never built.
    std::function<void(const QPoint&)> onMenu;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        if (onMenu)
            onMenu(event->globalPos());
    }
};

// Hands its right click to the panel in the same way as PreviewTextBox.
class PreviewImageBox : public ImageBox {
public:
    using ImageBox::ImageBox;
    std::function<void(const QPoint&)> onMenu;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        if (onMenu)
            onMenu(event->globalPos());
    }
};

} // namespace

PreviewPanel::PreviewPanel(const common::CodePage& codePage, QWidget* parent)
    : QWidget(parent), m_codePage(codePage) {
    setObjectName(QStringLiteral("PreviewPanel"));
    // One thread runs the jobs one after another in the order queued, so the clear() in showFile
    // drops every job of an older file that has not yet begun.
    m_pool.setMaxThreadCount(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* text = new PreviewTextBox(this);
    text->setObjectName(QStringLiteral("txtFileText"));
    text->setAccessibleName(QStringLiteral("文件内容"));
    text->setReadOnly(true);
    text->setUndoRedoEnabled(false);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->onMenu = [this](const QPoint& at) { emit textMenuRequested(at); };
    m_text = text;

    m_encoding = new common::EncodingChooser(codePage, this);
    // Running showFile again with the same path keeps the chosen encoding, because showFile resets
    // the chooser only when the path changes. Nothing is reread while the text box is hidden.
    connect(m_encoding, &common::EncodingChooser::reloadRequested, this, [this] {
        if (!m_text->isHidden())
            showFile(m_path, m_plan);
    });

    auto* image = new PreviewImageBox(this);
    image->setObjectName(QStringLiteral("imgImage"));
    image->setToolTip(QStringLiteral("单击以实际大小查看图片"));
    image->setCursor(Qt::PointingHandCursor);
    image->onMenu = [this](const QPoint& at) { emit imageMenuRequested(at); };
    connect(image, &ImageBox::clicked, this, &PreviewPanel::imageClicked);
    m_image = image;

    m_playMedia = new QPushButton(QStringLiteral("这是一个媒体文件,请点击这里播放这个文件(&P)"), this);
    m_playMedia->setObjectName(QStringLiteral("cmdPlayMedia0"));
    m_playFlash = new QPushButton(QStringLiteral("这是一个Flash文件,请点击这里以播放这个文件(&P)"), this);
    m_playFlash->setObjectName(QStringLiteral("cmdPlayMedia1"));
    for (QPushButton* button : {m_playMedia, m_playFlash}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setMinimumHeight(80);
    }
    // Modes 0 and 1 match PlayerWindow's Media and Flash values.
    connect(m_playMedia, &QPushButton::clicked, this, [this] { emit playRequested(0); });
    connect(m_playFlash, &QPushButton::clicked, this, [this] { emit playRequested(1); });

    for (QWidget* viewer :
         std::initializer_list<QWidget*>{m_playFlash, m_playMedia, m_image, m_encoding, m_text}) {
        // The encoding chooser takes only its own height, while every other viewer has stretch 1
        // and shares the rest. All of them start hidden.
        layout->addWidget(viewer, viewer == m_encoding ? 0 : 1);
        viewer->hide();
    }
}

// Raising the generation first makes a running job discard its result. clear drops the queued
// jobs, and waitForDone blocks until the running one ends, so no job outlives the pool.
PreviewPanel::~PreviewPanel() {
    ++*m_generation;
    m_pool.clear();
    m_pool.waitForDone();
}

QWidget* PreviewPanel::webView() const {
    return m_web ? m_web->widget() : nullptr;
}

bool PreviewPanel::ensureWebView() {
    if (m_web)
        return true;
    webview::WebViewFactory* views = webview::webViews();
    if (!views)
        return false;
    // Once created, the view is kept for the panel's life. A null factory means the engine could
    // not be loaded, and the caller then shows the page as text.
    m_web = views->createLocalPageView(this);
    QWidget* widget = m_web->widget();
    widget->setObjectName(QStringLiteral("wbWebPage"));
    widget->hide();
    // Index 1 puts the view just after the Flash button, with the same stretch as the other
    // viewers.
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, widget, 1);
    return true;
}

void PreviewPanel::showFile(const QString& path, const PreviewPlan& plan) {
    // Every job and text piece of the previous file carries the old number and will discard
    // itself. Resetting m_pending therefore matches, since none of them will call finishOne.
    ++*m_generation;
    m_pool.clear();
    m_pending = 0;
    // The encoding picked for one file is no guide to the next.
    if (path != m_path)
        m_encoding->reset();
    m_path = path;
    m_plan = plan;
    const bool any = !path.isEmpty();

    m_playFlash->setVisible(any && plan.flash);

    // Without the browser engine a page is shown as its text, under a line saying why.
    m_webWaits = any && plan.web && !isVisible();
    QString webNotice;
    // Example: a page shown while another tab is in front sets m_webWaits and leaves web false
    // with no notice, so plan.text alone decides the text box, and showEvent reloads the page
    // later. If the panel is visible but ensureWebView fails, the notice is set and the page's
    // text shows beneath it.
    const bool web = any && plan.web && !m_webWaits && ensureWebView();
    if (any && plan.web && !m_webWaits && !web)
        webNotice = QStringLiteral("无法以网页显示:%1。下面是它的文本。").arg(webview::loadFailure());
    const bool text = any && (plan.text || !webNotice.isEmpty());
    if (web) {
        m_web->load(common::localFileUrl(path));
        m_web->widget()->show();
    } else if (m_web) {
        m_web->stop();
        m_web->widget()->hide();
    }

    m_playMedia->setVisible(any && plan.media);

    // Old content is cleared before the viewers show, so nothing of the previous file appears
    // while the new one loads.
    m_image->clear();
    m_image->setVisible(any && plan.picture);
    m_text->clear();
    m_text->setVisible(text);
    const bool rtf = path.endsWith(QLatin1String(".rtf"), Qt::CaseInsensitive);
    // No encoding is shown until the text arrives, and RTF text gets no chooser at all.
    m_encoding->showEncoding(std::nullopt);
    m_encoding->setVisible(text && !rtf);

    if (any && plan.picture) {
        // Decoded to what the box can show at most; the layout has not run yet, so the
        // panel's own size stands for the box.
        QSize box = size();
        if (box.isEmpty())
            box = QSize(356, 400);
        loadPictureAsync(path, box);
    }
    if (text)
        loadTextAsync(path, rtf, webNotice);
    // Reached with zero only when neither text nor a picture was queued.
    if (m_pending == 0)
        emit loaded();
}

void PreviewPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_webWaits)
        return;
    // After the show has run its course: the page's view joins the layout then.
    QTimer::singleShot(0, this, [this] {
        if (m_webWaits && isVisible())
            showFile(m_path, m_plan);
    });
}

void PreviewPanel::loadTextAsync(const QString& path, bool rtf, const QString& notice) {
    // Counted before queueing, so the check at the end of showFile cannot emit loaded ahead of
    // this text.
    ++m_pending;
    const quint64 generation = *m_generation;
    auto current = m_generation;
    QPointer<PreviewPanel> self(this);
    const common::CodePage codePage = m_codePage;
    // Copied here on the user-interface thread. The job captures only copies and the shared
    // counter, never the panel's members.
    const std::optional<common::CodePage> chosen = m_encoding->chosen();
    // Not a window job: previews run on the panel's own pool, the newest wins, and none waits
    // behind a file command or shows a box.
    (void)QtConcurrent::run(&m_pool, [=] {
        // A job overtaken before it starts does no reading.
        if (*current != generation)
            return;
        TextExcerpt excerpt = readTextExcerpt(path, codePage, rtf, kTextPreviewLimit, chosen);
        if (!notice.isEmpty())
            excerpt.text.prepend(notice + QLatin1Char('\n'));
        QMetaObject::invokeMethod(
            self.data(),
            [self, current, generation, excerpt = std::move(excerpt)] {
                // self is null once the panel is destroyed. The counter stays alive through the
                // captured shared pointer, so the comparison is always valid.
                if (!self || *current != generation)
                    return;
                // The encoding is shown only for readable text. The text itself, even if empty,
                // still goes in, and its last piece ends this load.
                if (excerpt.readable)
                    self->m_encoding->showEncoding(excerpt.encoding);
                self->showTextInPieces(excerpt.text, 0, generation);
            },
            Qt::QueuedConnection);
    });
}

void PreviewPanel::loadPictureAsync(const QString& path, QSize box) {
    ++m_pending;
    const quint64 generation = *m_generation;
    auto current = m_generation;
    QPointer<PreviewPanel> self(this);
    // Not a window job, as the text preview above.
    (void)QtConcurrent::run(&m_pool, [=] {
        if (*current != generation)
            return;
        QImage image = decodePicture(path, box);
        // Checked again after decoding, which can be slow, so an overtaken picture is never posted
        // at all.
        if (*current != generation)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, current, generation, image = std::move(image)] {
                if (!self || *current != generation)
                    return;
                self->m_image->setImage(image);
                self->finishOne();
            },
            Qt::QueuedConnection);
    });
}

// A long text goes into the box a piece at a time, one piece per turn of the event loop,
// so that laying it out never holds the window.
void PreviewPanel::showTextInPieces(const QString& text, qsizetype from, quint64 generation) {
    // 48 * 1024 = 49152 characters per piece.
    constexpr qsizetype piece = 48 * 1024;
    if (*m_generation != generation)
        return;
    qsizetype to = qMin(text.size(), from + piece);
    if (to < text.size()) {
        // Example: for 100000 characters starting at 0, to is first 49152. If the last newline
        // before that is at 49000, the piece ends at 49001, so no line is split. When there is no
        // newline after from, the full piece is kept.
        const qsizetype lineEnd = text.lastIndexOf(QLatin1Char('\n'), to - 1);
        if (lineEnd > from)
            to = lineEnd + 1;
    }
    QTextCursor cursor(m_text->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text.mid(from, to - from));
    if (from == 0)
        m_text->moveCursor(QTextCursor::Start);
    if (to >= text.size()) {
        finishOne();
        return;
    }
    // The text is copied into each step. The check at the top stops the chain as soon as a newer
    // file is shown.
    QTimer::singleShot(0, this, [this, text, to, generation] { showTextInPieces(text, to, generation); });
}

void PreviewPanel::finishOne() {
    // Only loads of the current generation reach here, so the count never goes below zero for a
    // file still on show.
    if (--m_pending == 0)
        emit loaded();
}

} // namespace pw::viewer
