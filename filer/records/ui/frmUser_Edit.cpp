// frmUser_Edit: the frame of the record dialog for a user's zmtUser row (gnEditUserIDNo).
#include "filer/records/ui/frmUser_Edit.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmUser_Edit::frmUser_Edit(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUser_Edit"));
    setWindowTitle(QStringLiteral("User Record"));
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("User Record"), this);
    heading->setObjectName(QStringLiteral("lblHeading"));
    layout->addWidget(heading);
    auto *cancel = new QPushButton(QStringLiteral("Cance&l"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    layout->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}
