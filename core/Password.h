#pragma once
// Operator passwords are kept as Argon2id hashes; the typed text is compared exactly as typed.

#include <QString>

namespace password {
QString hash(const QString& plain);
// An empty or NULL stored value stands for the empty password.
bool verify(const QString& stored, const QString& typed);
}
