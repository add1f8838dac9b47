#pragma once

#include "common/shell.h"
#include "common/ui/qtshell.h"

namespace pw::core {

using common::documentUrl;

// When no file manager shows a property sheet, the program's own properties window does.
class QtShell : public common::QtShell {
public:
    using common::QtShell::QtShell;
    bool showProperties(const QString& path) override;
};

} // namespace pw::core
