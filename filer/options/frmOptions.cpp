// frmOptions: the administration options' controls, their rules and reactions, the maintenance commands and the close.
#include "filer/options/frmOptions.h"

#include "filer/options/AdminActions.h"
#include "filer/options/OptionsDialog.h"
#include "filer/options/OptionsRules.h"
#include "filer/options/frmOptionsOther.h"
#include "filer/options/frmParams.h"

#include "filer/core/AllocationSave.h"
#include "filer/core/EmailSchemaUpgrade.h"
#include "filer/core/FavouriteFolders.h"
#include "filer/core/FilerDocuments.h"
#include "filer/core/FilerStartUp.h"
#include "filer/core/FirstRunSetUp.h"
#include "filer/core/Globals.h"
#include "filer/lists/FilingScreenLink.h"
#include "filer/lists/ListMenu.h"
#include "filer/records/RecordBinding.h"
#include "filer/records/ui/SettingsRightsBar.h"

#include "common/Messages.h"
#include "common/ParamSwitches.h"
#include "common/ValueHelpers.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

// Builds the administration options window and carries its settings from the store to the controls
// and back. Controls are bound by name in m_fields as they are made, then loaded from m_store, and
// only after that do the enabling rules and the rights bar apply. A user's tick goes through
// checkChanged, which applies the rules of OptionsRules and marks changes that regroup the
// destination tree. Most values wait for the close, where saveSettings writes them and then
// rebuilds the tree if needed. Ticking the filing to disciplines is the exception: it writes the
// sub-folder setting at once.
const QString kFileToJobTip = QStringLiteral(
    "Emails will be filed under a job number. You will need to select a job each time you file an email. The "
    "alternative (default) is to file by Contact (and this can be done automatically once the first emails has been "
    "filed)");
const QString kSupplierTip = QStringLiteral("Tick this if you don't have Velto-Wend, and if you wish to File By Job");
// pathRow fills %1 with a server path and %2 with a local one, so each base path shows its own
// example.
const QString kPathTip = QStringLiteral(
    "If you have other uses on Velto-Zym, this should point to a data file located on the server - E.g. %1 rather than %2");

// One check box as a table row. The name is the control's object name, from which the bound field
// is derived and by which the rules find the box, so it must match the spelling in OptionsRules
// exactly.
struct Box {
    const char *name;
    const char *caption;
    QString tip;
};

// The href is only there to make the text clickable. A QLabel does not open links by itself unless
// told to, so the click arrives as linkActivated and the caller decides what happens. The text is
// placed inside markup, so it must not contain characters such as "<".
QLabel *linkLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(QStringLiteral("<a href=\"go\">%1</a>").arg(text), parent);
    label->setObjectName(name);
    return label;
}

} // namespace

// The order matters here: controls are created and bound, then loaded, then labelled and enabled
// from the loaded values, and last handed to the rights bar. A step moved ahead of the load would
// work on empty controls.
frmOptions::frmOptions(QWidget *parent) : SettingsDialog(parent)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Velto-Zym - Options"));
    auto *layout = new QVBoxLayout(this);

    auto *menus = new QMenuBar(this);
    QMenu *maintenance = menus->addMenu(QStringLiteral("DB Maintenance"));
    maintenance->setObjectName(QStringLiteral("menuDBMaintenance"));
    // Passing this as the context ends the connection with the dialog, so an action that captures
    // this cannot run after it is gone.
    const auto item = [this](QMenu *menu, const char *name, const QString &caption, auto action) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, action);
    };
    item(maintenance, "mnuoptAddNewTables", QStringLiteral("Add New Tables"), [] { zDBStructure_Upgrade(true); });
    item(maintenance, "mnuoptAddNewIndexes", QStringLiteral("Add New Indexes"), [] { zDBStructure_AddIndexes(true, true); });
    item(maintenance, "mnuoptAddNewFields", QStringLiteral("Add New Fields"), [] { zDBStructure_AddFields(true); });
    // The confirmation is asked here, before the call, so answering No leaves the email table
    // untouched. The clean-up item below works the same way.
    item(maintenance, "mnuoptRemoveEmailDupes", QStringLiteral("Scan and Remove Email Duplicates"), [] {
        if (ShowConfirm(QStringLiteral("Scan Email Table and remove duplicates")))
            zEmail_FixDuplicates();
    });
    item(maintenance, "mnuOptCleanUp", QStringLiteral("Clean Up Routines"), [] {
        if (ShowConfirm(QStringLiteral("Run Clean Up Routines (Checks Filed Status, etc)")))
            emFiledStatus_Fix(0);
    });
    item(maintenance, "mnuUtility_DeleteOldHoldFiles", QStringLiteral("Delete old Holding Area Files"),
         [] { zHoldingFiles_DeleteOld_Ask(); });
    item(maintenance, "mnuOptRebuildEmailFolder", QStringLiteral("Rebuild Email Favourite Folders List"),
         [] { emFolderList_Refresh(true, true); });
    item(maintenance, "mnuSettingsPassword", QStringLiteral("Settings Password"), [] { zSettingsPassword_Change(); });
    QMenu *lists = menus->addMenu(QStringLiteral("Users and Mailboxes"));
    lists->setObjectName(QStringLiteral("menuUsersandMailboxes"));
    // The string given to showList is the entry's name in kRecordListMenu, not this item's object
    // name. A name that is not in that table does nothing.
    item(lists, "optUsers", QStringLiteral("Users"), [this] { showList("mnuOptUserList"); });
    item(lists, "optMailboxes", QStringLiteral("Mailboxes"), [this] { showList("mnuOptMailboxList"); });
    // The menu bar is set apart from the layout's items, so it does not count in the indexes used
    // further down to place the rights bar.
    layout->setMenuBar(menus);

    auto *heading = new QLabel(QStringLiteral("ADMIN OPTIONS"), this);
    heading->setObjectName(QStringLiteral("lblHeading"));
    layout->addWidget(heading);

    // Makes a check box and enters it in m_fields, which is enough for it to be loaded, saved and
    // locked with the others. The object name has to be set before boundField reads it.
    const auto check = [this](const Box &b, QWidget *frame, QLayout *into) {
        auto *box = new QCheckBox(QString::fromLatin1(b.caption), frame);
        box->setObjectName(QString::fromLatin1(b.name));
        box->setToolTip(b.tip);
        into->addWidget(box);
        const QString param = zym::boundField(box->objectName());
        // How an empty stored value is shown is decided per parameter, so some boxes may come up
        // ticked without a stored value and others not.
        m_fields.bind(box, param).nullTicks = zym::paramSwitchNullOn(param);
        // Every box reports to the same handler, which tells them apart by object name. Unticking
        // a box from code arrives here as well.
        connect(box, &QCheckBox::toggled, this, [this, box] { checkChanged(box); });
        return box;
    };
    // Text fields are bound like the boxes but have no change handler: what is typed has no effect
    // on the rules and is picked up at the save.
    const auto edit = [this](const char *name, QWidget *frame) {
        auto *e = new QLineEdit(frame);
        e->setObjectName(QString::fromLatin1(name));
        m_fields.bind(e, zym::boundField(e->objectName()));
        return e;
    };

    // Paths and file-name options.
    auto *paths = new QGroupBox(this);
    auto *pathGrid = new QGridLayout(paths);
    // A base path with its "View", which opens the folder it names.
    const auto pathRow = [&](int row, const QString &caption, const char *name, const QString &view, const QString &example,
                             const QString &local) {
        pathGrid->addWidget(new QLabel(caption, paths), row, 0);
        QLineEdit *path = edit(name, paths);
        // A line edit has no caption of its own, so the binding is given the text of the label
        // beside it.
        m_fields.find(path)->label = caption;
        path->setToolTip(kPathTip.arg(example, local));
        pathGrid->addWidget(path, row, 1);
        QLabel *viewLabel = linkLabel(view, QStringLiteral("View"), paths);
        pathGrid->addWidget(viewLabel, row, 2);
        // The path is read at the click, so "View" opens what is in the field now, even if it has
        // not been saved yet.
        connect(viewLabel, &QLabel::linkActivated, this, [path] { Folder_Explore(path->text()); });
    };
    pathRow(0, QStringLiteral("Company Base Path"), "txtDocPathCompany", QStringLiteral("lblBrowseCoDocPath"),
            QStringLiteral("/srv/office/Clients/"), QStringLiteral("~/Clients/"));
    pathRow(1, QStringLiteral("Job Base Path"), "txtDocPathJob", QStringLiteral("lblBrowseJobDocPath"),
            QStringLiteral("/srv/office/Jobs/"), QStringLiteral("~/Jobs/"));
    // Done after both rows exist, because named finds a control only once edit has bound it.
    for (const char *name : {"txtDocPathCompany", "txtDocPathJob"})
        m_fields.setLimit(m_fields.named(QLatin1String(name)), zym::FieldLimit::Path);
    auto *pathBoxes = new QHBoxLayout;
    check({"chkUseDescriptorInFileNameYN", "Filename - use Descriptor",
           QStringLiteral("Email filename by default uses the subject within the saved filename, but you can require "
                          "that a more meaningful descriptor/topic is entered")},
          paths, pathBoxes);
    check({"chkActivateStaffGroupYN", "Activate Discipline sub-folders",
           QStringLiteral("An email must be assigned to both a Job Number and a Dsicpllpine (E.g. Ground Investigations). "
                          "The email is filed to the Discipline sub-folder under the Job folder")},
          paths, pathBoxes);
    pathGrid->addLayout(pathBoxes, 2, 0, 1, 3);
    // Left empty here: its text contains the company path, which is known only after the load, so
    // zSetLabels fills it in.
    auto *help = new QLabel(paths);
    help->setObjectName(QStringLiteral("lblHelp1"));
    help->setWordWrap(true);
    pathGrid->addWidget(help, 3, 0, 1, 3);
    layout->addWidget(paths);

    auto *middle = new QHBoxLayout;
    // Filing targets and grouping switches.
    auto *targets = new QGroupBox(this);
    auto *targetList = new QVBoxLayout(targets);
    // The order of this table is the order on screen. A new row is bound, loaded and saved without
    // further code; if it also excludes other boxes or regroups the tree, OptionsRules needs an
    // entry too.
    const Box targetBoxes[] = {
        {"chkFileToExploreYN", "File To Explore",
         QStringLiteral("The message file and its attachment files are filed to the Explore area, e.g. the job folder "
                        "/srv/office/Jobs/1234 - Harbour Wall/Mail/Inbox/")},
        {"chkFileToCRMYN", "File To CRM Database",
         QStringLiteral("File to the Velto CRM contact database. You will need Velto-Wend or full Velto-Zym to see this "
                        "data")},
        {"chkFileToOutlookYN", "File To Outlook ",
         QStringLiteral("Move Emails to Inbox-FILED and Sent Items FILED. When this is off, filing leaves the messages "
                        "where they are in the mailbox")},
        {"chkFileToOutlookPrivateFolderYN", "File To Outlook Sub-Folders",
         QStringLiteral("File to a sub-folder (E.g. Client) under Inbox FILED and Sent Items FILED")},
        {"chkFileToJobYN", "File To Job", kFileToJobTip},
        {"chkFileToClientJobYN", "File To Client/Job", kFileToJobTip},
        {"chkFileToJobStaffGroupYN", "File To Job/Discpline",
         QStringLiteral("Emails will be filed under a job number. You will need to select a job each time you file an "
                        "email. ")},
        {"chkFileToAllCo", "File To all Companies", kFileToJobTip},
        {"chkFileToSupplierYN", "File To Suppliers", kSupplierTip},
        {"chkFileToProspectYN", "File To Prospects", kSupplierTip},
        {"chkStandAloneYN", "Stand-alone Database", kSupplierTip},
        {"chkAutoJobNoYN", "Auto Job Numbers",
         QStringLiteral("New Job Numbers are automatically allocated. Requires numeric-only job number sequence")},
        {"chkAutoFileYN", "Auto File",
         QStringLiteral("Emails which do not need a Job No, and have been automatically assigned to a Contact record "
                        "based on a previous filing, are automatically filed. Warning. This will mean such emails may be "
                        "moved from teh Inbox to Outlook sub-folders before you see them if you have 'File Unread "
                        "Emails' turned off")},
        {"chkFileUnreadYN", "File Unread Emails", QStringLiteral("Unread Emails will not be filed until Read")},
    };
    for (const Box &b : targetBoxes)
        check(b, targets, targetList);
    middle->addWidget(targets);

    auto *right = new QVBoxLayout;
    // Mail-store kind and server name.
    auto *store = new QGroupBox(this);
    auto *storeList = new QVBoxLayout(store);
    auto *storeNote = new QLabel(QStringLiteral("You do not need to select any of the options below if you have just one "
                                                "Profile set up for Outlook (normally the case)"),
                                 store);
    storeNote->setWordWrap(true);
    storeList->addWidget(storeNote);
    for (const Box &b : {Box{"chkSingleOutlookProfile", "Single Outlook Profile", QString()},
                         Box{"chkOutlookPSTYN", "Outlook PST", QString()},
                         Box{"chkHostedExchangeYN", "Hosted Exchange 365", QString()},
                         Box{"chkExchangeServerYN", "Own Exchange Server", QString()}})
        check(b, store, storeList);
    storeList->addWidget(new QLabel(QStringLiteral("Exchange Server Name"), store));
    storeList->addWidget(edit("txtExchangeServerName", store));
    right->addWidget(store);

    // The timer.
    auto *timer = new QGroupBox(this);
    auto *timerGrid = new QGridLayout(timer);
    timerGrid->addWidget(new QLabel(QStringLiteral("TIMER - Sets default for a new Mailbox user"), timer), 0, 0, 1, 3);
    auto *timerRow = new QHBoxLayout;
    check({"chkZymTimerActivatedYN", "Use Zym Timer",
           QStringLiteral("Based on a scheduled interval, this will automatically import emails, and file all emails "
                          "which have a job or contact allocated")},
          timer, timerRow);
    timerGrid->addLayout(timerRow, 1, 0, 1, 3);
    timerGrid->addWidget(new QLabel(QStringLiteral("Zym Timer Interval"), timer), 2, 0);
    timerGrid->addWidget(edit("txtZymTimerIntervalMinutes", timer), 2, 1);
    timerGrid->addWidget(new QLabel(QStringLiteral("minutes"), timer), 2, 2);
    right->addWidget(timer);
    right->addStretch();
    middle->addLayout(right);
    layout->addLayout(middle);

    auto *buttons = new QHBoxLayout;
    // The buttons line up in the order of these calls; the stretch added before the last one
    // pushes "Close" to the right edge.
    const auto button = [this, buttons](const char *name, const QString &caption, auto action) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, action);
    };
    button("cmdOptionsOther", QStringLiteral("Other"), [this] { showOther(); });
    button("cmdParams", QStringLiteral("System Parameters"), [this] { showParams(); });
    button("cmdSystemSetUp", QStringLiteral("System Set-Up"), [] {
        if (ShowConfirm(QStringLiteral("Do Initial System Set-Up. This will create the Explore and Outlook folders if "
                                       "required")))
            zSetUpData();
    });
    button("cmdRefreshEmailFolderList", QStringLiteral("Refresh Favourite Folder List"),
           [] { emFolderList_Refresh(false, false); });
    buttons->addStretch();
    // accept ends in done, which SettingsDialog overrides to save first. The button therefore
    // leaves the window open when the changes could not be written and the user chooses to stay.
    button("cmdClose", QStringLiteral("&Close"), [this] { accept(); });
    layout->addLayout(buttons);

    // Labels and enabling both read the controls, so they follow the load: zSetLabels needs the
    // company path and SetFormRights the ticks.
    zLoad_Unbound_ALL();
    zSetLabels();
    SetFormRights();
    // The office's settings and upkeep, however the dialog was opened (the locked menu, the filing
    // screen, the start-up): read-only without the settings rights.
    QList<QWidget *> office{menus, findChild<QPushButton *>(QStringLiteral("cmdSystemSetUp"))};
    // Taking every bound control from m_fields means a field added above is covered without being
    // named here. The buttons "Other", "System Parameters", "Refresh Favourite Folder List" and
    // "Close" are not in the list.
    for (const zym::BoundControl &bound : m_fields.controls())
        office << bound.control;
    m_rights = new SettingsRightsBar(this, office);
    // The heading is the first item, index 0, so the bar goes in at 1, between the heading and the
    // paths.
    layout->insertWidget(layout->indexOf(heading) + 1, m_rights);
    // Set only once everything is loaded; until then saveSettings skips the write, so half-filled
    // controls can never replace stored values.
    m_loadedYN = true;
    scrollWithinScreen(this);
}

// Setting the ticks emits toggled just as a user's click does. The flag keeps checkChanged quiet
// meanwhile; without it, merely opening the window could untick excluded boxes, mark the tree for
// rebuilding and write the sub-folder setting.
void frmOptions::zLoad_Unbound_ALL()
{
    m_loadingYN = true;
    zym::frmStore_Load(m_fields, m_store);
    m_loadingYN = false;
}

// Writes the changed fields and, inside the same save, makes sure that newly ticked filing to
// disciplines has its sub-folders switched on. A locked window reports success without writing, so
// that it can still close.
bool frmOptions::zSave_Unbound_All()
{
    if (m_rights && m_rights->locked())
        return true;
    // These pointers are used without a check below: the constructor must have bound both boxes
    // under exactly these names.
    auto *disciplines = qobject_cast<QCheckBox *>(m_fields.named(QStringLiteral("chkFileToJobStaffGroupYN")));
    auto *subFolders = qobject_cast<QCheckBox *>(m_fields.named(QStringLiteral("chkActivateStaffGroupYN")));
    const zym::BoundControl *disciplinesBound = m_fields.find(disciplines);
    zym::BoundControl *subFoldersBound = m_fields.find(subFolders);
    // Filing to disciplines ticked here needs the sub-folders on in the file, as the window shows
    // them: judged under the save's lock, whatever another screen stored since the window opened.
    const bool needsSubFolders = disciplines->isChecked() && !disciplinesBound->loadedTicked && subFolders->isChecked();
    // Set inside the callback and read after the save, because only the callback knows whether it
    // had to write the setting itself.
    bool subFoldersWritten = false;
    const bool saved = zym::frmStore_Save(m_fields, m_store, [&]() -> zym::Status {
        // An empty Status means success, so the ordinary save goes on with nothing added.
        if (!needsSubFolders)
            return {};
        const std::optional<QVariant> stored = m_store.read(*subFoldersBound);
        // A failed read is not taken as "off": it is returned as an error, since the stored state
        // is unknown.
        if (!stored)
            return zym::makeError(QStringLiteral("The discipline sub-folders' setting could not be read."));
        // Already on in the store, perhaps from activateStaffGroups when the box was ticked, so a
        // second write is not needed.
        if (m_store.ticked(*subFoldersBound, *stored))
            return {};
        subFoldersWritten = true;
        return m_store.writeNow(QStringLiteral("ActivateStaffGroupYN"), -1);
    });
    // The loaded values are moved on only when the whole save succeeded. After a failure they stay
    // as they were, so the next close still sees the difference and tries again.
    if (saved && subFoldersWritten)
        subFoldersStored();
    return saved;
}

// Compares the same fields and store as the save. SettingsDialog logs the result when the filer is
// ended by the system and nobody can answer a question.
QStringList frmOptions::unsavedFields() const { return zym::frmStore_Unsaved(m_fields, m_store); }

// Works out all governed controls afresh from the current ticks, not just those touched by the
// last change, so it can be called at any time and in any order. It does nothing during the load,
// when only some of the boxes have their values; the constructor calls it once afterwards.
void frmOptions::SetFormRights()
{
    if (m_loadingYN)
        return;
    zym::TickedBoxes ticked;
    for (const zym::BoundControl &bound : m_fields.controls()) {
        if (auto *box = qobject_cast<const QCheckBox *>(bound.control))
            ticked.insert(box->objectName(), box->isChecked());
    }
    const QHash<QString, bool> enabled = zym::optionsEnabled(ticked);
    for (auto it = enabled.cbegin(); it != enabled.cend(); ++it) {
        // A rule whose control is not bound here is passed over. Disabling leaves the content
        // alone: with "File To Explore" unticked, the two base paths turn grey but keep their
        // text.
        if (QWidget *control = m_fields.named(it.key()))
            control->setEnabled(it.value());
    }
}

// Builds the help text around the loaded company path. The constructor calls it after the load;
// the path field has no change signal connected there, so typing a new path does not update the
// example.
void frmOptions::zSetLabels()
{
    QString path = qobject_cast<QLineEdit *>(m_fields.named(QStringLiteral("txtDocPathCompany")))->text();
    if (path.isEmpty())
        path = QStringLiteral("/");
    // Adds the separator only when it is missing: "/srv/office/Clients" becomes
    // "/srv/office/Clients/", while an empty path has already become "/" above and stays a single
    // slash.
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    const QString crlf = QStringLiteral("\r\n");
    findChild<QLabel *>(QStringLiteral("lblHelp1"))
        ->setText(QStringLiteral("Zym can copy email message files to Explore folders (E.g. ") + path +
                  QStringLiteral("mail/inbox/MyClientName/2024-03-10 MyClientName AB Site meeting.eml)") + crlf +
                  QStringLiteral("Zym can also create an email record in the CRM database for easy search and retrieval") +
                  crlf +
                  QStringLiteral("In Outlook, Zym will either move a message to 'Inbox FILED' (or 'Sent-Items FILED'), or "
                                 "if you wish move it to a sub-folder ") +
                  QStringLiteral(" (E.g. Inbox FILED\\MyClientName\\)"));
}

void frmOptions::checkChanged(QCheckBox *box)
{
    // The load shows what is stored; only the user's changes have consequences.
    if (m_loadingYN)
        return;
    const QString name = box->objectName();
    // The flag records that a switch was touched, not that its value differs: ticking a box and
    // unticking it again still leads to a rebuild at the close.
    if (zym::optionsIsGroupingSwitch(name))
        gfOptionsChangedYN = true;
    if (box->isChecked()) {
        // Unticking another box calls this method again for that box, but as it is then unticked,
        // the nested call skips this branch and the chain ends there. With Hosted Exchange on,
        // ticking Own Exchange Server unticks it through one nested call; Outlook PST, already
        // off, emits nothing.
        for (const QString &other : zym::optionsExcluded(name)) {
            if (auto *otherBox = qobject_cast<QCheckBox *>(m_fields.named(other)))
                otherBox->setChecked(false);
        }
        // Filing to disciplines needs their sub-folders at once, whatever the dialog saves later.
        if (name == QLatin1String("chkFileToJobStaffGroupYN"))
            activateStaffGroups();
    }
    // Runs after the exclusions and the sub-folder tick, so the enabling reflects the final state
    // of all boxes.
    SetFormRights();
}

// Stores the sub-folder setting straight away and ticks its box to match. Ticking it calls
// checkChanged, which finds no exclusion or regrouping for this box and only refreshes the
// enabling.
void frmOptions::activateStaffGroups()
{
    auto *box = qobject_cast<QCheckBox *>(m_fields.named(QStringLiteral("chkActivateStaffGroupYN")));
    const zym::Status stored = m_store.writeNow(QStringLiteral("ActivateStaffGroupYN"), -1);
    // The box shows it on. Stored, it counts as loaded so; otherwise the close stores it with the rest.
    box->setChecked(true);
    // On success the new value becomes the loaded one, so the close has nothing left to write for
    // this box. On failure the loaded value stays old, the ticked box counts as a change, and the
    // message tells the user when it will be stored.
    if (stored) {
        subFoldersStored();
        return;
    }
    ShowErr(QStringLiteral("The discipline sub-folders could not be switched on just now: ") + stored.errorText() +
            QStringLiteral("\nThey are switched on when this window closes and saves \"File To Job/Discpline\" ticked."));
}

// The three loaded fields describe one stored value and have to change together: -1 reads as
// ticked, has the text "-1" and is not null. Left at their old state, they would make the next
// save compare the box with the value from before the write.
void frmOptions::subFoldersStored()
{
    zym::BoundControl *bound = m_fields.find(m_fields.named(QStringLiteral("chkActivateStaffGroupYN")));
    bound->loadedTicked = true;
    bound->loadedText = QStringLiteral("-1");
    bound->loadedNull = false;
}

// Shown without waiting, so it lives on the heap and deletes itself when closed. Being a child of
// this window, it also goes when this window is destroyed.
void frmOptions::showOther()
{
    auto *other = new frmOptionsOther(this);
    other->setAttribute(Qt::WA_DeleteOnClose);
    other->show();
}

// exec waits until the parameters window is closed, so it can live on the stack and is gone when
// this returns.
void frmOptions::showParams()
{
    frmParams params(this);
    params.exec();
}

// The list type and sort field are passed through globals, which must both be set before
// zBuildTreeSOURCE, since that call takes no arguments.
void frmOptions::showList(const char *menuName)
{
    for (const zym::RecordListMenuEntry &entry : zym::kRecordListMenu) {
        if (qstrcmp(entry.name, menuName) != 0)
            continue;
        gnListMode = entry.listType;
        gsSortField = QString::fromLatin1(entry.sortField);
        zym::FilingScreenLink::current().zBuildTreeSOURCE();
    }
}

bool frmOptions::saveSettings()
{
    // Everything is saved before the dialog closes: a dialog that is deleted on closing may be gone
    // as soon as the status line lets waiting events run.
    ShowMessage(true, QStringLiteral("Unloading..."));
    // The guard clears the status line on every way out, including the early return after a failed
    // save.
    const auto hideStatus = qScopeGuard([] { ShowMessage(false); });
    if (m_loadedYN) {
        // Returning here keeps the window's values and skips the rebuild, so the tree is not
        // regrouped by settings that were not stored. SettingsDialog then asks whether to close
        // without saving.
        if (!zSave_Unbound_All())
            return false;
        // Read without adding a row, so closing writes nothing of its own.
        zym::BoundControl companyId;
        // Only the field name is filled in, with no control behind it, as this value is just read
        // and never shown here.
        companyId.field = QStringLiteral("CompanyID");
        const std::optional<QVariant> stored = m_store.read(companyId);
        // A missing row, an empty value or a text that is not a number gives 0; a stored "12"
        // gives 12.
        gnCompanyID = stored ? zym::valueText(*stored).toInt() : 0;
    }
    // Comes after the save, so the tree is rebuilt from the settings just written.
    if (gfOptionsChangedYN)
        zym::FilingScreenLink::current().rebuildDestinationTree();
    return true;
}
