#pragma once

#include <QString>

namespace traymate {

// Every message box of the program goes through here, so tests can answer.
class Prompter {
public:
    virtual ~Prompter() = default;
    // A message with the information icon and an OK button.
    virtual void information(const QString& title, const QString& text) = 0;
    // A question with OK and Cancel; true when the answer is OK.
    virtual bool confirm(const QString& title, const QString& text) = 0;
};

} // namespace traymate
