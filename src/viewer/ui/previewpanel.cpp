#include "previewpanel.h"

#include "imagebox.h"

#include <QContextMenuEvent>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QtConcurrent/QtConcurrentRun>

namespace pw::viewer {

// Lets a previewed page load itself and nothing else: no network, no other local file.
class LocalPageGuard : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void allow(const QUrl& url) {
        QMutexLocker lock(&m_mutex);
        m_allowed = url;
    }
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        QMutexLocker lock(&m_mutex);
        const QUrl url = info.requestUrl().adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery);
        const QString scheme = url.scheme();
        const bool inline_ = scheme == QLatin1String("data") || scheme == QLatin1String("blob");
        if (!inline_ && url != m_allowed)
            info.block(true);
    }

private:
    QMutex m_mutex;
    QUrl m_allowed;
};

namespace {

// The text box hands its right click to the preview, which shows the shared popup menu.
class PreviewTextBox : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    std::function<void(const QPoint&)> onMenu;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        if (onMenu)
            onMenu(event->globalPos());
    }
};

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

PreviewPanel::PreviewPanel(const core::CodePage& codePage, QWidget* parent)
    : QWidget(parent), m_codePage(codePage) {
    setObjectName(QStringLiteral("PreviewPanel"));
    m_pool.setMaxThreadCount(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* text = new PreviewTextBox(this);
    text->setObjectName(QStringLiteral("txtFileText"));
    text->setReadOnly(true);
    text->setUndoRedoEnabled(false);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->onMenu = [this](const QPoint& at) { emit textMenuRequested(at); };
    m_text = text;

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
    connect(m_playMedia, &QPushButton::clicked, this, [this] { emit playRequested(0); });
    connect(m_playFlash, &QPushButton::clicked, this, [this] { emit playRequested(1); });

    for (QWidget* viewer : std::initializer_list<QWidget*>{m_playFlash, m_playMedia, m_image, m_text}) {
        layout->addWidget(viewer, 1);
        viewer->hide();
    }
}

PreviewPanel::~PreviewPanel() {
    ++*m_generation;
    m_pool.clear();
    m_pool.waitForDone();
    // The page must go before the profile it was made with.
    delete m_web;
    m_web = nullptr;
}

void PreviewPanel::ensureWebView() {
    if (m_web)
        return;
    m_web = new QWebEngineView(this);
    m_web->setObjectName(QStringLiteral("wbWebPage"));
    // A profile of its own, kept in memory only: a local page shown here cannot reach the
    // network or other files, opens no windows and runs no plugins.
    m_webProfile = new QWebEngineProfile(this);
    m_pageGuard = new LocalPageGuard(m_webProfile);
    m_webProfile->setUrlRequestInterceptor(m_pageGuard);
    QWebEngineSettings* settings = m_webProfile->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    m_web->setPage(new QWebEnginePage(m_webProfile, m_web));
    m_web->hide();
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, m_web, 1);
}

void PreviewPanel::showFile(const QString& path, const PreviewPlan& plan) {
    ++*m_generation;
    m_pool.clear();
    m_pending = 0;
    m_path = path;
    const bool any = !path.isEmpty();

    m_playFlash->setVisible(any && plan.flash);

    if (any && plan.web) {
        ensureWebView();
        const QUrl url = QUrl::fromLocalFile(path);
        m_pageGuard->allow(url);
        m_web->setUrl(url);
        m_web->show();
    } else if (m_web) {
        m_web->stop();
        m_web->hide();
    }

    m_playMedia->setVisible(any && plan.media);

    m_image->clear();
    m_image->setVisible(any && plan.picture);
    m_text->clear();
    m_text->setVisible(any && plan.text);

    if (any && plan.picture) {
        // Decoded to what the box can show at most; the layout has not run yet, so the
        // panel's own size stands for the box.
        QSize box = size();
        if (box.isEmpty())
            box = QSize(356, 400);
        loadPictureAsync(path, box);
    }
    if (any && plan.text) {
        const bool rtf = path.endsWith(QLatin1String(".rtf"), Qt::CaseInsensitive);
        loadTextAsync(path, rtf);
    }
    if (m_pending == 0)
        emit loaded();
}

void PreviewPanel::loadTextAsync(const QString& path, bool rtf) {
    ++m_pending;
    const quint64 generation = *m_generation;
    auto current = m_generation;
    QPointer<PreviewPanel> self(this);
    const core::CodePage codePage = m_codePage;
    (void)QtConcurrent::run(&m_pool, [=] {
        if (*current != generation)
            return;
        TextExcerpt excerpt = readTextExcerpt(path, codePage, rtf);
        QMetaObject::invokeMethod(
            self.data(),
            [self, current, generation, excerpt = std::move(excerpt)] {
                if (!self || *current != generation)
                    return;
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
    (void)QtConcurrent::run(&m_pool, [=] {
        if (*current != generation)
            return;
        QImage image = decodePicture(path, box);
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
    constexpr qsizetype piece = 48 * 1024;
    if (*m_generation != generation)
        return;
    qsizetype to = qMin(text.size(), from + piece);
    if (to < text.size()) {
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
    QTimer::singleShot(0, this, [this, text, to, generation] { showTextInPieces(text, to, generation); });
}

void PreviewPanel::finishOne() {
    if (--m_pending == 0)
        emit loaded();
}

} // namespace pw::viewer
