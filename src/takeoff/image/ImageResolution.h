#pragma once

#include <QByteArray>
#include <QString>

// The resolution written in an image file's JFIF header, in dots per inch: the horizontal and
// vertical densities when they are equal, else 0. Files without a JFIF header near the start
// (PNG, BMP, GIF, EXIF-only JPEGs) give 0, as does a file that cannot be read.
int GetJpegDpi(const QString &Filename);
// The same rule on the first bytes of a file.
int jfifDpi(const QByteArray &head);

// Sets the JFIF density of JPEG data to `dpi` dots per inch (units byte 1), in place. Returns
// false when the data has no JFIF header to carry it.
bool setJfifDpi(QByteArray &jpeg, int dpi);
