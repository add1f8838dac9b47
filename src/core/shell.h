#pragma once

#include "common/shell.h"

namespace pw::core {
using common::Shell;
} // namespace pw::core
