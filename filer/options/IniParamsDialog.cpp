// IniParamsDialog: the INI binding, Save and Cancel, the data-path picker and the close of the system-parameter dialogs.
#include "filer/options/IniParamsDialog.h"

#include "filer/core/FilerStartUp.h"
#include "filer/records/FolderMethods.h"
#include "filer/records/RecordBinding.h"

#include "common/ZymAgentIni.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Ties the controls of a settings dialog to keys of one INI file and writes them back only after
// Save. A derived dialog first builds its rows, which register each control in m_fields with its
// section; zLoad can then fill those controls from m_store. The buttons write nothing themselves:
// they set m_saveYN and end the dialog, and saveSettings acts on that flag through zSave. A failed
// write clears the flag and returns false, while success, or Cancel, goes on to refresh the data
// globals.
IniParamsDialog::IniParamsDialog(const QString &iniPath, QWidget *parent) : SettingsDialog(parent), m_store(iniPath)
{
    setWindowTitle(QStringLiteral("System Paremeters"));
}

// The control's name does double duty: zym::boundField derives the INI key from it, and
// zSelectPath looks up the path box in m_fields by it. txtDataFilePath is bound to the key
// DataFilePath, so renaming a control also changes which key is read and written.
QLineEdit *IniParamsDialog::boundEdit(const QString &name, QLatin1String section)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setMinimumWidth(220);
    m_fields.bind(edit, zym::boundField(name)).section = section;
    return edit;
}

QCheckBox *IniParamsDialog::boundCheck(const QString &name, const QString &caption, QLatin1String section)
{
    auto *box = new QCheckBox(caption, this);
    box->setObjectName(name);
    m_fields.bind(box, zym::boundField(name)).section = section;
    return box;
}

QGridLayout *IniParamsDialog::addDataFileRows(const QString &heading, const QString &pathCaption,
                                              const QString &fileCaption)
{
    using namespace zym::ini;
    // Constructing the grid on this makes it the dialog's layout, so the method can be used once
    // per dialog. Column 0 holds the row captions, 1 the folder boxes, 2 the picker and 3 the file
    // names.
    auto *grid = new QGridLayout(this);
    auto *title = new QLabel(heading, this);
    title->setObjectName(QStringLiteral("lblHeading"));
    grid->addWidget(title, 0, 0, 1, 4);
    grid->addWidget(new QLabel(pathCaption, this), 1, 1);
    grid->addWidget(new QLabel(fileCaption, this), 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("CRM Data File"), this), 2, 0);
    grid->addWidget(boundEdit(QStringLiteral("txtDataFilePath"), kDataLink), 2, 1);
    auto *picker = new QLabel(QStringLiteral("<a href=\"select\">...</a>"), this);
    picker->setObjectName(QStringLiteral("lblSelectPath"));
    picker->setToolTip(QStringLiteral("Select Folder"));
    connect(picker, &QLabel::linkActivated, this, [this] { zSelectPath(); });
    grid->addWidget(picker, 2, 2);
    grid->addWidget(boundEdit(QStringLiteral("txtDataFileName"), kDataLink), 2, 3);
    grid->addWidget(new QLabel(QStringLiteral("Zym Data File"), this), 3, 0);
    grid->addWidget(boundEdit(QStringLiteral("txtZymDataPath"), kDataLink), 3, 1);
    grid->addWidget(boundEdit(QStringLiteral("txtZymDataFileName"), kDataLink), 3, 3);
    return grid;
}

void IniParamsDialog::addButtons(QGridLayout *grid, int row)
{
    auto *save = new QPushButton(QStringLiteral("&Save"), this);
    save->setObjectName(QStringLiteral("cmdSave"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    // The span is the column count at this moment, so the buttons belong after the other rows;
    // with just the data-file rows it is 4.
    grid->addLayout(buttons, row, 0, 1, grid->columnCount());
    connect(save, &QPushButton::clicked, this, [this] {
        m_saveYN = true;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_saveYN = false;
        reject();
    });
}

void IniParamsDialog::zLoad() { zym::frmStore_Load(m_fields, m_store); }

bool IniParamsDialog::zSave()
{
    // Having nothing to write counts as success: true lets a cancelled dialog close, whereas false
    // would be taken for a failed write.
    if (!m_saveYN)
        return true;
    return zym::frmStore_Save(m_fields, m_store);
}

void IniParamsDialog::zSelectPath()
{
    const QString folder = Folder_Select();
    // An empty folder leaves the old path in place. A chosen one goes into the text box only, and
    // reaches the INI file with the other fields on Save.
    if (folder.isEmpty())
        return;
    if (auto *path = qobject_cast<QLineEdit *>(m_fields.named(QStringLiteral("txtDataFilePath"))))
        path->setText(folder);
}

QStringList IniParamsDialog::unsavedFields() const { return zym::frmStore_Unsaved(m_fields, m_store); }

QString IniParamsDialog::shownName() const
{
    return QStringLiteral("%1 (%2)").arg(windowTitle(), QDir::toNativeSeparators(m_store.path()));
}

QString IniParamsDialog::quitAdvice() const
{
    return QStringLiteral("%1: Save again, or Cancel to close it without your changes.").arg(shownName());
}

bool IniParamsDialog::saveSettings()
{
    // The close box, Escape and the buttons all end here; the settings are written once, before the
    // dialog closes (deleted on closing, it may be gone as soon as waiting events run).
    if (!zSave()) {
        // Kept in the dialog: Save writes them again, the close box or Cancel leaves them.
        m_saveYN = false;
        return false;
    }
    // Follows zSave so that the globals are refreshed after the file has its new values. It also
    // runs when zSave had nothing to write.
    zSetGlobals_Data();
    return true;
}
