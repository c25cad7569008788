/*
 * Fills a combo box with swatch entries whose item data is the colour, followed by a "Custom..."
 * entry, and remembers the last real colour shown so a cancelled custom pick can return to it.
 * addColour inserts before the custom entry, setColour selects a matching entry or adds one, and
 * chosen handles each user activation.
 */
#include "ColourBox.h"

#include "Prompts.h"

#include <QPainter>
#include <QPixmap>

namespace
{

QIcon swatch(const QColor &c)
{
    QPixmap pm(14, 14);
    pm.fill(c);
    QPainter p(&pm);
    p.setPen(Qt::black);
    // Frames the swatch with black on its outermost pixels.
    p.drawRect(0, 0, 13, 13);
    return QIcon(pm);
}

} // namespace

ColourBox::ColourBox(QWidget *parent) : QComboBox(parent)
{
    const std::pair<QRgb, const char *> basic[] = {
        {0x000000, "Black"},  {0x800000, "Maroon"},  {0x008000, "Green"}, {0x808000, "Olive"},
        {0x000080, "Navy"},   {0x800080, "Purple"},  {0x008080, "Teal"},  {0x808080, "Gray"},
        {0xC0C0C0, "Silver"}, {0xFF0000, "Red"},     {0x00FF00, "Lime"},  {0xFFFF00, "Yellow"},
        {0x0000FF, "Blue"},   {0xFF00FF, "Fuchsia"}, {0x00FFFF, "Aqua"},  {0xFFFFFF, "White"},
    };
    for (const auto &[rgb, name] : basic)
        addColour(QColor(rgb), QString::fromLatin1(name));
    addItem(QStringLiteral("Custom..."));
    m_customIndex = count() - 1;
    setCurrentIndex(0);
    m_last = 0;
    connect(this, &QComboBox::activated, this, [this](int index) { chosen(index); });
}

int ColourBox::addColour(const QColor &colour, const QString &name)
{
    // Until the constructor adds "Custom...", m_customIndex is -1 and colours are appended;
    // afterwards each new colour goes just before it, and the custom entry moves down one.
    const int at = m_customIndex < 0 ? count() : m_customIndex;
    insertItem(at, swatch(colour), name, colour);
    if (m_customIndex >= 0)
        ++m_customIndex;
    return at;
}

QColor ColourBox::colour() const
{
    return currentData().value<QColor>();
}

void ColourBox::setColour(const QColor &colour)
{
    for (int i = 0; i < count(); ++i) {
        // Matching compares rgb() only, so alpha is ignored; the custom entry holds no colour and
        // is skipped.
        if (i != m_customIndex && itemData(i).value<QColor>().rgb() == colour.rgb()) {
            setCurrentIndex(i);
            m_last = i;
            return;
        }
    }
    m_last = addColour(colour, colour.name());
    setCurrentIndex(m_last);
}

void ColourBox::chosen(int index)
{
    if (index == m_customIndex) {
        // The dialog starts from the last real colour; a cancel or an invalid result puts the
        // selection back on that entry and returns without emitting colourChosen.
        const std::optional<QColor> c = prompts().pickColour(itemData(m_last).value<QColor>());
        if (!c || !c->isValid()) {
            setCurrentIndex(m_last);
            return;
        }
        setColour(*c);
    } else {
        m_last = index;
    }
    emit colourChosen(colour());
}
