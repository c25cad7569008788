#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Pictures for reports. An uncompressed 24- or 32-bit BMP (what plan exports store) is read
// straight into its pixels, whatever its size; other formats go through Qt's readers. A null
// image comes back with the reason in *why.
QImage decodeReportImage(const QByteArray &bytes, QString *why);
QImage loadReportImage(const QString &path, QString *why);
