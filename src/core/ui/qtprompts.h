#pragma once

#include "common/ui/qtprompts.h"
#include "core/prompts.h"

namespace pw::core {
using common::QtPrompts;
} // namespace pw::core
