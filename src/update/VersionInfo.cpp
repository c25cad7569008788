/*
 * Returns fixed strings; the version and the internal name are the QVX_VERSION and
 * QVX_INTERNAL_NAME macros set by the build.
 */
#include "VersionInfo.h"

namespace VersionInfo
{

QString productName()
{
    return QStringLiteral("Quorvex");
}

QString productVersion()
{
    return QStringLiteral(QVX_VERSION);
}

QString legalCopyright()
{
    return QStringLiteral("Copyright \u00A9 Tavrino. All rights reserved.");
}

QString internalName()
{
    return QStringLiteral(QVX_INTERNAL_NAME);
}

} // namespace VersionInfo
