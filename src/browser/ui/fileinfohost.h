#pragma once

#include "browser/currentfilerecord.h"
#include "browser/ui/windowparts.h"

namespace pw::browser {

// What the information page needs of the main window beside its parts: the status line and
// the current-file record.
class FileInfoHost : public virtual WindowParts {
public:
    virtual QString statusText() const = 0;
    virtual void setStatusText(const QString& text) = 0;
    virtual void setCurrentFile(const CurrentFileRecord& record) = 0;
};

} // namespace pw::browser
