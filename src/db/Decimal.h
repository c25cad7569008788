#pragma once

#include <QString>
#include <QVariant>
#include <compare>

// An exact fixed-point number with four decimals, as DECIMAL(18,4) holds it. Quantities,
// costs and times are added and subtracted through this type so that no value loses a digit
// on its way through a double.
class Decimal
{
public:
    static constexpr int kScale = 4;
    static constexpr qint64 kOne = 10000;

    constexpr Decimal() = default;
    static constexpr Decimal fromUnits(qint64 units) { Decimal d; d.m_units = units; return d; }
    static Decimal fromInt(qint64 v) { return fromUnits(v * kOne); }
    // The database driver hands scaled decimals over as the text of a double, so small values
    // arrive as "1e-04" or "9.999e-05". This writes such text in plain decimal notation, digit
    // for digit; other text is returned as it is.
    static QString plainText(const QString &text);
    // "12.5", "-0.0001", "1234", "1e-04" (more than four decimals are rounded half to even).
    // Text that is not a number gives 0 and sets *ok to false.
    static Decimal fromString(const QString &text, bool *ok = nullptr);
    // Rounded half to even to four decimals.
    static Decimal fromDouble(double v);
    // A database value: text (exact), integer or double; null gives 0.
    static Decimal fromVariant(const QVariant &v);

    qint64 units() const { return m_units; }
    double toDouble() const { return double(m_units) / double(kOne); }
    // Fixed-point text with the given number of decimals (rounded half to even), '.' as point.
    QString toString(int decimals = kScale) const;
    QVariant toVariant() const { return QVariant(toString()); }
    bool isZero() const { return m_units == 0; }

    Decimal operator+(Decimal o) const { return fromUnits(m_units + o.m_units); }
    Decimal operator-(Decimal o) const { return fromUnits(m_units - o.m_units); }
    Decimal operator-() const { return fromUnits(-m_units); }
    Decimal &operator+=(Decimal o) { m_units += o.m_units; return *this; }
    Decimal &operator-=(Decimal o) { m_units -= o.m_units; return *this; }
    // Product rounded half to even to four decimals.
    Decimal operator*(Decimal o) const;
    auto operator<=>(const Decimal &) const = default;

    // Rounds to fewer decimals, half to even.
    Decimal rounded(int decimals) const;

private:
    qint64 m_units = 0;
};
