#pragma once

#include "ReportExport.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

// The small options dialog of one exporter: the file name (preset, with a browse button) and the
// options of its format. Accepting writes them back to the exporter.
class ReportExportDialog : public QDialog
{
    Q_OBJECT
public:
    ReportExportDialog(ReportExporter &exporter, int pageCount, QWidget *parent = nullptr);

    void accept() override;

private:
    void browse();

    ReportExporter &m_exporter;
    int m_pageCount;
    QLineEdit *m_file = nullptr;
    QComboBox *m_pages = nullptr;
    QSpinBox *m_from = nullptr;
    QSpinBox *m_to = nullptr;
    QLineEdit *m_title = nullptr;
    QSpinBox *m_dpi = nullptr;
    QSpinBox *m_quality = nullptr;
    QComboBox *m_separator = nullptr;
    QCheckBox *m_first = nullptr;  // column titles / pictures
    QCheckBox *m_second = nullptr; // totals / page breaks
};
