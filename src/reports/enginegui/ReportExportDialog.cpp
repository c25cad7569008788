/*
 * Builds the options dialog for one ReportExporter and writes the choices back into it. The
 * constructor presets the widgets from the exporter's file name and options. It creates only the
 * widgets that the exporter's format uses, so most pointer members stay null for any one format.
 * browse() fills the file name through the program's save prompt. accept() checks the name, copies
 * every option of that format back into the exporter and only then closes the dialog. The exporter
 * is held by reference and must outlive the dialog.
 */
#include "ReportExportDialog.h"

#include "Prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Maps a format to the filter text shown in the save prompt; the empty string after the switch is
// reached only for a value outside the enum.
QString filterOf(ExportFormat f)
{
    switch (f) {
    case ExportFormat::Pdf: return QStringLiteral("Portable document format (*.pdf)");
    case ExportFormat::Jpeg: return QStringLiteral("JPEG image (*.jpg)");
    case ExportFormat::Csv: return QStringLiteral("Comma separated values (*.csv)");
    case ExportFormat::Rtf: return QStringLiteral("Rich Text File (*.rtf)");
    case ExportFormat::Html: return QStringLiteral("Hypertext Markup Language (*.htm)");
    }
    return QString();
}

} // namespace

// The page count is raised to at least 1 so the spin box ranges 1..m_pageCount are never empty,
// even for a report without pages.
ReportExportDialog::ReportExportDialog(ReportExporter &exporter, int pageCount, QWidget *parent)
    : QDialog(parent), m_exporter(exporter), m_pageCount(std::max(1, pageCount))
{
    setWindowTitle(tr("Export to %1").arg(ReportExporter::formatName(exporter.format)));
    auto *form = new QFormLayout;

    // The exporter keeps '/' separators; the field shows the platform's own, and accept() turns
    // them back.
    m_file = new QLineEdit(QDir::toNativeSeparators(exporter.fileName));
    m_file->setObjectName("fileName");
    m_file->setMinimumWidth(360);
    auto *browse = new QPushButton(tr("&Browse..."));
    browse->setObjectName("browse");
    connect(browse, &QPushButton::clicked, this, &ReportExportDialog::browse);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browse);
    auto *fileLabel = new QLabel(tr("&File:"));
    fileLabel->setBuddy(m_file);
    form->addRow(fileLabel, fileRow);

    // Only PDF and JPEG have pages to choose; for the other formats m_pages, m_from and m_to stay
    // null and accept() keeps the default range.
    const bool paged = exporter.format == ExportFormat::Pdf || exporter.format == ExportFormat::Jpeg;
    if (paged) {
        const PageRange range = exporter.format == ExportFormat::Pdf ? exporter.pdf.pages : exporter.jpeg.pages;
        m_pages = new QComboBox;
        m_pages->setObjectName("pages");
        m_pages->addItems({tr("All pages"), tr("Pages from")});
        m_from = new QSpinBox;
        m_to = new QSpinBox;
        m_from->setObjectName("from");
        m_to->setObjectName("to");
        m_from->setRange(1, m_pageCount);
        m_to->setRange(1, m_pageCount);
        m_from->setValue(std::clamp(range.from, 1, m_pageCount));
        // A 'to' of zero or less means the last page: with 10 pages, a stored range {3, 0} shows 3
        // to 10, and {1, 12} is clamped to 1 to 10.
        m_to->setValue(range.to <= 0 ? m_pageCount : std::clamp(range.to, 1, m_pageCount));
        // All pages is preselected when the stored range starts at page 1 and reaches the end, so
        // {1, 12} on 10 pages counts as all, while {3, 0} selects Pages from.
        const bool all = range.from <= 1 && (range.to <= 0 || range.to >= m_pageCount);
        m_pages->setCurrentIndex(all ? 0 : 1);
        const auto enable = [this] {
            m_from->setEnabled(m_pages->currentIndex() == 1);
            m_to->setEnabled(m_pages->currentIndex() == 1);
        };
        connect(m_pages, &QComboBox::currentIndexChanged, this, enable);
        // Called once directly so the spin boxes start enabled or disabled to match the initial
        // index; the signal only fires on later changes.
        enable();
        auto *row = new QHBoxLayout;
        row->addWidget(m_pages);
        row->addWidget(m_from);
        row->addWidget(new QLabel(tr("to")));
        row->addWidget(m_to);
        row->addStretch();
        form->addRow(tr("Pages:"), row);
    }

    switch (exporter.format) {
    case ExportFormat::Pdf:
        m_title = new QLineEdit(exporter.pdf.title);
        m_title->setObjectName("title");
        form->addRow(tr("Document &title:"), m_title);
        m_dpi = new QSpinBox;
        m_dpi->setRange(72, 1200);
        m_dpi->setSuffix(tr(" dpi"));
        m_dpi->setValue(exporter.pdf.imageDpi);
        form->addRow(tr("&Picture resolution:"), m_dpi);
        break;
    case ExportFormat::Jpeg:
        m_dpi = new QSpinBox;
        m_dpi->setRange(36, 600);
        m_dpi->setSuffix(tr(" dpi"));
        m_dpi->setValue(exporter.jpeg.dpi);
        form->addRow(tr("&Resolution:"), m_dpi);
        m_quality = new QSpinBox;
        m_quality->setObjectName("quality");
        m_quality->setRange(1, 100);
        m_quality->setValue(exporter.jpeg.quality);
        form->addRow(tr("&Quality:"), m_quality);
        break;
    case ExportFormat::Csv:
        m_separator = new QComboBox;
        m_separator->setObjectName("separator");
        m_separator->addItem(tr("Comma"), QString(u','));
        m_separator->addItem(tr("Semicolon"), QString(u';'));
        m_separator->addItem(tr("Tab"), QString(u'\t'));
        // findData gives -1 for a separator that is none of the three offered, and max(0, ...)
        // then falls back to Comma.
        m_separator->setCurrentIndex(std::max(0, m_separator->findData(QString(exporter.csv.separator))));
        form->addRow(tr("&Separator:"), m_separator);
        // m_first and m_second are shared: column titles and totals for CSV, pictures and page
        // breaks for RTF and HTML.
        m_first = new QCheckBox(tr("Column &titles"));
        m_first->setChecked(exporter.csv.columnTitles);
        m_second = new QCheckBox(tr("T&otals"));
        m_second->setChecked(exporter.csv.totals);
        break;
    case ExportFormat::Rtf:
    case ExportFormat::Html: {
        const bool rtf = exporter.format == ExportFormat::Rtf;
        m_first = new QCheckBox(tr("&Pictures"));
        m_first->setChecked(rtf ? exporter.rtf.pictures : exporter.html.pictures);
        m_second = new QCheckBox(tr("Page &breaks (headers and footers on every page)"));
        m_second->setChecked(rtf ? exporter.rtf.pageBreaks : exporter.html.pageBreaks);
        break;
    }
    }
    if (m_dpi)
        m_dpi->setObjectName("dpi");
    // m_second is created in every case that creates m_first, so both rows are added together,
    // with an empty label to line them up under the fields.
    if (m_first) {
        m_first->setObjectName("first");
        m_second->setObjectName("second");
        form->addRow(QString(), m_first);
        form->addRow(QString(), m_second);
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &ReportExportDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ReportExportDialog::reject);
    auto *top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(buttons);
}

void ReportExportDialog::browse()
{
    const QFileInfo fi(QDir::fromNativeSeparators(m_file->text()));
    Prompts::FileDialog d;
    d.title = windowTitle();
    d.directory = fi.absolutePath();
    d.fileName = m_file->text();
    d.filter = filterOf(m_exporter.format);
    d.selectedFilter = d.filter;
    // mid(1) drops the first character of the extension, its dot, so the prompt gets a bare
    // suffix.
    d.defaultSuffix = ReportExporter::extension(m_exporter.format).mid(1);
    // The export asks before it replaces a file, once the name is final.
    d.confirmOverwrite = false;
    if (const auto chosen = prompts().saveFile(d))
        m_file->setText(QDir::toNativeSeparators(*chosen));
}

void ReportExportDialog::accept()
{
    const QString file = QDir::fromNativeSeparators(m_file->text().trimmed());
    // On an empty name the dialog stays open with focus back on the field, and the exporter is
    // left untouched.
    if (file.isEmpty()) {
        prompts().information(tr("Please enter a file name."));
        m_file->setFocus();
        return;
    }
    ReportExporter &e = m_exporter;
    e.fileName = file;
    PageRange range;
    // With All pages, or for a format without pages, range keeps its default. The ends are put in
    // order, so From 7 To 3 is stored as pages 3 to 7.
    if (m_pages && m_pages->currentIndex() == 1) {
        range.from = std::min(m_from->value(), m_to->value());
        range.to = std::max(m_from->value(), m_to->value());
    }
    // Each case reads only the widgets that the constructor's case for the same format created.
    switch (e.format) {
    case ExportFormat::Pdf:
        e.pdf.pages = range;
        e.pdf.title = m_title->text();
        e.pdf.imageDpi = m_dpi->value();
        break;
    case ExportFormat::Jpeg:
        e.jpeg.pages = range;
        e.jpeg.dpi = m_dpi->value();
        e.jpeg.quality = m_quality->value();
        break;
    case ExportFormat::Csv:
        // Every separator item holds a one-character string, so at(0) is that character.
        e.csv.separator = m_separator->currentData().toString().at(0);
        e.csv.columnTitles = m_first->isChecked();
        e.csv.totals = m_second->isChecked();
        break;
    case ExportFormat::Rtf:
        e.rtf.pictures = m_first->isChecked();
        e.rtf.pageBreaks = m_second->isChecked();
        break;
    case ExportFormat::Html:
        e.html.pictures = m_first->isChecked();
        e.html.pageBreaks = m_second->isChecked();
        break;
    }
    // The base accept runs only after the exporter is updated, so exec() returning Accepted means
    // the exporter holds the new options.
    QDialog::accept();
}
