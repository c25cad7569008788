#pragma once

#include "AppError.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QMarginsF>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

// A template that cannot be read, a reference to data that is not there, a file that cannot be
// written: the text says what and where, for the user's error box.
class ReportError : public AppError
{
public:
    using AppError::AppError;
};

// Lengths are millimetres, font sizes and line widths points.
enum class BandType { ReportTitle, PageHeader, MasterData, Summary, PageFooter, Overlay };
enum class ObjectKind { Memo, Picture, Line };

QString bandTypeName(BandType type);

// One piece of a memo's text, parsed when the text is set.
struct TextPart {
    enum Kind { Literal, Field, Variable, Page, TotalPages, Line, Date, Time, Sum, SumProduct, Count };
    Kind kind = Literal;
    QString text;    // the literal, or the variable's name
    QString dataset; // Field and aggregates
    QString field;
    QString field2; // SumProduct's second factor
};

// Parses "Qty: [ds."QTY"] of [Page]" into parts; "[[" is a literal '['. Throws ReportError.
std::vector<TextPart> parseReportText(const QString &text);

struct ReportFrame {
    enum Side { Left = 1, Top = 2, Right = 4, Bottom = 8, All = 15 };
    int sides = 0;
    double width = 0.5; // pt
    QColor color = Qt::black;
};

class ReportBand;

class ReportObject
{
public:
    virtual ~ReportObject();
    virtual ObjectKind kind() const = 0;

    QString name;
    QRectF geometry; // mm, from the band's top-left corner
    bool visible = true;

    ReportBand *band() const { return m_band; }

private:
    friend class ReportBand;
    ReportBand *m_band = nullptr;
};

class ReportMemo : public ReportObject
{
public:
    ObjectKind kind() const override { return ObjectKind::Memo; }

    // Literal text with references: [ds."FIELD"], [Variable], [Page], [TotalPages], [Line],
    // [Date], [Time], [SUM(ds."F")], [SUMPRODUCT(ds."A", ds."B")], [COUNT(ds)]. Throws ReportError
    // when a reference is malformed.
    void setText(const QString &text);
    const QString &text() const { return m_text; }
    const std::vector<TextPart> &parts() const { return m_parts; }

    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    bool stretch = false;  // grows to fit its text; the band grows with it
    bool shrink = false;   // a text too big for the bounds is set in a smaller font, so none is cut
    QString format;        // number pattern for every number the text shows ("#,##0.00")
    // The pattern of the number the text exports (CSV) write when the text is one number; empty:
    // `format` without its thousands separators and other characters ("#,##0.00" -> "0.00").
    QString exportFormat;
    QString dateFormat;    // Qt date pattern ("dd/MM/yyyy"); empty: the locale's short format
    QColor color = Qt::black;
    QColor fill;           // invalid: transparent
    ReportFrame frame;
    double padding = 0.5;  // mm inside the bounds on every side

private:
    QString m_text;
    std::vector<TextPart> m_parts;
};

class ReportPicture : public ReportObject
{
public:
    ObjectKind kind() const override { return ObjectKind::Picture; }

    // The source, first that applies: an image set by the program, a blob field of a dataset,
    // a file (relative paths from the template's folder).
    QImage image;
    QString dataset;
    QString field;
    QString file;

    bool stretch = true;    // scaled to the bounds; false: natural size, clipped
    bool keepAspect = true; // with stretch: fitted inside the bounds
    bool center = true;
    ReportFrame frame;
};

class ReportLine : public ReportObject
{
public:
    ObjectKind kind() const override { return ObjectKind::Line; }
    // The line from the geometry's top-left to its bottom-right corner; a zero height or width
    // makes it level or upright.
    double width = 0.5; // pt
    QColor color = Qt::black;
    Qt::PenStyle style = Qt::SolidLine;
};

class ReportBand
{
public:
    ReportBand(BandType type, QString name) : m_type(type), name(std::move(name)) {}

    BandType type() const { return m_type; }
    const std::vector<std::unique_ptr<ReportObject>> &objects() const { return m_objects; }
    ReportObject *add(std::unique_ptr<ReportObject> object);

private:
    BandType m_type;

public:
    QString name;
    double height = 0;     // at least this tall; taller when its objects reach further down
    bool visible = true;
    QString dataset;       // MasterData: one band per row of this dataset
    bool printOnFirstPage = true; // PageHeader
    bool printOnLastPage = true;  // PageFooter

private:
    std::vector<std::unique_ptr<ReportObject>> m_objects;
};

struct ReportPageSetup {
    QSizeF size{210, 297}; // mm as laid out (already turned for landscape)
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{10, 10, 10, 10};

    // A named paper ("A4", "Letter", case-insensitive) in the given orientation; false when unknown.
    bool setPaper(const QString &name, QPageLayout::Orientation orientation);
    QRectF printable() const;
    QPageLayout pageLayout() const; // zero margins: the engine places everything itself
};
