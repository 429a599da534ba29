#pragma once
// Passwords the player asked to keep, in the system's secret store (never in a file of
// ours). Every call is asynchronous; `done` gets an empty error on success.
#include <QString>
#include <functional>

namespace secrets {

void Store(const QString& key, const QString& password, std::function<void(const QString& error)> done);
// `done` gets the password, or an empty one when none is kept or the store cannot be read.
void Load(const QString& key, std::function<void(const QString& password)> done);
void Forget(const QString& key);

}  // namespace secrets
