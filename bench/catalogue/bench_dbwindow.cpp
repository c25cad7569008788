// The Database window over the generated catalogue of 200,000 parts: the time from creating
// the window to its first screen painted, with how many part rows it has read by then, and
// the time from each key typed in Item Code to the parts grid repainted. As the reference from
// the same run: the same searches through the catalogue module alone (no window), and reading
// the whole catalogue.
//
//     bench_dbwindow [runs] [database file] [typing]
// "typing" measures only the typing (for a profiler).
// The catalogue is generated once into the file (default: beside this program, shared with
// bench_catalogue) and reused.

#include "CatalogueGenerator.h"
#include "DbGrid.h"
#include "FbClient.h"
#include "TDataModuleData.h"
#include "TfmDbSearch.h"
#include "TfrmDatabase.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

namespace
{

using namespace CatalogueGenerator;
QTextStream out(stdout);

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v.at(v.size() / 2) : (v.at(v.size() / 2 - 1) + v.at(v.size() / 2)) / 2;
}

QString figures(const QList<double> &ms)
{
    return QStringLiteral("median %1 ms  min %2 ms  max %3 ms")
        .arg(median(ms), 7, 'f', 1)
        .arg(*std::min_element(ms.begin(), ms.end()), 7, 'f', 1)
        .arg(*std::max_element(ms.begin(), ms.end()), 7, 'f', 1);
}

qint64 residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 5;
    const QString dbPath = args.size() > 2 && !args.at(2).isEmpty()
                               ? args.at(2)
                               : QDir(app.applicationDirPath()).filePath(QStringLiteral("catalogue-200k.fdb"));
    const bool typingOnly = args.size() > 3 && args.at(3) == QLatin1String("typing");
    QTemporaryDir home;
    TFolders folders;
    folders.ProgramIni = home.filePath(QStringLiteral("iSettings.ini"));
    folders.ExportDir = home.path();

    // The embedded engine as the program sets it up (its page cache among others).
    FbClient::shareEmbeddedEngine();
    if (!QFileInfo::exists(dbPath)) {
        out << "generating " << kParts << " parts into " << dbPath << " ..." << Qt::endl;
        if (!generate(dbPath))
            return 1;
    }
    if (!connectDb(dbPath))
        return 1;
    out << "Catalogue: " << Db::scalar(QStringLiteral("SELECT COUNT(*) FROM PART")).toInt() << " parts in "
        << dbPath << Qt::endl;

    // --- Opening --------------------------------------------------------------------------
    if (!typingOnly) {
    out << "\nOpening the window to its first screen painted (" << runs << " runs)" << Qt::endl;
    QList<double> openMs;
    int rowsRead = 0;
    bool more = false;
    qint64 rssBefore = residentKiB(), rssOpen = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        auto w = std::make_unique<TfrmDatabase>(folders);
        w->resize(1600, 1000);
        w->show();
        QApplication::processEvents();
        w->fmDbSearch->grdParts->viewport()->repaint();
        openMs << t.nsecsElapsed() / 1e6;
        rowsRead = w->dmData().qryPart.rowCount();
        more = w->dmData().qryPart.canFetchMore();
        rssOpen = residentKiB();
        w->close();
    }
    out << "  window: " << figures(openMs) << Qt::endl;
    out << "  part rows read for the first screen: " << rowsRead << (more ? " (more left unread)" : " (all)")
        << ", resident memory " << rssBefore / 1024 << " -> " << rssOpen / 1024 << " MiB" << Qt::endl;
    {
        // Reference: every part read by the catalogue module alone.
        TDataModuleData data(folders.ProgramIni);
        QElapsedTimer t;
        t.start();
        data.doPartSearchfm(TPartSearchCriteria{});
        const double first = t.nsecsElapsed() / 1e6;
        data.qryPart.fetchAll();
        out << "  reference, module alone: the first rows in " << QString::number(first, 'f', 1)
            << " ms, all " << data.qryPart.rowCount() << " rows in " << QString::number(t.nsecsElapsed() / 1e6, 'f', 0)
            << " ms" << Qt::endl;
    }
    }

    // --- Typing in Item Code ----------------------------------------------------------------
    const QString typed = QStringLiteral("AB-00123");
    out << "\nTyping \"" << typed << "\" in Item Code, then Backspace back to empty: key to grid repainted ("
        << runs << " runs)" << Qt::endl;
    QList<QList<double>> perKey(2 * typed.size());
    QList<int> rowsShown(2 * typed.size());
    {
        TfrmDatabase w(folders);
        w.resize(1600, 1000);
        w.show();
        QApplication::processEvents();
        QLineEdit *code = w.fmDbSearch->edItemCode;
        DbGrid *grid = w.fmDbSearch->grdParts;
        code->setFocus();
        for (int r = 0; r < runs; ++r) {
            for (int k = 0; k < 2 * typed.size(); ++k) {
                QElapsedTimer t;
                t.start();
                if (k < typed.size())
                    QTest::keyClick(code, typed.at(k).toLatin1());
                else
                    QTest::keyClick(code, Qt::Key_Backspace);
                grid->viewport()->repaint();
                perKey[k] << t.nsecsElapsed() / 1e6;
                rowsShown[k] = w.dmData().qryPart.rowCount();
            }
        }
    }
    QList<double> all;
    for (int k = 0; k < perKey.size(); ++k) {
        const QString text = k < typed.size() ? typed.left(k + 1) : typed.left(2 * typed.size() - k - 1);
        out << QStringLiteral("  %1 %2  (%3 rows read)")
                   .arg(QStringLiteral("\"") + text + QStringLiteral("\""), -11)
                   .arg(figures(perKey[k]))
                   .arg(rowsShown[k])
            << Qt::endl;
        all << perKey[k];
    }
    out << "  every key: " << figures(all) << Qt::endl;

    // Reference: the same searches by the catalogue module alone, to their first rows.
    QList<double> alone;
    {
        TDataModuleData data(folders.ProgramIni);
        for (int r = 0; r < runs; ++r)
            for (int k = 0; k <= typed.size(); ++k) {
                TPartSearchCriteria c;
                c.aCatalogue = typed.left(k);
                QElapsedTimer t;
                t.start();
                data.doPartSearchfm(c);
                alone << t.nsecsElapsed() / 1e6;
            }
    }
    out << "  reference, the searches alone: " << figures(alone) << Qt::endl;
    disconnectDb();
    return 0;
}
