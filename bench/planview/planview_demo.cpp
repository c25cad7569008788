// A window with a generated plan and take-off, to look at the plan view by eye:
// Zoom% box (steps of 25, the wheel goes by 1), hover an object to see its text, left-click
// one to put the marker on it, right-click one to remove it, "Export" writes the picture.
#include "PlanFixture.h"
#include "PlanView.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    auto *view = new PlanView;
    window.setCentralWidget(view);

    // Arguments: zoom, scroll x, scroll y, then the plan's width and height and the number of
    // objects (the frame benchmark's plan is 9900 7000 10000).
    const QStringList args = app.arguments();
    const int W = args.size() > 5 ? args[4].toInt() : 3000, H = args.size() > 5 ? args[5].toInt() : 2000;
    view->setImage(makeDrawing(W, H));
    QList<TPlanItemRow> rows = makeTakeoff(args.size() > 6 ? args[6].toInt() : 400, W, H);
    view->objects().FCircleSize = 14;
    view->CreatePlanObjects(1, 1, rows);

    auto *bar = window.addToolBar(QStringLiteral("Plan"));
    bar->addWidget(new QLabel(QStringLiteral(" Zoom% ")));
    auto *zoom = new QSpinBox;
    zoom->setRange(-100, 100000);
    zoom->setSingleStep(25);
    zoom->setValue(100);
    bar->addWidget(zoom);
    auto *exportButton = new QPushButton(QStringLiteral("Export"));
    bar->addWidget(exportButton);
    auto *where = new QLabel;
    window.statusBar()->addPermanentWidget(where);

    QObject::connect(zoom, &QSpinBox::valueChanged, view, &PlanView::setZoomPercent);
    QObject::connect(view, &PlanView::zoomChanged, zoom, &QSpinBox::setValue);
    QObject::connect(view, &PlanView::planMouseMoved, where,
                     [where](Qt::MouseButtons, Qt::KeyboardModifiers, QPoint v, QPointF img) {
                         where->setText(QStringLiteral("view %1, %2   image %3, %4")
                                            .arg(v.x())
                                            .arg(v.y())
                                            .arg(img.x(), 0, 'f', 1)
                                            .arg(img.y(), 0, 'f', 1));
                     });
    QObject::connect(view, &PlanView::objectEntered, &window, [&window](TVexaControl *s) {
        window.statusBar()->showMessage(s->ShapeData()->Description + QStringLiteral("  (") + s->Name +
                                        QStringLiteral(")"));
    });
    QObject::connect(view, &PlanView::objectLeft, &window, [&window] { window.statusBar()->clearMessage(); });
    QObject::connect(view, &PlanView::objectPressed, view, [view](TVexaControl *s, Qt::MouseButton b) {
        if (b == Qt::LeftButton) {
            view->showMarkerAt(QPoint(s->Left(), s->Top()));
        } else if (b == Qt::RightButton) {
            if (auto *l = dynamic_cast<TVexaLine *>(s))
                view->objects().FLines.Remove(l);
            else if (auto *c = dynamic_cast<TVexaCircle *>(s))
                view->objects().FCircles.Remove(c);
        }
    });
    QObject::connect(exportButton, &QPushButton::clicked, view, [view, &window] {
        const QString file = QStringLiteral("/tmp/planview_demo_export.png");
        view->renderExport(true, 5).save(file);
        window.statusBar()->showMessage(QStringLiteral("Written ") + file, 4000);
    });

    // Start somewhere interesting (or where the arguments say), with the marker on a segment in
    // sight.
    zoom->setValue(args.size() > 1 ? args[1].toInt() : 150);
    window.resize(1400, 900);
    window.show();
    view->setScrollPosition(args.size() > 3 ? QPoint(args[2].toInt(), args[3].toInt()) : QPoint(900, 600));
    for (const auto &l : view->objects().FLines) {
        if (view->viewport()->rect().adjusted(100, 100, -100, -100).contains(l->BoundsRect().topLeft())) {
            view->showMarkerAt(QPoint(l->Left(), l->Top()));
            break;
        }
    }
    return app.exec();
}
