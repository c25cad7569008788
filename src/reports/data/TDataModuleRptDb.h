#pragma once

#include "Dataset.h"

#include <QObject>
#include <QStringList>
#include <utility>
#include <vector>

class Report;

// The catalogue's list reports: one query per report dataset, on the shared connection. The
// database window owns one and binds it to its report; only the datasets a template uses are
// opened.
class TDataModuleRptDb : public QObject
{
    Q_OBJECT
public:
    explicit TDataModuleRptDb(QObject *parent = nullptr);
    ~TDataModuleRptDb() override;

    Dataset qryCustomer{QStringLiteral("qryCustomer")};
    Dataset qrySite{QStringLiteral("qrySite")};
    Dataset qrySupplier{QStringLiteral("qrySupplier")};
    Dataset qryMan{QStringLiteral("qryMan")};
    Dataset qryAltPart{QStringLiteral("qryAltPart")};
    Dataset qryAss{QStringLiteral("qryAss")};

    // ("frxCustomer", &qryCustomer), ("frxSite", ...), "frxSupplier", "frxMan", "frxAltPart", "frxAss".
    std::vector<std::pair<QString, Dataset *>> reportDatasets();

    // Binds every report dataset to the report under its name and opens (re-reads) the ones the
    // loaded template refers to. Call after loading the template. Throws DbError.
    void bindTo(Report &report);
};

// The names of the datasets a loaded template refers to: master bands, field references and
// aggregates in memos, blob pictures. As written in the template, each once.
QStringList reportDatasetNames(const Report &report);
