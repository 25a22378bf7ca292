// frmParams: the filer's settings file, its data-file and server-connection fields and its switches.
#include "filer/options/frmParams.h"

#include "filer/core/FilerSettings.h"

#include "common/FileHelpers.h"
#include "common/Messages.h"
#include "common/ParamIni.h"
#include "common/ZymAgentIni.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// Edits an ini file through text and check boxes bound to its keys, with the database kind handled
// apart, as a tick stored in words. The name lists here let SetFormRights enable one set of boxes
// and disable the other. The constructor makes the controls, loads them and then applies that
// rule, which reads the tick zLoad has set. On Save, zSave writes the bound keys and the kind
// together; otherwise it writes the kind alone, and only if it changed.
const QStringList &dataFileBoxes()
{
    static const QStringList names = {QStringLiteral("txtDataFilePath"), QStringLiteral("txtZymDataPath"),
                                      QStringLiteral("txtDataFileName"), QStringLiteral("txtZymDataFileName")};
    return names;
}

// The order matters: the constructor pairs these names by index with its captions, so index 2, the
// user box, gets "User ID". A name added here needs a caption at the same place.
const QStringList &serverBoxes()
{
    static const QStringList names = {QStringLiteral("txtConnect_SQLS_Server"), QStringLiteral("txtConnect_SQLS_Database"),
                                      QStringLiteral("txtConnect_SQLS_User"), QStringLiteral("txtConnect_SQLS_Password")};
    return names;
}

// zLoad reads the word back in upper case, so "sqls" ticks the box too, while any other text, an
// empty one included, leaves it unticked.
QString connectDatabaseText(bool server) { return server ? QStringLiteral("SQLS") : QStringLiteral("Access"); }

} // namespace

frmParams::frmParams(QWidget *parent) : IniParamsDialog(Get_AppPath() + Get_ParamINIFileName(), parent)
{
    using namespace zym::ini;
    setObjectName(QStringLiteral("frmParams"));
    // The password's key is marked as sealed before zLoad first reads from the store.
    m_store.setSealedKey(kConnect_SQLS_Password);

    QGridLayout *grid = addDataFileRows(QStringLiteral("SYSTEM PARAMETERS"), QStringLiteral("SQLite Path"),
                                        QStringLiteral("SQLite Filename"));

    auto *server = new QGroupBox(QStringLiteral("SQL Server Settings"), this);
    auto *serverGrid = new QGridLayout(server);
    auto *serverKind = new QCheckBox(QStringLiteral("SQL Server"), server);
    serverKind->setObjectName(QStringLiteral("fchkConnect_Database"));
    serverGrid->addWidget(serverKind, 0, 0, 1, 2);
    const QStringList serverLabels = {QStringLiteral("SQL Server"), QStringLiteral("Database Name"),
                                      QStringLiteral("User ID"), QStringLiteral("User Password")};
    // Grid row 0 holds the check box, so box i goes into row i + 1.
    for (int i = 0; i < serverBoxes().size(); ++i) {
        serverGrid->addWidget(new QLabel(serverLabels.at(i), server), i + 1, 0);
        QLineEdit *edit = boundEdit(serverBoxes().at(i), kDataLink);
        edit->setParent(server);
        serverGrid->addWidget(edit, i + 1, 1);
    }
    findChild<QLineEdit *>(QStringLiteral("txtConnect_SQLS_Password"))->setEchoMode(QLineEdit::Password);
    grid->addWidget(server, 4, 0, 1, 4);

    struct Row {
        const char *name;
        const char *label;
    };
    const Row rows[] = {
        {"txtServerSystemPath", "Server System Path"},
        {"txtZymAgentSystemPath", "Zym Filer2 System Path"},
        {"txtZymAgentSystemStartPath", "Zym Filer2 Start Path"},
        {"txtZymAgent_StartUpExeFileName", "Zym Filer2 Start Filename"},
        {"txtFilterAgeDays", "Filter Age Days"},
    };
    // The five entries take grid rows 5 to 9, which puts the switches in row 10 and the buttons in
    // row 11. Another entry moves both down by itself.
    int row = 5;
    for (const Row &r : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(r.label), this), row, 0);
        QLineEdit *box = boundEdit(QString::fromLatin1(r.name), kParams);
        m_fields.find(box)->label = QString::fromLatin1(r.label);
        grid->addWidget(box, row, 1, 1, 3);
        ++row;
    }
    auto *filterAge = findChild<QLineEdit *>(QStringLiteral("txtFilterAgeDays"));
    filterAge->setToolTip(QStringLiteral("Default Age Days for filter (Filed Section Messages)"));
    m_fields.setLimit(filterAge, zym::FieldLimit::DayCount);
    grid->addWidget(boundCheck(QStringLiteral("chkDebugModeYN"), QStringLiteral("Debug Mode"), kParams), row, 1);
    grid->addWidget(boundCheck(QStringLiteral("chkprmGetf_ActivateLoggingYN"), QStringLiteral("Activate Logging"), kParams),
                    row, 3);
    addButtons(grid, row + 1);

    // The clicked signal comes from the user, not from setChecked, so loading does not trigger it
    // and the constructor calls SetFormRights itself after zLoad.
    connect(serverKind, &QCheckBox::clicked, this, [this] { SetFormRights(); });

    // Called from this constructor because the controls exist by now and a virtual call from a
    // base constructor would not reach this class's zLoad.
    zLoad();
    SetFormRights();
}

void frmParams::zLoad()
{
    IniParamsDialog::zLoad();
    m_loadedConnectDatabase = zym::readParamIni(m_store.path(), zym::ini::kDataLink, zym::ini::kConnect_Database);
    findChild<QCheckBox *>(QStringLiteral("fchkConnect_Database"))
        ->setChecked(m_loadedConnectDatabase.toUpper() == QLatin1String("SQLS"));
    auto *password = findChild<QLineEdit *>(QStringLiteral("txtConnect_SQLS_Password"));
    // The placeholder tells that a password is stored without showing it, and is cleared when none
    // is.
    password->setPlaceholderText(m_store.hasSealedValue() ? QStringLiteral("(stored - type to replace)") : QString());
}

void frmParams::SetFormRights()
{
    // Follows the tick as it stands now, not the loaded kind, so the boxes change over before
    // anything is saved.
    const bool server = findChild<QCheckBox *>(QStringLiteral("fchkConnect_Database"))->isChecked();
    for (const QString &name : serverBoxes())
        findChild<QLineEdit *>(name)->setEnabled(server);
    for (const QString &name : dataFileBoxes())
        findChild<QLineEdit *>(name)->setEnabled(!server);
}

bool frmParams::zSave()
{
    const bool server = findChild<QCheckBox *>(QStringLiteral("fchkConnect_Database"))->isChecked();
    // The database kind is kept after Cancel too, but only a change is written, so a dialog left
    // alone leaves the file as it was. After Save it goes into the file with the other keys.
    const bool kindChanged = server != (m_loadedConnectDatabase.toUpper() == QLatin1String("SQLS"));
    const auto writeKind = [this, server, kindChanged]() -> zym::Status {
        if (!mfSaveYN() && !kindChanged)
            return {};
        return m_store.writeKey(zym::ini::kDataLink, zym::ini::kConnect_Database, connectDatabaseText(server));
    };
    bool saved = false;
    if (mfSaveYN()) {
        saved = zym::frmStore_Save(m_fields, m_store, writeKind);
    } else {
        // After Cancel only the kind can reach the file; edits in the bound boxes are not written.
        const zym::Status written = writeKind();
        if (!written)
            ShowErr(written.errorText());
        saved = written.ok();
    }
    // Leaving here keeps the old loaded kind, so another attempt still sees the change.
    if (!saved)
        return false;
    m_loadedConnectDatabase = connectDatabaseText(server);
    if (mfSaveYN()) {
        // The filer goes on with the folders and programs just saved.
        zym::clearFilerSettingsCaches();
        prmGetf_ZymAgentSystemStartPath(1);
        prmGetf_ZymAgent_StartUpExeFileName(1);
    }
    return true;
}
