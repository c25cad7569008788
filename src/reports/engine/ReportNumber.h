#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// An exact decimal with eight places, wide enough for sums of products of two DECIMAL(18,4)
// values over any report. Values that arrive as text ("12.5000") are taken digit for digit, so
// what a report prints never goes through a double.
class ReportNumber
{
public:
    static constexpr int kPlaces = 8;

    ReportNumber() = default;
    static ReportNumber fromInt(qint64 v);
    // "12.5", "-0.0001", "1e3" is refused; more than eight decimals round half away from zero.
    static ReportNumber fromString(QStringView text, bool *ok);
    // Text, integers and doubles (a double by its shortest exact-looking text); null is not a number.
    static ReportNumber fromVariant(const QVariant &v, bool *ok);
    static bool isNumericType(const QVariant &v);

    ReportNumber operator+(const ReportNumber &o) const { return raw(m_units + o.m_units); }
    ReportNumber &operator+=(const ReportNumber &o) { m_units += o.m_units; return *this; }
    // Rounded half away from zero to eight places.
    ReportNumber operator*(const ReportNumber &o) const;
    // The quotient rounded half away from zero to `places` (0..8); nothing when `o` is zero.
    std::optional<ReportNumber> dividedBy(const ReportNumber &o, int places = kPlaces) const;
    bool operator==(const ReportNumber &o) const { return m_units == o.m_units; }
    bool isZero() const { return m_units == 0; }
    bool isNegative() const { return m_units < 0; }

    // Plain text without trailing zeros ("13.75", "-2", "0").
    QString toString() const;
    // Digits of the absolute value rounded to `places` (0..8), half away from zero: integer and
    // fraction part.
    void roundedDigits(int places, QString *intPart, QString *fracPart) const;

private:
    static ReportNumber raw(__int128 u) { ReportNumber n; n.m_units = u; return n; }
    __int128 m_units = 0; // value * 10^8
};

// Display patterns as report designers write them: "0.000", "#,##0.00", "0.##", "£#,##0.00",
// "0.00 h", and up to three sections "positive;negative;zero". '0' is a digit always shown,
// '#' a digit shown when needed, ',' in the integer part groups thousands, '.' the decimal
// point; text in single or double quotes and every other character is printed as is. The
// separators are always '.' and ',' so a report reads the same on every machine.
QString formatReportNumber(const ReportNumber &value, const QString &pattern);
