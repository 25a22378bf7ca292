// frmEmail_Extra: the dialog that asks for the e-mail topic that goes into the filed document's name before e-mails are allocated.
#pragma once

#include "filer/records/ui/RecordForm.h"

// Edits no record: it shows gsEmailSubjectForFilename and, unless cancelled, stores the topic box's
// text back there (while topics are on, gfUseDescriptorInFileNameYN). Modal; the allocation stops
// when gfCancelledYN is set afterwards.
class frmEmail_Extra : public RecordForm {
    Q_OBJECT
public:
    explicit frmEmail_Extra(QWidget *parent = nullptr);

protected:
    void zLoad() override;
    void SetFormRights() override;
    bool zSave() override;
};
