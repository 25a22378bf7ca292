// frmHelpAbout: the about box's fixed texts and the two versions.
#include "filer/options/frmHelpAbout.h"

#include "filer/options/OneWindow.h"

#include "filer/core/FilerSettings.h"

#include "common/SystemHelpers.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The maker's details as the box shows them.
const QString kSoftwareName = QStringLiteral("Velto Zym Email Filer");
const QString kOwner = QStringLiteral("Velto");
const QString kContactEmail = QStringLiteral("support@velto.example");
const QString kContactTelephone = QStringLiteral("+44 20 7946 0000");

// A field shown for reading: plain text that can be selected and copied, never typed into.
QLabel *displayBox(QWidget *parent, const QString &name, const QString &text = QString())
{
    // The parent owns the label, so the constructor can drop the pointers of the boxes whose text
    // stays fixed.
    auto *box = new QLabel(parent);
    box->setObjectName(name);
    // Set before the text, so that a value containing something like "<b>" is shown as typed and
    // not taken for rich text.
    box->setTextFormat(Qt::PlainText);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setText(text);
    return box;
}

} // namespace

// Builds the fields first and fills the versions last, since zLoad writes through m_filerVersion
// and m_agentVersion. The other texts are constants, given to their boxes as they are made.
frmHelpAbout::frmHelpAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHelpAbout"));
    setWindowTitle(QStringLiteral("Help - About Zym"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout();
    m_filerVersion = displayBox(this, QStringLiteral("txtFilerVersion"));
    m_agentVersion = displayBox(this, QStringLiteral("txtAgentVersion"));
    form->addRow(QStringLiteral("Zym Filer 1 Version"), m_filerVersion);
    form->addRow(QStringLiteral("Zym Filer 2 Version"), m_agentVersion);
    form->addRow(QStringLiteral("Software Name"), displayBox(this, QStringLiteral("txtSoftwareName"), kSoftwareName));
    form->addRow(QStringLiteral("Contact Email"), displayBox(this, QStringLiteral("txtContactEmail"), kContactEmail));
    form->addRow(QStringLiteral("Contact Telephone"),
                 displayBox(this, QStringLiteral("txtContactTelephone"), kContactTelephone));
    layout->addLayout(form);
    layout->addWidget(displayBox(this, QStringLiteral("txtOwner"), kOwner));
    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    // Despite this object name, the button is connected to close alone and stores nothing.
    close->setObjectName(QStringLiteral("cmdSave"));
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    setMinimumWidth(420);
    zLoad();
}

// Sets just the two version fields, so calling it again refreshes them in place and adds no rows.
void frmHelpAbout::zLoad()
{
    m_filerVersion->setText(Get_AppVersion());
    // The agent's version is read from its program file, not from a running agent, so it tells
    // what is installed at that path.
    m_agentVersion->setText(Getf_FileVersionAPI(Getf_ZymAgentExeFileRef()));
}

frmHelpAbout *frmHelpAbout::showOne() { return showOneWindow<frmHelpAbout>(); }
