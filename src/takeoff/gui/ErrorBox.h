#pragma once

#include "AppError.h"
#include "Dataset.h"
#include "Prompts.h"

#include <exception>

// A failure of a step the user started (a mouse press while measuring, a key) reaches the user in
// an error box, as a command's does; a step stopped on purpose says nothing.
template <class Step> void runReportingErrors(Step &&step)
{
    try {
        step();
    } catch (const AbortOperation &) {
    } catch (const AppError &e) {
        prompts().error(e.message());
    } catch (const std::exception &e) {
        prompts().error(QString::fromLocal8Bit(e.what()));
    }
}
