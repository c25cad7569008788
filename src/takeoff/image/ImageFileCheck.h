#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Whether an image file is whole. Qt's decoders load a file that was cut short (a half-copied
// JPEG, GIF or BMP) without failing: the missing part comes out grey or black, and only the
// console hears about it. A plan measured on such a drawing would be wrong, so the import
// refuses it.
namespace ImageFileCheck
{

// Why the file is damaged, from its own structure: a JPEG must reach its end-of-image marker,
// a PNG its IEND chunk, a GIF its trailer, and an uncompressed BMP must hold every pixel row
// its header announces. Nothing when it is whole, or of another format (the decoder judges it).
std::optional<QString> structuralDamage(const QString &path);

// The decoders' complaints while it lives: the JPEG decoder's "Corrupt JPEG data: premature
// end of data segment" and its kind. Complaints that leave the picture whole (extraneous bytes
// before a marker) are not counted. Other messages pass on as before.
class DecoderComplaints
{
public:
    DecoderComplaints();
    ~DecoderComplaints();
    DecoderComplaints(const DecoderComplaints &) = delete;
    DecoderComplaints &operator=(const DecoderComplaints &) = delete;

    const QStringList &seen() const;
};

// The text the user is shown: names the file and says what is wrong with it.
QString damagedText(const QString &path, const QString &why);

// Reasons, as damagedText takes them.
inline const QString kCutShort = QStringLiteral("it ends before the end of its picture");
inline const QString kCorrupt = QStringLiteral("its picture data is corrupt");

} // namespace ImageFileCheck
