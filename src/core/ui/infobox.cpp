/*
 * Builds and drives the progress box window. showInfoBox and QtProgressBox both create an InfoBox
 * and pass it through present, which sets text, caption and self-close timer, running pending
 * events between steps and stopping if the box was deleted meanwhile. QtProgressBox holds at most
 * one box in a QPointer, shown either at once or, through showDelayed, when a single-shot delay
 * timer fires, with text and caption held until then. setWindowOnTop switches a window's topmost
 * flag in place.
 */
#include "infobox.h"

#include "../mainwindowaccess.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace pw::core {

// The fixed size is given in twips and turned into pixels.
InfoBox::InfoBox(QWidget* owner, bool topmost)
    : QDialog(owner,
              Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmInfoBox"));
    // Closing deletes the box, which is why every holder keeps a QPointer and checks it after
    // events have run.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twipsToPixels(3915), twipsToPixels(1635));
    setCursor(Qt::WaitCursor);

    m_lblInfo = new QLabel(this);
    m_lblInfo->setObjectName(QStringLiteral("lblInfo"));
    m_lblInfo->setAlignment(Qt::AlignCenter);
    m_lblInfo->setWordWrap(true);
    m_lblInfo->setCursor(Qt::WaitCursor);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lblInfo);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer"));
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    // With delete-on-close, the timer's close also deletes the box.
    connect(m_timer, &QTimer::timeout, this, &QDialog::close);

    if (topmost)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);

    // Centred on the owner's frame, or without an owner on the primary screen's free area.
    const QRect area = owner ? owner->frameGeometry() : QApplication::primaryScreen()->availableGeometry();
    move(area.center() - rect().center());
}

void InfoBox::setText(const QString& text) {
    m_lblInfo->setText(text);
    QApplication::processEvents();
}

void InfoBox::offerCancel(std::function<void()> onCancel) {
    // Only the first call adds the button and grows the box; later calls just replace the
    // callback.
    const bool first = !m_onCancel;
    m_onCancel = std::move(onCancel);
    if (!first)
        return;
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    cancel->setCursor(Qt::ArrowCursor);
    connect(cancel, &QPushButton::clicked, this, &InfoBox::requestCancel);
    layout()->addWidget(cancel);
    layout()->setAlignment(cancel, Qt::AlignHCenter);
    // The height is fixed, so it has to grow by the button's height plus the layout spacing by
    // hand.
    setFixedHeight(height() + cancel->sizeHint().height() + layout()->spacing());
}

void InfoBox::keyPressEvent(QKeyEvent* event) {
    // Without a callback, Esc falls through to QDialog, which closes the box.
    if (m_onCancel && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        requestCancel();
        return;
    }
    QDialog::keyPressEvent(event);
}

void InfoBox::requestCancel() {
    // The work stops at its next check and closes the box itself.
    if (auto* cancel = findChild<QPushButton*>(QStringLiteral("cmdCancel")))
        cancel->setEnabled(false);
    // The button is disabled, so a second click cannot cancel twice, but the box itself stays
    // open.
    if (m_onCancel)
        m_onCancel();
}

namespace {

// Steps 2 to 5 of loading the box: text, caption, timer, then showing it, letting pending
// events run after each so it paints while the caller goes on working.
void present(QPointer<InfoBox>& box, const QString& text, const QString& caption, bool modal,
             int intervalMs) {
    box->lblInfo()->setText(text);
    QApplication::processEvents();
    // Running events may have fired the timer or a close; the box is then deleted and the QPointer
    // null.
    if (!box)
        return;
    box->setWindowTitle(caption);
    QApplication::processEvents();
    if (!box)
        return;
    // Stopping first means a reused box given no interval does not close on an older one.
    box->timer()->stop();
    if (intervalMs > 0) {
        box->timer()->setInterval(intervalMs);
        box->timer()->start();
        QApplication::processEvents();
        if (!box)
            return;
    }
    if (modal && intervalMs > 0) {
        // exec blocks until the timer closes the box.
        box->exec();
    } else {
        box->show();
        QApplication::processEvents();
    }
}

} // namespace

QPointer<InfoBox> showInfoBox(const QString& text, const QString& caption, bool modal, int intervalMs,
                              QWidget* owner, bool topmost) {
    // Held in a QPointer before present, so a box deleted during present comes back null.
    QPointer<InfoBox> box = new InfoBox(owner, topmost);
    present(box, text, caption, modal, intervalMs);
    return box;
}

QtProgressBox::QtProgressBox(QWidget* owner, std::function<bool()> inFront)
    : m_owner(owner), m_inFront(std::move(inFront)) {}

QtProgressBox::~QtProgressBox() {
    delete m_box.data();
}

void QtProgressBox::show(const QString& text, const QString& caption, bool modal, int selfCloseMs) {
    // A pending delayed box must not appear over the one shown now.
    if (m_delay)
        m_delay->stop();
    // Clearing this sends later setText calls through InfoBox::setText, which runs events.
    m_besideWork = false;
    const bool topmost = m_inFront && m_inFront();
    // The delay timer was stopped above, so this is true only for a visible box, which is reused.
    if (isShown()) {
        setWindowOnTop(m_box, topmost);
    } else {
        // A box that closed itself is only waiting to be deleted; it cannot be shown again.
        if (m_box)
            m_box->deleteLater();
        m_box = new InfoBox(m_owner, topmost);
    }
    present(m_box, text, caption, modal, selfCloseMs);
}

void QtProgressBox::showDelayed(const QString& text, const QString& caption, int delayMs,
                                std::function<void()> onCancel) {
    m_besideWork = true;
    m_onCancel = std::move(onCancel);
    // An already visible box is updated in place and given the cancel callback.
    if (m_box && m_box->isVisible()) {
        m_box->lblInfo()->setText(text);
        m_box->setWindowTitle(caption);
        m_box->offerCancel(m_onCancel);
        return;
    }
    m_pendingText = text;
    m_pendingCaption = caption;
    // The timer and its one connection are made once; the timer is owned here, so the connection
    // ends with this object.
    if (!m_delay) {
        m_delay = std::make_unique<QTimer>();
        m_delay->setSingleShot(true);
        m_delay->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_delay.get(), &QTimer::timeout, [this] {
            // Any earlier box is replaced; topmost is asked again when the box really appears.
            if (m_box)
                m_box->deleteLater();
            m_box = new InfoBox(m_owner, m_inFront && m_inFront());
            m_box->lblInfo()->setText(m_pendingText);
            m_box->setWindowTitle(m_pendingCaption);
            m_box->offerCancel(m_onCancel);
            m_box->show();
        });
    }
    // A negative delay becomes 0, showing the box at the next turn of the event loop.
    m_delay->start(std::max(0, delayMs));
}

void QtProgressBox::setText(const QString& text) {
    // While the delay runs, only the held text changes, so the box shows the latest text when it
    // appears.
    if (m_besideWork && m_delay && m_delay->isActive())
        m_pendingText = text;
    else if (isShown() && m_besideWork)
        m_box->lblInfo()->setText(text);
    else if (isShown())
        m_box->setText(text);
}

void QtProgressBox::close() {
    if (m_delay)
        m_delay->stop();
    m_onCancel = nullptr;
    // m_box is cleared before the close, so isShown and window already report no box while the
    // close runs.
    QPointer<InfoBox> box = m_box;
    m_box.clear();
    if (box)
        box->close();
}

bool QtProgressBox::isShown() const {
    // A pending delayed box counts as shown.
    return (m_box && m_box->isVisible()) || (m_delay && m_delay->isActive());
}

InfoBox* QtProgressBox::window() const {
    return m_box && m_box->isVisible() ? m_box.data() : nullptr;
}

void setWindowOnTop(QWidget* window, bool onTop) {
    // Nothing happens when the flag already matches, so the native window is not needlessly
    // recreated.
    if (!window || window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    const QRect geometry = window->geometry();
    const bool visible = window->isVisible();
    // Changing window flags recreates the native window; keep its place and visibility.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    window->setGeometry(geometry);
    if (visible)
        window->show();
}

} // namespace pw::core
