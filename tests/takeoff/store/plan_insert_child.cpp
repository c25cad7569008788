// A new plan stored on the private test server the way the import stores it (the image written
// into the database while it is compressed, the plan's first section with it), for
// tst_planinsertkill to kill while the image is being written:
//
//     plan_insert_child DATABASE PROJECT
//
// Prints "streaming" once the first pieces of the image are written, then writes the rest
// slowly; prints "stored ID" when the plan is in. A failure prints its text on stderr and ends
// with exit code 3.
#include "AppError.h"
#include "DataModuleConnection.h"
#include "LineDrawing.h"
#include "PlanImage.h"
#include "TdmPlan.h"
#include "TestServer.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: plan_insert_child DATABASE PROJECT\n");
        return 3;
    }
    QString error;
    if (!TestServer::connect(args[1], &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 3;
    }
    TDataModuleConnection connection(false);
    TdmPlan plan;
    plan.SelectHeader(args[2]);
    const QImage image = lineDrawing(2000, 1500); // 12 MB: 12 pieces
    int writes = 0;
    try {
        const int id = plan.insertPlan(
            QStringLiteral("Killed on the way"), 100,
            [&](const auto &write) {
                PlanImage::encodeTo(image, [&](const char *data, size_t n) {
                    write(data, n);
                    if (++writes == 3) {
                        std::printf("streaming\n");
                        std::fflush(stdout);
                    }
                    if (writes >= 3)
                        QThread::msleep(40);
                });
            },
            QStringLiteral("UnSpecified"));
        std::printf("stored %d\n", id);
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 3;
    }
    return 0;
}
