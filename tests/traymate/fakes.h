#pragma once

#include "hotkeyregistrar.h"
#include "opticaldrive.h"
#include "prompter.h"
#include "shell.h"

#include <QStringList>
#include <QUrl>

#include <deque>
#include <vector>

namespace traymate::test {

class FakeDrive : public OpticalDrive {
public:
    void openDoor() override { commands << QStringLiteral("open"); }
    void closeDoor() override { commands << QStringLiteral("close"); }
    QStringList commands;
};

struct Prompt {
    QString kind; // "information" or "confirm"
    QString title;
    QString text;
};

// Answers questions from a script; a question nobody scripted is recorded and
// answered Cancel, which the test then sees in `prompts`.
class ScriptedPrompter : public Prompter {
public:
    void information(const QString& title, const QString& text) override {
        prompts.push_back({QStringLiteral("information"), title, text});
    }
    bool confirm(const QString& title, const QString& text) override {
        prompts.push_back({QStringLiteral("confirm"), title, text});
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::deque<bool> answers;
    std::vector<Prompt> prompts;
};

class FakeShell : public Shell {
public:
    void openPath(const QString& path) override { paths << path; }
    void openUrl(const QUrl& url) override { urls << url; }
    QStringList paths;
    QList<QUrl> urls;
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
