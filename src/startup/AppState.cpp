/*
 * Holds the program-wide end request as a file-level flag: terminate sets it, terminated reads it,
 * reset clears it.
 */
#include "AppState.h"

#include <QCoreApplication>

QString LocaleIC;

namespace AppState {

static bool g_terminated = false;

void terminate()
{
    g_terminated = true;
    if (QCoreApplication::instance())
        QCoreApplication::exit(0);
}

bool terminated()
{
    return g_terminated;
}

void reset()
{
    g_terminated = false;
}

} // namespace AppState
