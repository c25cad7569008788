#pragma once

#include <QString>

// The installation's secret values: the administration passwords of "SYSDBA" and "VEXADBA",
// the fallback password of "NONAME" and the settings cipher key. None is written in the code.
// Each comes from the environment (QVX_SYSDBA_PASSWORD, QVX_VEXADBA_PASSWORD,
// QVX_NONAME_PASSWORD, QVX_CIPHER_KEY) or from section [Secrets] of "Secrets.ini" in the data
// folder, a file only its owner may read. A cipher key that is set nowhere is made up once,
// at random, and kept in that file.
namespace Secrets {

QString sysdbaPassword();
QString vexadbaPassword();
QString nonamePassword();
QString cipherKey();

// The installation's defaults for the update check's settings, used where "Vexa.ini" has no
// value of its own (QVX_UPDATE_BUCKET, QVX_UPDATE_PUBLIC_KEY, QVX_UPDATE_PRIVATE_KEY; keys
// UpdateBucketName, UpdatePublicKey, UpdatePrivateKey). Empty when not configured.
QString updateBucketName();
QString updatePublicKey();
QString updatePrivateKey();

// The file the values are kept in.
QString fileName();

} // namespace Secrets
