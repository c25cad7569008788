#pragma once

#include "TdmPlan.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TfrmMain;
class TSectionWatch;
class TVexaControl;

// The main window's plans: importing drawings (image files and the PDF extractor's pages),
// opening a plan with its image, settings, sections and shapes, saving it, rotating it, the
// BMP export, and the plan, section and item commands of the ribbon and the item grid.
//
// Created by the window; it gives the window's commands their work and takes the window's
// plan hooks, so opening and closing a project opens and saves its plans.
class TPlanCommands : public QObject
{
    Q_OBJECT
public:
    explicit TPlanCommands(TfrmMain &main);
    ~TPlanCommands() override;

    // --- Import (TfrmMainImport.cpp) ------------------------------------------------------------
    // Import Non Pdf: asks for an image file and imports it as a new plan; true when one was added.
    bool ImportImage();
    // The import of one chosen file: closes the current plan, reads its Dpi, offers to reduce a
    // large image, asks for the plan's name, stores the plan and gives it its "UnSpecified" section.
    bool importImageFile(const QString &file);
    // Import Pdf Plan: finds and runs the extractor, waits for it, then imports its pages.
    void ExtractAndImportPdfPlan();
    // The extractor's pages <base>_1.jpg, _2.jpg ... up to the first gap, one plan each.
    bool ImportImages();
    // The Rotate list's choice: turns the plan image clockwise.
    void Rotate();
    // The plan's rotation in degrees (0, 90, 180, 270), as stored in Plans.ROTATION.
    int FRotation = 0;
    // The extractor the import runs: FPdfImgExtractor, or the one beside the program or the
    // installed one when that is empty. Empty when none is there.
    QString extractorPath() const;

    // --- Opening and saving (TfrmMainPlans.cpp) -----------------------------------------------
    void OpenPlan(int planId);
    // Inflates a stored image and shows it; false (after the error box) when it cannot be read.
    bool AssignImageFieldToIPlan(const QByteArray &blob);
    // Writes the current plan's settings, and its image when the image changed since it was
    // loaded or stored.
    void SavePlan();
    // Whether the plan view still shows the image exactly as it was loaded or stored.
    bool imageUnchanged() const;
    // The plan settings as this seat has them now, in the form the plan row keeps them.
    TPlanSaveData currentSettings() const;

    // --- Plans, sections, items (TfrmMainPlans.cpp) --------------------------------------------
    void dbluPlanCloseUp();
    void RenamePlan();
    void DeletePlan();
    void dbluSectionCloseUp();
    // The section the next opened plan starts on when it has it (the one last used); 0 for
    // its first section.
    void preferSection(int sectionId) { m_preferredSection = sectionId; }
    // A new section of the current plan; an empty name asks for one. It becomes current.
    void AddNewSection(const QString &name);
    void DeleteSection();
    void RenameSection();
    void DeleteItem();
    // The item grid's row was clicked: the marker points at the object.
    void GridPlanMouseUp();
    // The item grid's row changed: Cut Area is offered for areas only.
    void dsItemGroupDataChange();
    // Re-creates the section's objects from the item dataset and writes back their new ItemNo.
    void CreatePlanObjects(int PlanID, int SectionID);
    // Another seat changed the section shown: its items, objects and rows are read again and
    // drawn, keeping the tool, the zoom, the scroll, a path or area being drawn and the item
    // grid's current row. Nothing is written. Skipped while this seat has rows it could not write.
    void RefreshFromOtherSeats();
    // Hears of other seats' changes to the section shown (idle without a server).
    TSectionWatch *sectionWatch() const { return m_sectionWatch; }

    // --- Export (TfrmMainExport.cpp) -------------------------------------------------------------
    // "BMP" here; the other formats go to the report engine's export.
    void ExportPlan(const QString &format);
    void SaveExportImageAsBmp();

    // The resize window of the import, given the chosen file: the reduced or cropped image, or
    // nothing when it was cancelled. Replaceable for tests; by default TfrmResizeImg.
    std::function<std::optional<QImage>(const QString &file)> resizeImage;

    // Plan names are kept to what Plans.DESCRIPTION holds.
    static constexpr int kPlanNameLength = 50;

    // Texts of the boxes.
    static QString deleteItemQuestion(int shapeType);
    static QString extractorNotFoundText(const QString &path);

private:
    void wire();
    TdmPlan &dm() const;
    // Opens the current section's items, groups, shapes and assembly rows.
    void openSection();
    // Points the section selector at the current section row and opens it.
    void chooseCurrentSection();
    // The current plan is gone: nothing shown, no plan current.
    void clearPlanShown();
    void imageStored();
    // The first listed object of an item, or of a multi-line object.
    TVexaControl *firstObjectOfItem(bool marker, int itemId) const;

    TfrmMain &FMain;
    TSectionWatch *m_sectionWatch = nullptr;
    qint64 m_storedImageKey = 0;
    // The plan row's settings as this seat read or last wrote them: a save writes only what
    // differs, so a setting another seat stored meanwhile stays unless this seat changed it too.
    TPlanSaveData m_storedSettings;
    QString m_importPage; // "Page 2 of 4" while the extractor's pages are imported
    // The extractor's pages: how the last page's name box was left, and whether the pages
    // after it take their proposed names without asking.
    enum class PageAnswer { Named, Skipped, Stopped };
    PageAnswer m_pageAnswer = PageAnswer::Named;
    bool m_pagesNamed = false;
    int m_preferredSection = 0;
};
