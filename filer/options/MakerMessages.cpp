// MakerMessages: the download page, the banner's odds and draw, and the alert read from and marked read on the server database.
#include "filer/options/MakerMessages.h"

#include "filer/core/FilerStartUp.h"
#include "filer/core/Globals.h"
#include "filer/core/ServerConnection.h"
#include "filer/core/ServerDatabase.h"
#include "filer/mailstore/AgentControl.h"

#include "platform/process/DesktopOpener.h"

#include "common/CurrentUser.h"
#include "common/Log.h"
#include "common/Messages.h"
#include "common/ParamIni.h"
#include "common/ValueHelpers.h"
#include "common/ZymAgentIni.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QUrl>

#include <cmath>
#include <limits>

namespace zym {

namespace {

// Builds addresses on the configured web host, decides by a weighted draw whether a banner page
// opens, and shows an alert held in a server table row. The addresses start from makerWebHost,
// which reads the INI setting on each call; without a host makerAddress returns an empty string.
// The banner and alert routines open the server connection, leave its closing to
// ServerConnectionScope, read the row through ownCompanyRow and put the finished address through
// isMakerAddress before opening it. The draw comes from a process-wide function that setBannerDraw
// can replace.
const QLatin1String kMakerWebHost("MakerWebHost");
const QLatin1String kVideoHelpFile("VideoHelpFile");
const QLatin1String kDefaultVideoHelpFile("Video/ZymFiler_Demo.htm");

// Returning a reference to the one static lets setBannerDraw replace the very function that
// nextBannerDraw calls. It starts empty, which selects Qt's global generator.
std::function<double()> &bannerDraw()
{
    static std::function<double()> draw;
    return draw;
}

double nextBannerDraw()
{
    if (bannerDraw())
        return bannerDraw()();
    return QRandomGenerator::global()->generateDouble();
}

QString makerAddress(const QString &path)
{
    const QString host = makerWebHost();
    return host.isEmpty() ? QString() : QStringLiteral("https://") + host + path;
}

void reportMissingHost()
{
    ShowErr(QStringLiteral("The maker's web site is not set (MakerWebHost of Params in ZymAgent.Ini)"));
}

// The installation's row of the maker's table; nullopt after a reported failure, an empty map
// when there is no row.
std::optional<QVariantMap> ownCompanyRow()
{
    Result<QList<QVariantMap>> rows = gadoConnection().query(
        QStringLiteral("SELECT * FROM zmtOwnCompany WHERE OwnCompanyID = ?"), {QVariant(gnCompanyID)});
    if (!rows) {
        ShowErr(rows.errorText());
        return std::nullopt;
    }
    // An empty map makes a missing row read as null values, so the banner share becomes 0. nullopt
    // is kept for a query that failed and has already been reported.
    return rows.value().isEmpty() ? QVariantMap() : rows.value().first();
}

// Closes the server connection when the routine leaves, whichever way.
struct ServerConnectionScope {
    ~ServerConnectionScope() { adoConnection_Close(); }
};

} // namespace

QString makerWebHost()
{
    return Get_ParamINI(QString(), QString(), ini::kParams, kMakerWebHost).trimmed();
}

QString makerDownloadPage() { return makerAddress(QStringLiteral("/Zym/download_install.htm")); }

QString makerWebFolder() { return makerAddress(QStringLiteral("/Nuv/Zym/")); }

QString makerVideoHelpPage()
{
    const QString folder = makerWebFolder();
    // Without this test an unset host would leave the bare file name as the result, and callers
    // testing for an empty address would take it for a page.
    if (folder.isEmpty())
        return QString();
    QString file = Get_ParamINI(QString(), QString(), ini::kParams, kVideoHelpFile);
    if (file.isEmpty())
        file = kDefaultVideoHelpFile;
    return folder + file;
}

bool isMakerAddress(const QString &address)
{
    const QString host = makerWebHost();
    if (host.isEmpty())
        return false;
    // The setting goes through the same parser as the address, so parsed hosts and ports are
    // compared rather than text. A host that merely begins with the same letters does not match.
    const QUrl site(QStringLiteral("https://") + host, QUrl::StrictMode);
    const QUrl url(address, QUrl::StrictMode);
    if (!site.isValid() || !url.isValid() || !site.userInfo().isEmpty() || !url.userInfo().isEmpty())
        return false;
    // 443 fills in for a missing port: an address with ":443" matches a host set without a port,
    // while one with ":8443" does not.
    return url.scheme() == QLatin1String("https") && !url.host().isEmpty() && url.host() == site.host()
           && url.port(443) == site.port(443);
}

std::optional<qint16> bannerOdds(double share)
{
    // A share of 0.2 gives 100 / 20 = 5, and 0.4 gives 2.5, rounded to 2. A share of 0.00001 gives
    // about 100000, beyond the qint16 maximum of 32767, and yields nullopt.
    const double odds = std::nearbyint(100.0 / (100.0 * share)); // halves to the even neighbour
    if (!std::isfinite(odds) || odds < std::numeric_limits<qint16>::min() || odds > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return static_cast<qint16>(odds);
}

bool bannerDrawOpens(qint16 odds, double draw)
{
    // At odds of 5, draws from about 0.1 up to 0.3 give products from 0.5 up to 1.5, which round
    // to 1: a fifth of the range.
    const float product = static_cast<float>(draw) * static_cast<float>(odds);
    return zRound(product, 0) == 1.0;
}

void setBannerDraw(std::function<double()> draw) { bannerDraw() = std::move(draw); }

} // namespace zym

void zDownloadUpdate(QWidget * /*owner*/)
{
    if (!ShowConfirm(QStringLiteral("Download Zym Filer Update? (this will take you to a web page, and quit Zym Filer)")))
        return;
    const QString page = zym::makerDownloadPage();
    if (page.isEmpty()) {
        zym::reportMissingHost();
        return;
    }
    // The page tells the user how to install; the filer goes whether or not a browser came up.
    (void)zym::DesktopOpener::current().open(page);
    zQUIT(false);
}

void ShowBannerPage()
{
    if (!adoConnection_OpenServer(true))
        return;
    // Created once the connection is open, so a failed open is not followed by a close, while each
    // later return closes it.
    const zym::ServerConnectionScope closing;
    if (gfDebugModeYN)
        LogIt(QStringLiteral("Loading Own Co..."));
    const std::optional<QVariantMap> row = zym::ownCompanyRow();
    if (!row)
        return;
    const double share = row->value(QStringLiteral("Zym_BannerFreqPerc")).toDouble(); // Null and no row: 0
    // Zero has to end here: bannerOdds would divide by it, and the infinite result would be
    // reported as an overflow instead of meaning no banner.
    if (share == 0)
        return;
    const std::optional<qint16> odds = zym::bannerOdds(share);
    if (!odds) {
        ShowErr(QStringLiteral("Overflow"));
        return;
    }
    if (!zym::bannerDrawOpens(*odds, zym::nextBannerDraw()))
        return;
    const QString page = zym::makerWebFolder() + QStringLiteral("Banner1.asp?ID=") + QString::number(gnCompanyID);
    // With no host set, page is just "Banner1.asp?ID=" and the number; isMakerAddress refuses
    // that, and the start-up goes on with a log line instead of a box.
    if (zym::isMakerAddress(page))
        zShellExecute_Open(page);
    else
        LogIt(QStringLiteral("Banner page not opened, the maker's web site is not set: ") + page);
}

void ShowAlertMessageOrFile()
{
    if (!adoConnection_OpenServer(true))
        return;
    const zym::ServerConnectionScope closing;
    if (gfDebugModeYN)
        LogIt(QStringLiteral("ShowAlertMessageOrFile....."));
    const std::optional<QVariantMap> row = zym::ownCompanyRow();
    if (!row || row->isEmpty())
        return;
    if (row->value(QStringLiteral("AlertReadYN")).toBool())
        return;
    const QString message = row->value(QStringLiteral("AlertMessage")).toString();
    const QString file = row->value(QStringLiteral("AlertFile")).toString();

    // The message is tested first, so a row without text asks nothing, leaves answer false and
    // opens no file.
    const bool answer = !message.isEmpty() && ShowConfirm(message);
    if (!file.isEmpty() && answer) {
        // The file's name comes from the server: only a page of the maker's own site is opened.
        const QString address = zym::makerWebFolder() + file;
        if (zym::isMakerAddress(address))
            zShellExecute_Open(address);
        else
            ShowErr(QStringLiteral("The alert's page is not on the maker's web site and was not opened: ") + address);
    }

    // The connection is still open here because closing lives until the routine returns. The
    // values must keep the order of the placeholders. If the update fails, AlertReadYN stays as it
    // was and the alert can appear again at the next start.
    const zym::Result<qint64> marked = gadoConnection().execute(
        QStringLiteral("UPDATE zmtOwnCompany SET AlertReadYN = ?, LastUpdatedTS = ?, LastUpdatedByUserID = ? "
                       "WHERE OwnCompanyID = ?"),
        {QVariant(1), QVariant(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
         QVariant(Get_UserIDNo()), QVariant(gnCompanyID)});
    if (!marked)
        ShowErr(marked.errorText());
}
