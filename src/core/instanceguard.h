#pragma once

#include "common/instanceguard.h"

namespace pw::core {
using common::InstanceGuard;
} // namespace pw::core
