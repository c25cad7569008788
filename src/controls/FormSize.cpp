/*
 * Keeps a window's rectangle in the settings file as four edges under the window's name and reads
 * it back over a default rectangle. It also moves a window to a rectangle clamped to its screen's
 * work area, or leaves the window where it is when nothing usable is left.
 */
#include "FormSize.h"

#include "IniFile.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

static const QString section = QStringLiteral("FormSize");

static QString formName(const QWidget *form)
{
    const QString name = form->objectName();
    return name.isEmpty() ? QString::fromLatin1(form->metaObject()->className()) : name;
}

// Falls back to the primary screen; with no screen at all the empty QRect makes
// SetFormSizeAndPosition do nothing.
static QRect workArea(const QWidget *form)
{
    QScreen *screen = form->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// A rectangle from its four edges, right and bottom exclusive.
static QRect fromEdges(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

// Without a Top key the whole work area comes back. Otherwise each stored edge replaces the same
// edge of rect. Right and Bottom are read only when Width or Height is above 20, and since no
// Width or Height is saved, their defaults 800 and 600 pass. E.g. Top 100, Left 50, Right 850,
// Bottom 700 give QRect(50, 100, 800, 600).
QRect GetFormSizeAndPosition(const QWidget *form, const QRect &rect, const QString &iniPath)
{
    const IniFile ini(iniPath);
    const QString name = formName(form);
    if (!ini.valueExists(section, name + QStringLiteral("Top")))
        return workArea(form);
    int left = rect.x();
    int right = rect.x() + rect.width();
    int bottom = rect.y() + rect.height();
    const int top = ini.readInteger(section, name + QStringLiteral("Top"), rect.y());
    if (ini.valueExists(section, name + QStringLiteral("Left")))
        left = ini.readInteger(section, name + QStringLiteral("Left"), left);
    if (ini.readInteger(section, name + QStringLiteral("Width"), 800) > 20)
        right = ini.readInteger(section, name + QStringLiteral("Right"), 800);
    if (ini.readInteger(section, name + QStringLiteral("Height"), 600) > 20)
        bottom = ini.readInteger(section, name + QStringLiteral("Bottom"), 600);
    return fromEdges(left, top, right, bottom);
}

// E.g. rect (-20, 10, 900, 600) on a work area (0, 0, 1920, 1040) gives left 0, top 10, right 880,
// bottom 610, so move(0, 10) and resize(880, 600).
void SetFormSizeAndPosition(QWidget *form, const QRect &rect)
{
    const QRect area = workArea(form);
    if (area.isEmpty())
        return;
    const int left = std::max(rect.x(), area.x());
    const int top = std::max(rect.y(), area.y());
    const int right = std::min(rect.x() + rect.width(), area.x() + area.width());
    const int bottom = std::min(rect.y() + rect.height(), area.y() + area.height());
    // Nothing stored reads as a zero rectangle; and a window squeezed to nothing would be lost.
    if (right == 0 || bottom == 0 || right <= left || bottom <= top)
        return;
    form->move(left, top);
    form->resize(right - left, bottom - top);
}

void SaveFormSizeAndPosition(const QWidget *form, const QString &iniPath)
{
    IniFile ini(iniPath);
    const QString name = formName(form);
    const QPoint pos = form->pos();
    ini.writeInteger(section, name + QStringLiteral("Top"), pos.y());
    ini.writeInteger(section, name + QStringLiteral("Left"), pos.x());
    ini.writeInteger(section, name + QStringLiteral("Right"), pos.x() + form->width());
    ini.writeInteger(section, name + QStringLiteral("Bottom"), pos.y() + form->height());
}
