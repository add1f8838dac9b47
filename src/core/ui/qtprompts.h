#pragma once

#include "common/prompts.h"
#include "common/ui/qtprompts.h"

namespace pw::core {
using common::QtPrompts;
} // namespace pw::core
