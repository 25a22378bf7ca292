// MailMessage: builds RFC 5322 messages (plain or with attachments) for demo offices and test fixtures.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace zym::demo {

struct MailAddress {
    QString name;
    QString address;
};

struct MailAttachment {
    QString fileName;
    QString contentType;
    QByteArray content;
};

class MailMessage {
public:
    MailMessage &from(const QString &name, const QString &address);
    MailMessage &to(const QString &name, const QString &address);
    MailMessage &cc(const QString &name, const QString &address);
    MailMessage &subject(const QString &text);
    MailMessage &date(const QDateTime &when);
    MailMessage &messageId(const QString &id);
    MailMessage &inReplyTo(const QString &id);
    MailMessage &body(const QString &text);
    MailMessage &attach(const QString &fileName, const QString &contentType, const QByteArray &content);
    // An extra header, such as a user property ("X-VeltoGUID").
    MailMessage &header(const QString &name, const QString &value);

    const QDateTime &dateValue() const { return m_date; }
    QByteArray toBytes() const;

private:
    MailAddress m_from;
    QList<MailAddress> m_to;
    QList<MailAddress> m_cc;
    QString m_subject;
    QDateTime m_date;
    QString m_messageId;
    QString m_inReplyTo;
    QString m_body;
    QList<MailAttachment> m_attachments;
    QList<QPair<QString, QString>> m_headers;
};

// A header text as RFC 2047 encoded words when it holds anything beyond printable ASCII.
QByteArray encodeHeaderText(const QString &text);

} // namespace zym::demo
