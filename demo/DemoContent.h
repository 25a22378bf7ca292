// The people, companies, jobs and mail of the demo office, as plain data.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace zym::demo {

struct DemoContact {
    QString firstName;
    QString lastName;
    QString email;
    QString phone;
};

struct DemoCompany {
    QString name;
    QString folderName;
    QString group;
    QString email;
    QString phone;
    QList<DemoContact> contacts;
};

struct DemoJob {
    QString jobNo;
    QString name;
    QString company;
};

struct DemoAttachment {
    QString fileName;
    QString contentType;
    QByteArray content;
};

struct DemoMail {
    bool outbound = false;   // in Sent Items, sent from the mailbox
    bool seen = false;
    int daysAgo = 0;         // received or sent this many days before the office was made
    QString time;            // "hh:mm"
    QString fromName;
    QString fromAddress;
    QList<QPair<QString, QString>> to;
    QList<QPair<QString, QString>> cc;
    QString subject;
    QString messageId;
    QString inReplyTo;
    QString body;
    QList<DemoAttachment> attachments;
};

struct DemoContent {
    QString firmName;
    QString firmDomain;
    QString ownerName;
    QList<QString> groups;
    QList<QString> staffGroups;
    QList<DemoCompany> companies;
    QList<DemoJob> jobs;
    QList<DemoMail> mail;
};

// The demo office's content; the mailbox owner's address is at firmDomain.
DemoContent demoContent();

} // namespace zym::demo
