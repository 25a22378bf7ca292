// ImageList: the screen's pictures, taken from the application style.
#include "filer/screen/ImageList.h"

#include <QApplication>
#include <QStyle>

// Fills the key-to-picture table once, from the style in force at construction; a later style
// change does not refill it. The three "MousePointer3" keys share one arrow icon, and "Mail" and
// "defaultimg" both take the style's file icon.
ImageList::ImageList(QObject *parent) : QObject(parent)
{
    QStyle *style = QApplication::style();
    const QIcon pointer = style->standardIcon(QStyle::SP_ArrowRight);
    m_images.insert(QStringLiteral("selimg"), style->standardIcon(QStyle::SP_DialogApplyButton));
    m_images.insert(QStringLiteral("MousePointer3"), pointer);
    m_images.insert(QStringLiteral("MousePointer3OLD2"), pointer);
    m_images.insert(QStringLiteral("MousePointer3OLD"), pointer);
    m_images.insert(QStringLiteral("Folder"), style->standardIcon(QStyle::SP_DirIcon));
    m_images.insert(QStringLiteral("Mail"), style->standardIcon(QStyle::SP_FileIcon));
    m_images.insert(QStringLiteral("defaultimg"), style->standardIcon(QStyle::SP_FileIcon));
}
