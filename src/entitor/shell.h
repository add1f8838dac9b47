#pragma once

#include <QString>
#include <QUrl>

namespace entitor {

class Shell {
public:
    virtual ~Shell() = default;

    // The desktop's default action for a file or address.
    virtual bool open(const QUrl& url) = 0;
    // Clears the clipboard and puts the text on it.
    virtual void setClipboardText(const QString& text) = 0;
};

} // namespace entitor
