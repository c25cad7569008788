#pragma once

#include <QColor>
#include <QComboBox>

// A colour pick list: the sixteen basic colours with their swatches, and "Custom..." which asks
// for any colour through the colour dialog.
class ColourBox : public QComboBox
{
    Q_OBJECT
public:
    explicit ColourBox(QWidget *parent = nullptr);

    QColor colour() const;
    // A colour that is not in the list is added before "Custom...".
    void setColour(const QColor &colour);

signals:
    // The user chose a colour (the list closed on it).
    void colourChosen(const QColor &colour);

private:
    int addColour(const QColor &colour, const QString &name);
    void chosen(int index);

    int m_customIndex = -1;
    int m_last = -1;
};
