// MakerMessages: the maker's web site as the filer reaches it: the update download page, the start-up banner and the one-time alert read from the server database.
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

class QWidget;

// The maker's site is named by "MakerWebHost" of "Params" in the filer's "ZymAgent.Ini" (a host
// name, with ":port" when needed); the download page, the banner page, the alert files and the
// video help all lie on it, under https.

// Asks "Download Zym Filer Update? ..."; on Yes opens the maker's download page with the desktop's
// browser and quits the filer without the quit question, whether or not a browser starts. Without
// a web host setting the missing setting is reported and the filer keeps running.
void zDownloadUpdate(QWidget *owner);

// At start-up: on a share of the starts set on the server (zmtOwnCompany.Zym_BannerFreqPerc of the
// installation's row), opens the maker's banner page. An unreachable server shows nothing.
void ShowBannerPage();

// At start-up: shows the alert the maker set for the installation (AlertMessage, as a Yes/No
// question), opens its file (AlertFile, below the maker's web folder) on Yes, and marks it read on
// the server (AlertReadYN, LastUpdatedTS, LastUpdatedByUserID) whatever the answer. An alert
// already read shows nothing and writes nothing.
void ShowAlertMessageOrFile();

namespace zym {

// The addresses on the maker's site; empty when "MakerWebHost" is not set.
QString makerWebHost();
QString makerDownloadPage();  // https://<host>/Zym/download_install.htm
QString makerWebFolder();     // https://<host>/Nuv/Zym/
QString makerVideoHelpPage(); // the web folder + "VideoHelpFile" of "Params" ("Video/ZymFiler_Demo.htm")

// Whether an address may be opened as one of the maker's pages: an https address on the
// configured host (and port), without user information. Addresses built from what the server
// database holds are opened only when this says so.
bool isMakerAddress(const QString &address);

// The odds of the banner for a share s: 1 / s, rounded to a whole number with halves to the even
// neighbour; nullopt when that does not fit 16 bits (a share too small to mean anything).
std::optional<qint16> bannerOdds(double share);
// Whether a draw in [0, 1) opens the banner at those odds: the draw times the odds, in single
// precision, rounded with halves upwards, is 1.
bool bannerDrawOpens(qint16 odds, double draw);

// The generator of the banner's draws, a number in [0, 1); the program's own is seeded
// differently at every start. Tests put a seeded one in its place; an empty function puts the
// program's own back.
void setBannerDraw(std::function<double()> draw);

} // namespace zym
