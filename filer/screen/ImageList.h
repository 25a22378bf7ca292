// ImageList: the filing screen's pictures by key, for its trees and lists.
#pragma once

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QString>

// Seven pictures under the keys "selimg", "MousePointer3", "MousePointer3OLD2", "MousePointer3OLD",
// "Folder", "Mail" and "defaultimg", drawn from the desktop style so that they match the
// user's theme. A key it does not hold gives a null icon.
class ImageList : public QObject {
    Q_OBJECT
public:
    explicit ImageList(QObject *parent = nullptr);

    QIcon image(const QString &key) const { return m_images.value(key); }
    QStringList keys() const { return m_images.keys(); }

private:
    QHash<QString, QIcon> m_images;
};
