#pragma once

#include <QString>

// The program's version strings, compiled in from the build's project version.
namespace VersionInfo
{
QString productName();    // "Quorvex"
QString productVersion(); // dotted, as the build names it ("1.0.0")
QString legalCopyright();
// The build's internal name (QVX_INTERNAL_NAME); one beginning with "i_" chooses the
// "Login..." variant of the logon window.
QString internalName();
} // namespace VersionInfo
