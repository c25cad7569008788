// Prints how long the number texts of a grid column and the splitting of imported lines take.
#include "FieldPositions.h"
#include "NumberText.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStringList>
#include <cstdio>

// Runs f repeats times and returns the fastest run in milliseconds.
template <typename F> static double best(int repeats, F f)
{
    double fastest = 1e300;
    for (int r = 0; r < repeats; ++r) {
        QElapsedTimer t;
        t.start();
        f();
        fastest = std::min(fastest, t.nsecsElapsed() / 1e6);
    }
    return fastest;
}

int main()
{
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    // A fixed seed gives the same values on every run.
    QRandomGenerator random(7);
    // The volatile sink keeps each result in use, so every loop does its full work.
    volatile qsizetype sink = 0;

    // A column of 10,000 labour times, as a grid shows them.
    constexpr int rows = 10000;
    QStringList stored;
    QList<double> hours;
    for (int i = 0; i < rows; ++i) {
        // Values lie in [0, 500), stored as text with 4 decimals, for example "123.4567".
        hours << random.bounded(500.0);
        stored << english.toString(hours.last(), 'f', 4);
    }
    // Formats the stored text, while the next loop converts the numbers themselves.
    const double tFormat = best(5, [&] {
        for (const QString &s : stored)
            sink = sink + FormatStr(s, 3, english).size();
    });
    const double tMinutes = best(5, [&] {
        for (double h : hours)
            sink = sink + DecimalToAnalogueTimeAsString(h, 3, english).size();
    });
    std::printf("%d values: FormatStr %.3f ms (%.2f us each), DecimalToAnalogueTimeAsString %.3f ms\n", rows, tFormat,
                1000 * tFormat / rows, tMinutes);

    // 10,000 lines of a parts list export: eight fields, two of them quoted with commas inside.
    QStringList lines;
    // Each line has eight fields; both quoted fields contain commas, and the second also contains
    // a quote.
    for (int i = 0; i < rows; ++i)
        lines << QStringLiteral("%1,\"Cable tray, 300 mm\",\"12\" pipe, copper\",EA,%2,%3,Y,N")
                     .arg(i)
                     .arg(random.bounded(1000.0), 0, 'f', 4)
                     .arg(random.bounded(10.0), 0, 'f', 4);
    const double tSimple = best(5, [&] {
        for (const QString &line : lines) {
            const TFieldPositions16 p = GetFieldsPosInStr(line, QStringLiteral(","));
            // Element 0 holds the field count, and fields are numbered from 1.
            for (int k = 1; k <= p.at(0); ++k)
                sink = sink + GetFieldStrTrim(line, p, k).size();
        }
    });
    // Same lines under the text rule, so both times cover identical input.
    const double tText = best(5, [&] {
        for (const QString &line : lines) {
            const TFieldPositions8 p = GetFieldPosAndCountInTextLine(line, QStringLiteral(","));
            for (int k = 1; k <= p.at(0); ++k)
                sink = sink + GetFieldStr(line, p, k).size();
        }
    });
    std::printf("%d lines of %d characters: simple rule %.3f ms, text rule %.3f ms\n", rows, int(lines.first().size()),
                tSimple, tText);
    return 0;
}
