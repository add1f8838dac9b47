#pragma once

#include "common/prompts.h"

namespace pw::core {
using common::chooseExistingFolder;
using common::dialogNameFilters;
using common::FileDialogRequest;
using common::MessageAnswer;
using common::MessageButtons;
using common::MessageIcon;
using common::UserPrompts;
} // namespace pw::core
