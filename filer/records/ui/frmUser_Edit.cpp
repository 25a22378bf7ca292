// frmUser_Edit: the user dialog's controls, its level list, the password saved as its hash, and the delete.
#include "filer/records/ui/frmUser_Edit.h"

#include "filer/records/RecordDeletes.h"
#include "filer/records/UserRecordRights.h"
#include "filer/records/ui/FormBinding.h"

#include "filer/core/Globals.h"
#include "filer/core/SettingsLock.h"

#include "common/Messages.h"
#include "common/SystemHelpers.h"

#include "platform/secrets/PasswordHash.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Edits a zmtUser row under rules that differ from field to field. mayChange is the one test for
// them: SetFormRights uses it to enable the controls, and zSave uses it again to keep forbidden
// fields out of the write. Loading, the write itself and closing are RecordForm's work. An id of 0
// loads and saves no row, and deleting goes through User_Delete after a question.
const RecordForm::Definition kUser{.formName = QStringLiteral("frmUser_Edit"),
                                   .caption = QStringLiteral("User Record"),
                                   .table = QStringLiteral("zmtUser"),
                                   .keyField = QStringLiteral("UserIDNo"),
                                   .listType = 9};

} // namespace

frmUser_Edit::frmUser_Edit(QWidget *parent) : RecordForm(kUser, gnEditUserIDNo, parent)
{
    addHeading(QStringLiteral("lblHeading"), QStringLiteral("User Record"));
    addLineEdit(QStringLiteral("txtUserID"), QStringLiteral("User ID"));
    addLineEdit(QStringLiteral("txtFirstName"), QStringLiteral("First Name"));
    addLineEdit(QStringLiteral("txtLastName"), QStringLiteral("Last Name"));
    m_level = addComboBox(QStringLiteral("cboUserLevelID"), QStringLiteral("User Level No"));
    QLineEdit *login = addLineEdit(QStringLiteral("txtWindowsUserID"), QStringLiteral("Windows User ID"));
    m_loggedOn = new QLabel(QStringLiteral("<LoggedOnUser>"), this);
    m_loggedOn->setObjectName(QStringLiteral("lblUserIDLoggedOn"));
    // Plain text makes angle brackets, such as those of the placeholder, appear as characters
    // instead of being read as markup.
    m_loggedOn->setTextFormat(Qt::PlainText);
    putBeside(login, m_loggedOn);
    // The typed password is hashed before it is stored. A hash cannot be turned back into the
    // password, so there is nothing readable to show in the box.
    addPasswordEdit(QStringLiteral("txtUserPassword"), QStringLiteral("User Password"),
                    [](const QString &typed) { return zym::PasswordHash::hashPassword(typed); });
    addCheckBox(QStringLiteral("chkDeactivatedYN"), QStringLiteral("Deactivated"));

    auto *save = addButton(QStringLiteral("cmdSave"), QStringLiteral("&Save"));
    auto *cancel = addButton(QStringLiteral("cmdCancel"), QStringLiteral("Cance&l"));
    auto *remove = addButton(QStringLiteral("cmdDelete"), QStringLiteral("De&lete"));
    connect(save, &QPushButton::clicked, this, &RecordForm::cmdSave_Click);
    connect(cancel, &QPushButton::clicked, this, &RecordForm::cmdCancel_Click);
    connect(remove, &QPushButton::clicked, this, &frmUser_Edit::cmdDelete_Click);
    resize(480, sizeHint().height());

    zFormLoad();
}

void frmUser_Edit::zLoad()
{
    if (editedId() != 0)
        RecordForm::zLoad();
    // Set even when no row is loaded. It names the Windows user of the running session, not the
    // user being edited, and sits beside the box for the Windows id.
    m_loggedOn->setText(Get_WindowsUserName());
}

void frmUser_Edit::zCBO_Load()
{
    // A whole SELECT stands where other calls pass a table name, which fixes the order by level.
    // The same column serves as key and as text, so the list shows level numbers.
    frmCBO_Load(boundFields().loadedText(m_level).toInt(), m_level, QStringLiteral("SELECT * FROM zmtUserLevel ORDER BY UserLevelID"),
                QStringLiteral("UserLevelID"), QStringLiteral("UserLevelID"), false);
}

bool frmUser_Edit::mayChange(const QString &field) const
{
    // The last argument tells the rule whether users are looking at their own record, so the
    // answer can differ between one's own row and someone else's.
    return zym::userFieldChangeable(field, userRights(), editedId() == gnUserIDNo);
}

bool frmUser_Edit::userRights() { return Getf_SettingsRightsYN(); }

void frmUser_Edit::SetFormRights()
{
    findChild<QPushButton *>(QStringLiteral("cmdDelete"))->setEnabled(gnUserLevelID == 1);
    // This loop reaches bound controls alone, which is why the Delete button is set separately
    // above, by user level.
    for (const zym::BoundControl &bound : boundFields().controls())
        bound.control->setEnabled(mayChange(bound.field));
}

bool frmUser_Edit::zSave()
{
    if (editedId() == 0)
        return true;
    // The same rule as the controls' states, whatever state a control is in by now: a field the
    // user may not change is never written, and a change to it is named.
    QStringList refused;
    // Holds the fields switched off by this call and no others. Fields that were already unsaved
    // are skipped in the loop, so the restore below cannot turn them on by mistake.
    QList<zym::BoundControl *> heldBack;
    for (zym::BoundControl &bound : boundFields().controls()) {
        if (!bound.saved || mayChange(bound.field))
            continue;
        if (frmCtl_IsChanged(bound))
            refused << (bound.label.isEmpty() ? bound.field : bound.label) + QStringLiteral(": ") + zym::userFieldRefusal();
        // Takes the field out of the base save. The list keeps pointers to the bound controls, so
        // controls must not be added or removed until they have been restored.
        bound.saved = false;
        heldBack << &bound;
    }
    // Permitted fields are written even if others were refused. If the first name may be changed
    // but the level may not, and both were edited, the name goes to the base save and the level
    // ends up in the message.
    const bool saved = RecordForm::zSave();
    // Restored whether or not the save succeeded, so that a second attempt starts from the same
    // set of fields.
    for (zym::BoundControl *bound : std::as_const(heldBack))
        bound->saved = true;
    if (refused.isEmpty())
        return saved;
    ShowErr(QStringLiteral("Not saved:\n") + refused.join(QLatin1Char('\n')));
    // False even when the base save succeeded, so a refused change is not reported to the caller
    // as a complete save.
    return false;
}

void frmUser_Edit::cmdDelete_Click()
{
    // Nothing is deleted without a yes, and the dialog closes as deleted only if zDelete returns
    // true; otherwise it stays open.
    if (ShowConfirm(QStringLiteral("Delete user")) && zDelete())
        closeDeleted();
}

bool frmUser_Edit::zDelete() { return User_Delete(editedId()); }

// Puts the shared mode back to 2, as the two mailbox dialogs do when they unload.
void frmUser_Edit::zUnload() { gnEditMode = 2; }
