#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <optional>

// A finite number held as its decimal digits, so that rounding works on the digits a person
// reads ("0.125" is a tie) rather than on the nearest binary fraction.
class DecimalDigits
{
public:
    enum class Rounding { HalfAwayFromZero, HalfToEven };

    DecimalDigits() = default;
    // The shortest digits that read back as v; nothing for NaN and the infinities.
    static std::optional<DecimalDigits> fromDouble(double v);

    bool isZero() const { return m_digits.isEmpty(); }
    bool isNegative() const { return m_negative; }
    // Digits before the decimal point (0 or less for values below 0.1).
    int integerDigits() const { return m_exponent; }

    // Keeps `decimals` digits after the point; a negative count rounds to tens, hundreds...
    void roundToDecimals(int decimals, Rounding mode);
    void roundToSignificant(int digits, Rounding mode);

    // Fixed notation with exactly `decimals` digits after the point, in the locale's digits,
    // decimal point, negative sign and thousands grouping.
    QString toFixed(int decimals, const QLocale &locale) const;
    // The shortest plain text: fixed notation, or "1.5E20" style when the number is very large
    // or very small; ASCII digits and "-", the given decimal point, no grouping.
    QString toShortest(const QString &decimalPoint = QStringLiteral(".")) const;
    double toDouble() const;

private:
    void normalise();

    bool m_negative = false;
    QByteArray m_digits; // '0'..'9', no leading or trailing zeros; empty means zero
    int m_exponent = 0;  // value = 0.d1d2d3... x 10^m_exponent
};
