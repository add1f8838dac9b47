#pragma once

#include "hotkeyregistrar.h"
#include "opticaldrive.h"

#include "common/prompts.h"
#include "common/shell.h"

#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

namespace traymate::test {

class FakeDrive : public OpticalDrive {
public:
    void openDoor() override { commands << QStringLiteral("open"); }
    void closeDoor() override { commands << QStringLiteral("close"); }
    QStringList commands;
};

struct Prompt {
    pw::common::MessageIcon icon;
    pw::common::MessageButtons buttons;
    QString title;
    QString text;
};

// Answers OK/Cancel questions from a script (true is OK); a question nobody scripted is
// recorded and answered Cancel, which the test then sees in `prompts`. Traymate asks
// nothing else, so any other dialog is recorded as cancelled.
class ScriptedPrompts : public pw::common::UserPrompts {
public:
    pw::common::MessageAnswer message(const QString& title, const QString& text, pw::common::MessageIcon icon,
                                      pw::common::MessageButtons buttons) override {
        using pw::common::MessageAnswer;
        prompts.push_back({icon, buttons, title, text});
        if (buttons == pw::common::MessageButtons::Ok)
            return MessageAnswer::Ok;
        if (answers.empty())
            return MessageAnswer::Cancel;
        const bool ok = answers.front();
        answers.pop_front();
        return ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
    }
    std::optional<QString> input(const QString& title, const QString& text, const QString&, bool) override {
        prompts.push_back({pw::common::MessageIcon::None, pw::common::MessageButtons::OkCancel, title, text});
        return std::nullopt;
    }
    QString openFileName(const pw::common::FileDialogRequest& request) override {
        return dialog(request.title);
    }
    QString saveFileName(const pw::common::FileDialogRequest& request) override {
        return dialog(request.title);
    }
    QString chooseFolder(const QString& title) override { return dialog(title); }
    void setClipboardText(const QString& text) override { clipboard << text; }

    std::deque<bool> answers;
    std::vector<Prompt> prompts;
    QStringList clipboard;

private:
    QString dialog(const QString& title) {
        prompts.push_back({pw::common::MessageIcon::None, pw::common::MessageButtons::OkCancel, title, {}});
        return {};
    }
};

class FakeShell : public pw::common::Shell {
public:
    bool openDocument(const QString& pathOrUrl) override {
        opened << pathOrUrl;
        return true;
    }
    bool startProcess(const QString& program, const QStringList&, const QString&, QString*) override {
        started << program;
        return true;
    }
    bool showProperties(const QString&) override { return false; }
    QStringList opened;
    QStringList started;
};

// Stands in for the windowing system: a test "presses" a hot key as the
// system would report it.
class FakeHotKeyRegistrar : public HotKeyRegistrar {
public:
    void registerHotKeys(std::span<const HotKey> keys, Handler handler) override {
        registered.assign(keys.begin(), keys.end());
        m_handler = std::move(handler);
    }
    void unregisterHotKeys() override {
        registered.clear();
        m_handler = nullptr;
    }
    bool press(int id, Modifiers modifiers, Key key) {
        if (!m_handler)
            return false;
        m_handler({id, modifiers, key});
        return true;
    }
    std::vector<HotKey> registered;

private:
    Handler m_handler;
};

} // namespace traymate::test
