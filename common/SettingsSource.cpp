// SettingsSource: the current source, and the one in use before any database is open.
#include "common/SettingsSource.h"

#include "common/Messages.h"

#include <atomic>

namespace zym {

namespace {

// Before the data layer is in place there is nothing to read: reads are reported like any Param
// read without a database, and writes store nothing.
class NoDataSource : public SettingsSource {
public:
    QVariant param(const QString & /*name*/) override
    {
        ShowErr(QStringLiteral("Fn: Get_Param(). No main data file is open"));
        return QVariant();
    }
    void setParam(const QString & /*name*/, const QVariant & /*value*/) override
    {
        ShowErr(QStringLiteral("No Database File set!!"));
    }
    QVariant mailboxField(qint32 /*mailboxId*/, const QString & /*field*/) override { return QVariant(); }
    void setMailboxField(qint32 /*mailboxId*/, const QString & /*field*/, const QVariant & /*value*/) override {}
    QVariant groupIdByName(const QString & /*groupName*/) override { return QVariant(); }
    qint32 currentUserIdNo() override { return 0; }
};

std::atomic<SettingsSource *> g_current{nullptr};

SettingsSource &noDataSource()
{
    static NoDataSource source;
    return source;
}

} // namespace

SettingsSource &SettingsSource::current()
{
    SettingsSource *source = g_current.load();
    return source ? *source : noDataSource();
}

SettingsSource *SettingsSource::setCurrent(SettingsSource *source) { return g_current.exchange(source); }

} // namespace zym
