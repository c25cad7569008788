// Count Similar's Accept in the main window on a plan of the private test server, for
// tst_similarkill to kill at a random moment: opens project PROJECT, whose plan shows a generated
// sheet with SOCKETS sockets, searches it for the boxed socket and accepts every proposal.
//
//     similar_child DATABASE PROJECT SOCKETS
//
// Prints "ready N" with the number of proposals just before Accept and "stored N" after it. A
// failure prints its text on stderr and ends with exit code 3.
#include "DataModuleConnection.h"
#include "Measuring.h"
#include "PlanView.h"
#include "ScriptedPrompts.h"
#include "SymbolSheet.h"
#include "TCountSimilar.h"
#include "TestServer.h"
#include "TfrmMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: similar_child DATABASE PROJECT SOCKETS\n");
        return 3;
    }
    auto fail = [](const QString &why) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 3;
    };
    ScriptedPrompts prompts;
    QString error;
    if (!TestServer::connect(args[1], &error))
        return fail(error);
    TDataModuleConnection connection(false);

    SymbolSheet::Layout layout;
    layout.size = QSize(3600, 2600);
    layout.targets = args[3].toInt();
    layout.lookAlikeCount = 40;
    layout.others = 40;
    layout.jpegQuality = 0;
    const SymbolSheet::Sheet sheet = SymbolSheet::make(layout);

    int rc = 0;
    {
        TfrmMain w;
        w.openPlanHook = [&](int) { w.pages().planView->setImage(sheet.image); };
        w.resize(1400, 900);
        w.show();
        w.OpenRecentProject(args[2]);
        if (!w.projectOpen())
            return fail(QStringLiteral("The project did not open: ") + prompts.messages().join(QLatin1Char('|')));
        const TfrmMain::TControls &c = w.controls();
        c.cbDbItem->setChecked(false);
        c.edDbItem->setText(QStringLiteral("Socket"));
        c.rbCount->click();
        w.runCommand(w.actions().acCountSimilar);
        TCountSimilar *cs = w.countSimilar();
        cs->search(sheet.templateBox);
        if (!cs->waitForSearch() || cs->state() != TCountSimilar::State::Proposing)
            return fail(QStringLiteral("No proposals: ") + prompts.messages().join(QLatin1Char('|')));
        std::printf("ready %d\n", int(cs->proposals().size()));
        std::fflush(stdout);
        const int stored = cs->accept();
        std::printf("stored %d\n", stored);
        std::fflush(stdout);
        if (stored == 0)
            rc = fail(QStringLiteral("Nothing stored: ") + prompts.messages().join(QLatin1Char('|')));
    }
    TestServer::disconnect();
    return rc;
}
