// FilerMailServer: the server started for the filer's log-on, and everything put back afterwards.
#include "tests/filer/core/FilerMailServer.h"

#include "filer/mailstore/MailStoreAccess.h"
#include "filer/mailstore/MailStoreSettings.h"

#include <QFile>

namespace zym::test {

// Points the filer's mail settings and the process's cache folder at a test server, and undoes the
// process-wide part when the object goes. start() saves the old cache path and empties the filer's
// mail caches before the server runs; the settings follow, as the server's name comes from it. The
// destructor clears the caches while the server still stands, then stops it.
bool FilerMailServer::start(const QString &cacheFolder, const QString &user, const QString &password,
                            const QString &store, const SetParam &setParam, QString *error)
{
    // Set before anything can fail, so a start that returns false is undone too.
    m_started = true;
    m_previousCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheFolder));
    clearFilerMailObjects();
    clearMailStoreSettingsCache();
    DovecotTestServer::Options options;
    options.user = user;
    options.password = password;
    options.mailRoot = store;
    m_server = std::make_unique<DovecotTestServer>(options);
    if (!m_server->start(error))
        return false;
    setParam(QStringLiteral("ExchangeServerYN"), QStringLiteral("-1"));
    setParam(QStringLiteral("HostedExchangeYN"), QStringLiteral("0"));
    setParam(QStringLiteral("ExchangeServerName"), m_server->server());
    return true;
}

FilerMailServer::~FilerMailServer()
{
    if (!m_started)
        return;
    clearFilerMailObjects();
    clearMailStoreSettingsCache();
    m_server.reset();
    // Null means the variable was not set; an empty value is put back as empty.
    if (m_previousCache.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", m_previousCache);
}

} // namespace zym::test
