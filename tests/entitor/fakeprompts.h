#pragma once

#include "prompts.h"
#include "qtprinters.h"
#include "shell.h"

#include <QStringList>
#include <QUrl>

#include <deque>
#include <gtest/gtest.h>
#include <vector>

namespace entitor::testing {

struct ShownPrompt {
    Prompts::Icon icon;
    QString title;
    QString text;
    QString buttons; // "OK", "YesNo", "Open" or "Save"

    bool operator==(const ShownPrompt&) const = default;
};

inline void PrintTo(const ShownPrompt& p, std::ostream* os) {
    *os << "{icon " << int(p.icon) << ", " << p.title.toStdString() << ", " << p.text.toStdString() << ", "
        << p.buttons.toStdString() << "}";
}

// Answers come from the script in order; running out of answers is a test failure.
class ScriptedPrompts : public Prompts {
public:
    std::deque<QString> fileAnswers; // an empty string cancels the dialog
    std::deque<bool> yesNoAnswers;
    std::vector<ShownPrompt> shown;

    void message(Icon icon, const QString& title, const QString& text) override {
        shown.push_back({icon, title, text, "OK"});
    }

    bool askYesNo(Icon icon, const QString& title, const QString& text) override {
        shown.push_back({icon, title, text, "YesNo"});
        if (yesNoAnswers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            return false;
        }
        const bool answer = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return answer;
    }

    QString openFileName(const QString& title, const QString& filter) override {
        return nextFile(title, filter, "Open");
    }

    QString saveFileName(const QString& title, const QString& filter) override {
        return nextFile(title, filter, "Save");
    }

private:
    QString nextFile(const QString& title, const QString& filter, const QString& kind) {
        shown.push_back({Icon::Question, title, filter, kind});
        if (fileAnswers.empty()) {
            ADD_FAILURE() << "unexpected file dialog: " << title.toStdString();
            return {};
        }
        const QString answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }
};

class FakeShell : public Shell {
public:
    std::vector<QUrl> opened;
    QStringList clipboard;

    bool open(const QUrl& url) override {
        opened.push_back(url);
        return true;
    }

    void setClipboardText(const QString& text) override { clipboard.append(text); }
};

} // namespace entitor::testing
