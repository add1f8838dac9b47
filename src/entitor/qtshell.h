/*
 * Qt desktop implementation of the Shell interface.
 */
#pragma once

#include "shell.h"

namespace entitor {

class QtShell : public Shell {
public:
    bool open(const QUrl& url) override;
    void setClipboardText(const QString& text) override;
};

} // namespace entitor
