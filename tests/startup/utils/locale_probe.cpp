/*
 * Prints the locale information for LOCALE_ICOUNTRY, then a newline, to standard output.
 */
#include "LocaleInformation.h"

#include <cstdio>

int main()
{
    std::printf("%s\n", qPrintable(GetLocaleInformation(LOCALE_ICOUNTRY)));
    return 0;
}
