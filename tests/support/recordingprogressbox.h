#pragma once

#include "core/progressbox.h"

#include <QList>
#include <QStringList>

namespace pw::testing {

// One thing a command did with the progress box.
struct ProgressBoxEvent {
    enum Kind { Shown, TextChanged, Closed } kind = Shown;
    QString caption;       // the caption after the event
    QString text;          // the text after the event
    bool wasShown = false; // whether the box was showing when it happened
    bool modal = false;
    int selfCloseMs = 0;
};

// Records what a command did with the progress box instead of showing a window. A modeless
// box shown with a self-close interval stays "shown" until the test calls expire().
class RecordingProgressBox : public core::ProgressBox {
public:
    QList<ProgressBoxEvent> events;

    void show(const QString& text, const QString& caption, bool modal = false, int selfCloseMs = 0) override {
        events.append({ProgressBoxEvent::Shown, caption, text, m_shown, modal, selfCloseMs});
        m_caption = caption;
        m_text = text;
        // A modal box returns only once its own timer has closed it.
        m_shown = !(modal && selfCloseMs > 0);
    }
    void setText(const QString& text) override {
        events.append({ProgressBoxEvent::TextChanged, m_caption, text, m_shown, false, 0});
        m_text = text;
    }
    void close() override {
        events.append({ProgressBoxEvent::Closed, m_caption, m_text, m_shown, false, 0});
        m_shown = false;
    }
    bool isShown() const override { return m_shown; }

    // The box's own timer fired.
    void expire() { m_shown = false; }

    QString caption() const { return m_caption; }
    QString text() const { return m_text; }
    // Every text the user could have read while the box was shown, in order.
    QStringList shownTexts() const {
        QStringList texts;
        for (const ProgressBoxEvent& e : events) {
            const bool visible =
                e.kind == ProgressBoxEvent::Shown || (e.kind == ProgressBoxEvent::TextChanged && e.wasShown);
            if (visible)
                texts.append(e.text);
        }
        return texts;
    }

private:
    QString m_caption;
    QString m_text;
    bool m_shown = false;
};

} // namespace pw::testing
