/*
 * Thin wrappers over QtKeychain that keep every entry under the single service name in kService,
 * with the caller's key telling entries apart. Each function creates a job, sets the key, starts
 * it and returns at once. Store and Load report through the job's finished signal, so their done
 * callbacks run later from the event loop.
 */
#include "secrets.h"

#include <qt6keychain/keychain.h>

namespace secrets {
namespace {
const QString kService = QStringLiteral("orvl");
}

void Store(const QString& key, const QString& password, std::function<void(const QString&)> done) {
  auto* job = new QKeychain::WritePasswordJob(kService);
  job->setKey(key);
  job->setTextData(password);
  QObject::connect(job, &QKeychain::Job::finished, [done](QKeychain::Job* j) {
    // A null done is skipped. Otherwise done gets an empty string on success and the job's error
    // text on failure.
    if (done) done(j->error() == QKeychain::NoError ? QString() : j->errorString());
  });
  job->start();
}

void Load(const QString& key, std::function<void(const QString&)> done) {
  auto* job = new QKeychain::ReadPasswordJob(kService);
  job->setKey(key);
  QObject::connect(job, &QKeychain::Job::finished, [done](QKeychain::Job* j) {
    // The cast holds because this slot is connected only to the ReadPasswordJob created above.
    auto* read = static_cast<QKeychain::ReadPasswordJob*>(j);
    if (done) done(j->error() == QKeychain::NoError ? read->textData() : QString());
  });
  job->start();
}

// No callback is taken, so the outcome of the delete is never reported.
void Forget(const QString& key) {
  auto* job = new QKeychain::DeletePasswordJob(kService);
  job->setKey(key);
  job->start();
}

}  // namespace secrets
