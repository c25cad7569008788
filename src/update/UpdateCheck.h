#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <optional>
#include <thread>

class QWidget;

// Where the published version file is and the keys to read it: section "Update" of Vexa.ini,
// each value enciphered with the settings cipher. "BucketName", "PublicKey" and "PrivateKey"
// fall back to the installation's defaults (Secrets); "Endpoint" (default: the S3 endpoint of
// the region, path-style addressing) and "Region" (default "us-east-1") say where the bucket
// is served from.
struct TUpdateSettings {
    QString BucketName;
    QString PublicKey;
    QString PrivateKey;
    QString Endpoint;
    QString Region;

    // The address of "CurrentVersion.xml" in the bucket.
    QString objectUrl() const;
};
TUpdateSettings ReadUpdateSettings(const QString &vexaIni);

// The text of the document element's child named by the product code; nothing when the
// document is not well-formed XML or has no such child.
std::optional<QString> LatestVersion(const QByteArray &xml, const QString &product);
// Compares the digits alone ("2.1.1.1" reads as 2111): true when both read as numbers and the
// own one is smaller.
bool IsNewerVersion(const QString &latest, const QString &own);

// One run of the update check: the download runs on a thread of its own with a short timeout;
// the answer is looked at on the GUI thread when it arrives, and a newer version shows the
// notice over the main window. Every failure ends the check silently. The object frees itself
// when done; quitting the program stops a download under way at once.
class TUpdateCheck : public QObject
{
    Q_OBJECT
public:
    struct Options {
        int connectTimeoutMs = 5000;
        int timeoutMs = 10000;
    };

    ~TUpdateCheck() override;

    // Sets up the transport and starts the download; nullptr (and no network access at all)
    // when the bucket is not set or the transport cannot be set up.
    static TUpdateCheck *start(const QString &product, const QString &ownVersion, const TUpdateSettings &settings,
                               QWidget *owner, const Options &options);

    // The notice's caption and text.
    static QString noticeCaption();
    static QString noticeText();

signals:
    // The check has ended; `notified` when it showed the notice.
    void finished(bool notified);

private:
    TUpdateCheck(const QString &product, const QString &ownVersion, QWidget *owner);
    void run(void *easy, void *multi);
    void answered(bool ok, const QByteArray &body);
    void stop();

    QString m_product;
    QString m_ownVersion;
    QPointer<QWidget> m_owner;
    void *m_multi = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_abort{false};
};

// The update check of the main window: own version from the build, settings from Vexa.ini.
// Returns at once. The program folder is not needed: the transport is a system library.
TUpdateCheck *Chk_VersionNo(const QString &product, const QString &progDir, const QString &vexaIni,
                            QWidget *owner = nullptr, const TUpdateCheck::Options &options = {});
