#pragma once

#include "PreparedReport.h"
#include "ReportModel.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QVariant>
#include <memory>
#include <vector>

// A banded report: a template loaded from a file, the program's datasets and variables, and
// the pages that `prepare` lays out from them.
//
//   Report r;
//   r.loadFromFile(Report::templatePath(reportDir, "qvxTakeoffCost"));   // throws ReportError
//   if (auto *m = r.findMemo("mPageHeader")) m->geometry.setHeight(20);
//   r.setVariable("HeaderText", "Plan: Ground floor   All Sections");
//   r.setDataset("frdsReport", model);
//   if (r.prepare(progress)) exporter.run(r.prepared());
class Report
{
public:
    static constexpr const char *kExtension = ".qrt";
    // Report units of the templates' original engine (pixels at 96 per inch) per millimetre.
    static constexpr double kUnitsPerMm = 3.77953;

    Report();
    ~Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    // `dir` + "/" + `stem` + ".qrt".
    static QString templatePath(const QString &dir, const QString &stem);

    // Forgets template, variables and pages; bound datasets stay, as the program binds them once.
    void clear();
    // Replace the template; a missing or unreadable file or a template with errors throws
    // ReportError naming the file and, for XML errors, the line.
    void loadFromFile(const QString &path);
    void loadFromData(const QByteArray &xml, const QString &baseDir = QString(), const QString &origin = QString());
    const QString &fileName() const { return m_fileName; }

    // --- The template -----------------------------------------------------------------------
    QString name;  // shown as the document title of exports
    ReportPageSetup page;
    QFont defaultFont;

    const std::vector<std::unique_ptr<ReportBand>> &bands() const { return m_bands; }
    ReportBand *addBand(BandType type, const QString &name);
    // Named objects and bands (names are case-insensitive); nullptr when absent or of another kind.
    ReportObject *findObject(const QString &name) const;
    ReportMemo *findMemo(const QString &name) const;
    ReportPicture *findPicture(const QString &name) const;
    ReportLine *findLine(const QString &name) const;
    ReportBand *findBand(const QString &name) const;

    // --- Variables: plain values, printed as they are, never evaluated ------------------------
    void setVariable(const QString &name, const QVariant &value);
    bool hasVariable(const QString &name) const;
    QVariant variable(const QString &name) const;
    QStringList variableNames() const;

    // --- Data -------------------------------------------------------------------------------
    // Binds a dataset by the name templates use. Field names come from the horizontal header's
    // Qt::UserRole + 1 (else its display text), values from Qt::EditRole. Outside a master band
    // over it, a reference reads `currentRow`. The model is not owned.
    void setDataset(const QString &name, QAbstractItemModel *model, int currentRow = 0);
    void removeDataset(const QString &name);
    bool hasDataset(const QString &name) const;

    // --- Layout -----------------------------------------------------------------------------
    // Reads all rows of the datasets and lays the pages out. Throws ReportError on an unbound
    // dataset, an unknown field or variable, a picture that cannot be read; false when the
    // progress callback cancelled.
    bool prepare(const ReportProgress &progress = {});
    const PreparedReport &prepared() const { return *m_prepared; }
    bool isPrepared() const { return m_isPrepared; }

private:
    friend class ReportLayout;
    friend class ReportTemplateReader;

    struct Variable {
        QString name;
        QVariant value;
    };
    struct DatasetBinding {
        QString name;
        QPointer<QAbstractItemModel> model;
        int currentRow = 0;
    };

    const Variable *findVariable(const QString &name) const;
    const DatasetBinding *findDataset(const QString &name) const;

    QString m_fileName;
    QString m_baseDir;
    std::vector<std::unique_ptr<ReportBand>> m_bands;
    std::vector<Variable> m_variables;
    std::vector<DatasetBinding> m_datasets;
    std::unique_ptr<PreparedReport> m_prepared;
    bool m_isPrepared = false;
};
