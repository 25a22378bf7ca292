// frmParams: the parameter dialog's controls, bound by name to the agent's "ZymAgent.Ini".
#include "agent/dialogs/frmParams.h"

#include "agent/dialogs/frmOptions.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zym::agent {

namespace {

// Builds the parameter dialog and carries values between its widgets and m_form, which reads and
// writes the settings file. The constructor makes the widgets and zLoad fills them. Closing in
// whatever way leads to done, which runs zSave once, and the file is written only if the Save
// button set the flag beforehand. This count of living dialogs lets frmOptions learn through
// isOpen whether a parameter dialog exists already.
int g_openDialogs = 0;

const char *const kTag = "Tag";

} // namespace

frmParams::frmParams(QWidget *parent) : QDialog(parent)
{
    // Counts from construction to destruction, not by visibility, so each increment here is
    // matched by the one in the destructor.
    ++g_openDialogs;
    setObjectName(QStringLiteral("frmParams"));
    setWindowTitle(QStringLiteral("System Paremeters"));

    const auto lineEdit = [this](const QString &name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setMinimumWidth(260);
        return edit;
    };
    const auto checkBox = [this](const QString &name, const QString &caption) {
        auto *box = new QCheckBox(caption, this);
        box->setObjectName(name);
        return box;
    };

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Path"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Filename"), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("CRM Data File"), this), 1, 0);
    grid->addWidget(lineEdit(QStringLiteral("txtDataFilePath")), 1, 1);
    grid->addWidget(lineEdit(QStringLiteral("txtDataFileName")), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Zym Data File"), this), 2, 0);
    grid->addWidget(lineEdit(QStringLiteral("txtZymDataPath")), 2, 1);
    grid->addWidget(lineEdit(QStringLiteral("txtZymDataFileName")), 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("Server System Path"), this), 3, 0);
    grid->addWidget(lineEdit(QStringLiteral("txtServerSystemPath")), 3, 1, 1, 2);

    auto *switches = new QHBoxLayout;
    switches->addWidget(checkBox(QStringLiteral("chkDebugModeYN"), QStringLiteral("Debug Mode")));
    switches->addWidget(checkBox(QStringLiteral("chkprmGetf_ActivateLoggingYN"), QStringLiteral("Activate Logging")));
    switches->addWidget(checkBox(QStringLiteral("chkArchiveYN"), QStringLiteral("Archive")));
    switches->addStretch();

    auto *save = new QPushButton(QStringLiteral("&Save"), this);
    save->setObjectName(QStringLiteral("cmdSave"));
    auto *cancel = new QPushButton(QStringLiteral("Cance&l"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    auto *options = new QPushButton(QStringLiteral("Options"), this);
    options->setObjectName(QStringLiteral("cmdOptions"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(options);
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(switches);
    layout->addLayout(buttons);

    // Must follow the creation of the widgets, since findChild can only find children that exist
    // and have their object names.
    for (const ParamsForm::Control &control : ParamsForm::controls()) {
        if (QWidget *widget = findChild<QWidget *>(control.name))
            widget->setProperty(kTag, control.tag);
    }

    connect(save, &QPushButton::clicked, this, [this] {
        // The flag has to be set before close(), which runs done and zSave before it returns.
        // Cancel closes the same way with the flag unset.
        m_form.setSaveFlag();
        close();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    connect(options, &QPushButton::clicked, this, [this] {
        // This dialog stays open beneath the options, so isOpen() is true there and their "System
        // Parameters" button opens no second one.
        frmOptions dialog(this);
        dialog.exec();
    });

    zLoad();
}

frmParams::~frmParams() { --g_openDialogs; }

bool frmParams::isOpen() { return g_openDialogs > 0; }

// Reads the file into m_form first, then copies to the widgets. A widget is matched by class as
// well as name, and a control without a match is skipped.
void frmParams::zLoad()
{
    m_form.zLoad();
    for (const ParamsForm::Control &control : ParamsForm::controls()) {
        if (control.kind == ParamsForm::Kind::Text) {
            if (auto *edit = findChild<QLineEdit *>(control.name))
                edit->setText(m_form.text(control.name));
        } else if (auto *box = findChild<QCheckBox *>(control.name)) {
            box->setChecked(m_form.isChecked(control.name));
        }
    }
}

// Edits are not tracked as they are made, so the widgets are read here in one go. This happens
// after Cancel too, where m_form.zSave() then writes nothing.
void frmParams::zSave()
{
    for (const ParamsForm::Control &control : ParamsForm::controls()) {
        if (control.kind == ParamsForm::Kind::Text) {
            if (auto *edit = findChild<QLineEdit *>(control.name))
                m_form.setText(control.name, edit->text());
        } else if (auto *box = findChild<QCheckBox *>(control.name)) {
            m_form.setChecked(control.name, box->isChecked());
        }
    }
    m_form.zSave();
}

void frmParams::done(int result)
{
    if (!m_unloaded) {
        // Marked before saving, so that a repeated call of done cannot write the file twice.
        m_unloaded = true;
        zSave();
    }
    QDialog::done(result);
}

} // namespace zym::agent
