// frmMailbox_Edit: the mailbox dialog's controls, the owner under the settings lock, the profile buttons and the sealed password.
#include "filer/records/ui/frmMailbox_Edit.h"

#include "filer/records/ui/FormBinding.h"

#include "filer/mailstore/MailStoreSettings.h"

#include "filer/lists/RecordDialogs.h"

#include "filer/core/Globals.h"

#include "common/Messages.h"

#include "platform/secrets/SecretStore.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Edits a zmtMailbox row in the e-mail data, with its owner, store and password. Loading and
// saving go through RecordForm, but both are skipped while gnMailboxID is 0. Auto-Set copies
// values from the Outlook profile into the boxes, where they wait for Save, and Edit opens the
// chosen owner in a dialog of its own. SetFormRights locks the bound fields and those two buttons
// for users without the settings rights.
const RecordForm::Definition kMailbox{.formName = QStringLiteral("frmMailbox_Edit"),
                                      .caption = QStringLiteral("Mailbox Record"),
                                      .table = QStringLiteral("zmtMailbox"),
                                      .keyField = QStringLiteral("MailboxID"),
                                      .emailData = true,
                                      .listType = 6};

} // namespace

frmMailbox_Edit::frmMailbox_Edit(QWidget *parent) : RecordForm(kMailbox, gnEditMailboxID, parent)
{
    addHeading(QStringLiteral("lblHeading"), QStringLiteral("Mailbox Record"));
    // Shown for reference: the key is disabled for everyone, whatever rights they have.
    addLineEdit(QStringLiteral("txtMailboxID"), QStringLiteral("Mailbox ID"))->setEnabled(false);
    addLineEdit(QStringLiteral("txtMailboxName"), QStringLiteral("Mailbox Name"));
    addLineEdit(QStringLiteral("txtMailboxNo"), QStringLiteral("Mailbox No"));
    addLineEdit(QStringLiteral("txtEmailStore"), QStringLiteral("Email Store"));
    addLineEdit(QStringLiteral("txtOutlookPSTFile"), QStringLiteral("DataFile"));
    addLineEdit(QStringLiteral("txtMailboxEmail"), QStringLiteral("Mailbox Email"))
        ->setToolTip(QStringLiteral("Used to determine if an Internal Email"));
    // The function given here turns the typed text into its encrypted form before it is stored.
    // frmUser_Edit passes a hash at the same place, which cannot be turned back; do not swap the
    // two.
    addPasswordEdit(QStringLiteral("txtMailboxPassword"), QStringLiteral("Mailbox Password"),
                    [](const QString &typed) { return zym::SecretStore().encrypt(typed); });
    addCheckBox(QStringLiteral("chkSynchActiveYN"), QStringLiteral("Active"));
    m_owner = addComboBox(QStringLiteral("cboUserIDNo"), QStringLiteral("User ID"));
    auto *editOwner = new QPushButton(QStringLiteral("Edit"), this);
    editOwner->setObjectName(QStringLiteral("cmdEdit_Co"));
    // Without this, Enter could press Edit and open the owner's record instead of pressing the
    // dialog's default button.
    editOwner->setAutoDefault(false);
    putBeside(m_owner, editOwner);

    auto *autoSet = addButton(QStringLiteral("cmdAutoSet"), QStringLiteral("Auto-Set"));
    auto *showSettings = addButton(QStringLiteral("cmdShowSettings"), QStringLiteral("Show My Outlook Settings"));
    auto *save = addButton(QStringLiteral("cmdSave"), QStringLiteral("&Save"));
    auto *cancel = addButton(QStringLiteral("cmdCancel"), QStringLiteral("Cance&l"));
    auto *remove = addButton(QStringLiteral("cmdDelete"), QStringLiteral("De&lete"));
    connect(save, &QPushButton::clicked, this, &RecordForm::cmdSave_Click);
    connect(cancel, &QPushButton::clicked, this, &RecordForm::cmdCancel_Click);
    connect(remove, &QPushButton::clicked, this, &frmMailbox_Edit::cmdDelete_Click);
    connect(autoSet, &QPushButton::clicked, this, &frmMailbox_Edit::cmdAutoSet_Click);
    connect(showSettings, &QPushButton::clicked, this, &frmMailbox_Edit::cmdShowSettings_Click);
    connect(editOwner, &QPushButton::clicked, this, &frmMailbox_Edit::zEdit_Co);
    resize(560, sizeHint().height());

    // Comes after the owner combo and the named buttons are made, because zCBO_Load and
    // SetFormRights use them without a null test.
    zFormLoad();
}

void frmMailbox_Edit::zLoad()
{
    // The test is on the mailbox logged on, not on the one being edited: with gnMailboxID at 0 the
    // boxes stay empty even if gnEditMailboxID names a row.
    if (gnMailboxID != 0)
        RecordForm::zLoad();
}

// The owner's id is handed over with the request for the list; an empty or non-numeric value
// converts to 0.
void frmMailbox_Edit::zCBO_Load() { frmCBO_Load_Users(m_owner, boundFields().loadedText(m_owner).toInt()); }

void frmMailbox_Edit::SetFormRights()
{
    // Delete follows the user level and not the settings rights, so the settings password alone
    // does not enable it. It is also left out of the list of extra buttons given to the lock
    // below.
    findChild<QPushButton *>(QStringLiteral("cmdDelete"))->setEnabled(gnUserLevelID == 1);
    // The mailbox's store, log-on, owner and the rest are the office's to set; Auto-Set fills
    // some of them, and Edit opens the owner's record.
    lockWithoutSettingsRights({findChild<QPushButton *>(QStringLiteral("cmdEdit_Co")),
                               findChild<QPushButton *>(QStringLiteral("cmdAutoSet"))});
}

void frmMailbox_Edit::cmdAutoSet_Click()
{
    zym::OutlookSettings profile;
    // The profile is filled through the reference. When the call returns false, the boxes keep
    // what they had.
    if (!emMailbox_SetFromOutlook(profile))
        return;
    // Overwrites what is in the three boxes, typed text included. Nothing is stored yet, so Cancel
    // still drops the values; the mailbox number, address and password are not filled from the
    // profile.
    findChild<QLineEdit *>(QStringLiteral("txtMailboxName"))->setText(profile.mailboxName);
    findChild<QLineEdit *>(QStringLiteral("txtEmailStore"))->setText(profile.storeName);
    findChild<QLineEdit *>(QStringLiteral("txtOutlookPSTFile"))->setText(profile.pstFile);
}

void frmMailbox_Edit::cmdShowSettings_Click() { emOutlookSettings_Show(); }

void frmMailbox_Edit::zEdit_Co()
{
    // Modal over this dialog: this one may itself be modal (at start-up), and a dialog that does
    // not wait could not be used then.
    openChosen(m_owner, QStringLiteral("No User selected!"), gnEditUserIDNo, zym::RecordDialog::User, true);
}

// Deletes nothing: even a user for whom the button is enabled gets no further than
// zOptionNotAvailable.
void frmMailbox_Edit::cmdDelete_Click() { zOptionNotAvailable(); }

bool frmMailbox_Edit::zSave()
{
    // Mirrors the test in zLoad. If the row was never loaded, the boxes do not hold its values,
    // and saving them could overwrite good data with blanks. Returning true lets the caller treat
    // the save as done.
    if (gnMailboxID == 0)
        return true;
    return RecordForm::zSave();
}

// Resets the global mode, which would otherwise still hold this dialog's value after it has gone.
void frmMailbox_Edit::zUnload() { gnEditMode = 2; }
