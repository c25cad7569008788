#pragma once

#include <QRect>
#include <QString>

class QWidget;

// A window's rectangle kept in section "FormSize" of the settings file, under keys made of
// the window's object name (its class name when it has none) and "Top", "Left", "Right",
// "Bottom". Right and bottom are stored as edges: left + width and top + height.

// The given rectangle changed by the settings; the screen's work area when nothing is stored.
QRect GetFormSizeAndPosition(const QWidget *form, const QRect &rect, const QString &iniPath);
// Moves and sizes the window to the rectangle clamped to the work area; does nothing when what
// is left of it is empty.
void SetFormSizeAndPosition(QWidget *form, const QRect &rect);
void SaveFormSizeAndPosition(const QWidget *form, const QString &iniPath);
