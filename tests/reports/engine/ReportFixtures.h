#pragma once

#include <QStandardItemModel>
#include <QString>
#include <QVariant>
#include <memory>

// A dataset as the program hands it over: field names in the header's Qt::UserRole + 1, raw
// values in Qt::EditRole (decimals as exact text, as the database driver gives them).
inline std::unique_ptr<QStandardItemModel> makeDataset(const QStringList &fields, const QList<QVariantList> &rows)
{
    auto m = std::make_unique<QStandardItemModel>(int(rows.size()), int(fields.size()));
    for (int c = 0; c < fields.size(); ++c) {
        m->setHeaderData(c, Qt::Horizontal, QStringLiteral("Title %1").arg(c), Qt::DisplayRole);
        m->setHeaderData(c, Qt::Horizontal, fields[c], Qt::UserRole + 1);
    }
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < fields.size(); ++c)
            m->setData(m->index(r, c), rows[r].value(c), Qt::EditRole);
    return m;
}

// A bill of quantities: title with the header text, column titles on every page, a row per item,
// the totals and "Page N of M" at the foot. On the A5 page (190 mm inside the margins, 8 mm footer)
// the first page holds 26 rows of 6 mm below the title and column titles, later pages 29.
inline QByteArray boqTemplate()
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<report name="Bill of quantities" version="1">
  <page paper="A5" orientation="portrait" left="10" top="10" right="10" bottom="10"/>
  <font family="Arial" size="9"/>
  <variable name="HeaderText"></variable>
  <band type="Overlay" name="Overlay1">
    <picture name="pOverlay" x="0" y="0" width="148" height="210" stretch="true" keepAspect="false" center="false" visible="false"/>
  </band>
  <band type="ReportTitle" name="ReportTitle1" height="20">
    <memo name="mPageTitle" x="0" y="0" width="128" height="0"/>
    <memo name="Title" x="0" y="0" width="128" height="8" size="14" bold="true" align="center">Bill of Quantities</memo>
    <memo name="Client" x="0" y="8" width="128" height="6">Client: [frdsHeader."CLIENT"]</memo>
    <memo name="Header" x="0" y="14" width="128" height="6">[HeaderText]</memo>
  </band>
  <band type="PageHeader" name="PageHeader1" height="6">
    <memo name="mPageHeader" x="0" y="0" width="128" height="0"/>
    <memo name="hQty" x="0" y="0" width="20" height="6" bold="true" align="right" frame="bottom">Qty</memo>
    <memo name="hDesc" x="20" y="0" width="68" height="6" bold="true" frame="bottom">Description</memo>
    <memo name="hUom" x="88" y="0" width="15" height="6" bold="true" frame="bottom">Uom</memo>
    <memo name="hCost" x="103" y="0" width="25" height="6" bold="true" align="right" frame="bottom">Cost</memo>
  </band>
  <band type="MasterData" name="MasterData1" dataset="frdsReport" height="6">
    <memo name="mQty" x="0" y="0" width="20" height="6" align="right" format="0.00">[frdsReport."QTY"]</memo>
    <memo name="mDesc" x="20" y="0" width="68" height="6">[frdsReport."DESCRIPTION"]</memo>
    <memo name="mUom" x="88" y="0" width="15" height="6">[frdsReport."UOM"]</memo>
    <memo name="mCost" x="103" y="0" width="25" height="6" align="right" format="#,##0.00">[frdsReport."COST"]</memo>
  </band>
  <band type="Summary" name="Summary1" height="8">
    <line name="TotalLine" x1="0" y1="1" x2="128" y2="1"/>
    <memo name="TotalLabel" x="20" y="2" width="68" height="6" bold="true">Total</memo>
    <memo name="TotalCost" x="103" y="2" width="25" height="6" bold="true" align="right" format="#,##0.00">[SUM(frdsReport."COST")]</memo>
  </band>
  <band type="PageFooter" name="PageFooter1" height="8">
    <memo name="PageNo" x="0" y="2" width="128" height="6" align="center">Page [Page] of [TotalPages]</memo>
  </band>
</report>
)";
}
