#pragma once

#include "common/codepage.h"

namespace pw::core {
using common::CodePage;
using common::isValidUtf8;
} // namespace pw::core
