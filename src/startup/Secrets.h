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

// The file the values are kept in.
QString fileName();

} // namespace Secrets
