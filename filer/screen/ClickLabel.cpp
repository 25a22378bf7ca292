// ClickLabel: the flat, clickable caption.
#include "filer/screen/ClickLabel.h"

ClickLabel::ClickLabel(const QString &caption, QWidget *parent) : QPushButton(caption, parent)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
}
