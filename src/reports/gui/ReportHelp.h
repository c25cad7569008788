#pragma once

#include <QString>
#include <functional>

class QWidget;

// Shows a help topic through the caller's hook, or else in a help window of its own over the
// program's Help folder.
void showReportHelp(QWidget *parent, const std::function<void(int)> &hook, int topic);

// Opens a tutorial video page through the caller's hook; without one there is nothing to open.
void openReportVideo(const std::function<void(const QString &)> &hook, const QString &page);
