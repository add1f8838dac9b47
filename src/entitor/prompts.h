#pragma once

#include <QString>

namespace entitor {

// Every question and message the window shows goes through here, so tests can script the answers.
class Prompts {
public:
    enum class Icon { Information, Warning, Critical, Question };

    virtual ~Prompts() = default;

    // A message with an OK button.
    virtual void message(Icon icon, const QString& title, const QString& text) = 0;
    // Yes and No buttons; true for Yes.
    virtual bool askYesNo(Icon icon, const QString& title, const QString& text) = 0;
    // Filters in Qt's form ("*.htm;;*.html"). An empty result means cancelled.
    virtual QString openFileName(const QString& title, const QString& filter) = 0;
    // Asks nothing about existing files; the caller does that.
    virtual QString saveFileName(const QString& title, const QString& filter) = 0;
};

} // namespace entitor
