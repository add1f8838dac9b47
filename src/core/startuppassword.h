#pragma once

#include <QString>

namespace pw::core {

// The start-up password is kept as a salted hash in the settings record's password text.
// An older file may still hold a plain password: it is accepted and replaced by its hash
// at the next save.
namespace startuppassword {

QString hash(const QString& plain);
bool isHashed(const QString& stored);
// Case-sensitive; an empty stored value means no password is set.
bool matches(const QString& stored, const QString& typed);
// What the settings file should keep: a hash, never the plain password.
QString forStorage(const QString& stored);

} // namespace startuppassword
} // namespace pw::core
