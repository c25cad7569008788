/*
 * Checks once for a newer program version. Settings come from an INI file, and start builds a
 * libcurl transfer that signs a GET of the version file and runs it on a thread of its own. That
 * thread hands the body back through a queued call to answered, which reads the product's version
 * from the XML, shows the notice when it is newer, emits finished and deletes the object. stop and
 * the aboutToQuit hook share the atomic abort flag with the thread.
 */
#include "UpdateCheck.h"

#include "Cipher.h"
#include "IniFile.h"
#include "Secrets.h"
#include "TfrmUpdateWarning.h"
#include "VersionInfo.h"

#include <QApplication>
#include <QMainWindow>
#include <QUrl>
#include <QWidget>
#include <QXmlStreamReader>

#include <curl/curl.h>

#include <mutex>

namespace {

const QString kSection = QStringLiteral("Update");
// collect refuses any body that would grow past this size, which fails the transfer.
constexpr qsizetype kMaxBody = 64 * 1024; // the version file is a few lines

// S3 wants the payload's SHA-256 as a header; a GET carries an empty payload, and this is the
// well-known hash of nothing.
constexpr const char *kEmptyPayloadHash =
    "x-amz-content-sha256: e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// An absent key gives the fallback as it stands; a present one is deciphered, trimmed, and
// replaces the fallback.
QString setting(IniFile &ini, const char *key, const QString &fallback)
{
    if (!ini.valueExists(kSection, QLatin1String(key)))
        return fallback;
    return Vexa_Decrypt(ini.readString(kSection, QLatin1String(key))).trimmed();
}

// The digits of a dotted version as one number; nothing when anything else is in it.
std::optional<qulonglong> digitsOf(const QString &version)
{
    QString digits = version;
    digits.remove(QLatin1Char('.'));
    if (digits.isEmpty())
        return std::nullopt;
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qulonglong n = digits.toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

// This is libcurl's write callback; it gets size times count bytes. Returning any other count,
// here 0, makes libcurl end the transfer with an error.
size_t collect(char *data, size_t size, size_t count, void *target)
{
    auto *body = static_cast<QByteArray *>(target);
    const size_t n = size * count;
    if (body->size() + qsizetype(n) > kMaxBody)
        return 0; // ends the transfer with an error
    body->append(data, qsizetype(n));
    return n;
}

// Returns the first visible main window among the top-level widgets; with none shown it returns
// nullptr, and the notice then has no owner to centre on.
QWidget *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(w) && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

QString TUpdateSettings::objectUrl() const
{
    QString endpoint = Endpoint;
    if (endpoint.isEmpty())
        endpoint = QStringLiteral("https://s3.%1.amazonaws.com").arg(Region.isEmpty() ? QStringLiteral("us-east-1") : Region);
    while (endpoint.endsWith(QLatin1Char('/')))
        endpoint.chop(1);
    return endpoint + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(BucketName)) +
           QStringLiteral("/CurrentVersion.xml");
}

TUpdateSettings ReadUpdateSettings(const QString &vexaIni)
{
    IniFile ini(vexaIni);
    TUpdateSettings s;
    s.BucketName = setting(ini, "BucketName", Secrets::updateBucketName());
    s.PublicKey = setting(ini, "PublicKey", Secrets::updatePublicKey());
    s.PrivateKey = setting(ini, "PrivateKey", Secrets::updatePrivateKey());
    s.Endpoint = setting(ini, "Endpoint", QString());
    s.Region = setting(ini, "Region", QStringLiteral("us-east-1"));
    return s;
}

// depth counts open elements, so the document element sits at 1 and its children at 2. Only the
// first child named product is read, nested text included; "<v><P>2.1</P></v>" with product "P"
// gives "2.1".
std::optional<QString> LatestVersion(const QByteArray &xml, const QString &product)
{
    QXmlStreamReader reader(xml);
    std::optional<QString> found;
    int depth = 0;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 2 && !found && reader.name() == product) {
                found = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                // readElementText leaves the reader on the child's end element, which the loop
                // would otherwise never see.
                --depth; // readElementText consumed the end element
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // A document that is not whole is not believed at all.
    if (reader.hasError())
        return std::nullopt;
    return found;
}

bool IsNewerVersion(const QString &latest, const QString &own)
{
    const auto l = digitsOf(latest);
    const auto o = digitsOf(own);
    return l && o && *o < *l;
}

QString TUpdateCheck::noticeCaption()
{
    return QStringLiteral("Program Information");
}

QString TUpdateCheck::noticeText()
{
    return QStringLiteral("\rA new version is available for download");
}

TUpdateCheck::TUpdateCheck(const QString &product, const QString &ownVersion, QWidget *owner)
    : m_product(product), m_ownVersion(ownVersion), m_owner(owner)
{
}

// stop joins the thread before the multi handle it uses is freed.
TUpdateCheck::~TUpdateCheck()
{
    stop();
    if (m_multi)
        curl_multi_cleanup(static_cast<CURLM *>(m_multi));
}

// The flag is set first and the multi handle is then woken, so curl_multi_poll in run returns at
// once instead of after up to a second, and the join is short.
void TUpdateCheck::stop()
{
    m_abort = true;
    if (m_multi)
        curl_multi_wakeup(static_cast<CURLM *>(m_multi));
    if (m_thread.joinable())
        m_thread.join();
}

TUpdateCheck *TUpdateCheck::start(const QString &product, const QString &ownVersion, const TUpdateSettings &settings,
                                  QWidget *owner, const Options &options)
{
    if (settings.BucketName.isEmpty())
        return nullptr;

    // Everything that can refuse is asked before any byte goes out.
    static std::once_flag once;
    // call_once runs the global init once per process and keeps its result, so after a failed init
    // every later start returns nullptr.
    static bool initialised = false;
    std::call_once(once, [] { initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    if (!initialised)
        return nullptr;
    const curl_version_info_data *info = curl_version_info(CURLVERSION_NOW);
    const QString url = settings.objectUrl();
    const bool https = url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    if (!info || info->version_num < 0x074B00 /* 7.75: request signing */ ||
        (https && !(info->features & CURL_VERSION_SSL)))
        return nullptr;

    CURL *easy = curl_easy_init();
    if (!easy)
        return nullptr;
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray sigv4 = QStringLiteral("aws:amz:%1:s3").arg(settings.Region).toUtf8();
    const QByteArray user = settings.PublicKey.toUtf8();
    const QByteArray password = settings.PrivateKey.toUtf8();
    // libcurl does not copy the header list, so it must live until the transfer ends. It is stored
    // as the handle's private pointer so that run can free it after cleanup.
    curl_slist *headers = curl_slist_append(nullptr, kEmptyPayloadHash);
    bool ok = headers != nullptr;
    ok = ok && curl_easy_setopt(easy, CURLOPT_URL, urlBytes.constData()) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_AWS_SIGV4, sigv4.constData()) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_USERNAME, user.constData()) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_PASSWORD, password.constData()) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
    // With FAILONERROR, an HTTP status of 400 or more ends the transfer with an error.
    ok = ok && curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(options.connectTimeoutMs)) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(options.timeoutMs)) == CURLE_OK;
    CURLM *multi = ok ? curl_multi_init() : nullptr;
    // On failure, every handle made so far is freed, and nothing has been sent yet.
    if (!multi || curl_multi_add_handle(multi, easy) != CURLM_OK) {
        if (multi)
            curl_multi_cleanup(multi);
        curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
        return nullptr;
    }
    curl_easy_setopt(easy, CURLOPT_PRIVATE, headers);

    auto *check = new TUpdateCheck(product, ownVersion, owner);
    check->m_multi = multi;
    // With the application as parent, an unfinished check is deleted along with the application.
    // The hook only sets the flag and wakes the poll; the destructor does the join.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        check->setParent(app);
        // Quitting does not wait for a slow server.
        connect(app, &QCoreApplication::aboutToQuit, check, [check] {
            check->m_abort = true;
            curl_multi_wakeup(static_cast<CURLM *>(check->m_multi));
        });
    }
    check->m_thread = std::thread([check, easy, multi] { check->run(easy, multi); });
    return check;
}

void TUpdateCheck::run(void *easyHandle, void *multiHandle)
{
    CURL *easy = static_cast<CURL *>(easyHandle);
    CURLM *multi = static_cast<CURLM *>(multiHandle);
    QByteArray body;
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);

    bool ok = false;
    int running = 1;
    // Each pass drives the transfer and, once nothing is running, takes the result from the DONE
    // message. Otherwise it waits up to 1000 ms for socket activity or a wakeup.
    while (!m_abort) {
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            break;
        if (!running) {
            int left = 0;
            while (CURLMsg *msg = curl_multi_info_read(multi, &left))
                if (msg->msg == CURLMSG_DONE)
                    ok = msg->data.result == CURLE_OK;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // A transfer that succeeds with any status other than 200, for example 204, counts as failed.
    ok = ok && status == 200;

    curl_slist *headers = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char **>(&headers));
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);

    // After an abort nothing is queued, so answered never runs and the object stays until its
    // parent or the caller deletes it.
    if (!m_abort)
        QMetaObject::invokeMethod(this, [this, ok, body] { answered(ok, body); }, Qt::QueuedConnection);
}

// m_owner is a QPointer, so a deleted owner reads as null and the main window is used instead. The
// notice frees itself, and deleteLater leads to the destructor's join.
void TUpdateCheck::answered(bool ok, const QByteArray &body)
{
    bool notified = false;
    if (ok) {
        const std::optional<QString> latest = LatestVersion(body, m_product);
        if (latest && IsNewerVersion(*latest, m_ownVersion)) {
            QWidget *owner = m_owner ? m_owner.data() : mainWindow();
            new TfrmUpdateWarning(owner, noticeCaption(), noticeText());
            notified = true;
        }
    }
    emit finished(notified);
    deleteLater();
}

// The program folder argument is ignored.
TUpdateCheck *Chk_VersionNo(const QString &product, const QString &, const QString &vexaIni, QWidget *owner,
                            const TUpdateCheck::Options &options)
{
    return TUpdateCheck::start(product, VersionInfo::productVersion(), ReadUpdateSettings(vexaIni), owner, options);
}
