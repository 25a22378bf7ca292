// The demo office's content: a small surveying practice, its clients, suppliers and a fortnight of mail.
#include "demo/DemoContent.h"

namespace zym::demo {

namespace {

// A minimal, valid one-page PDF, so an attachment opens in a viewer.
QByteArray tinyPdf(const QString &line)
{
    // Characters outside Latin-1 become question marks here. The text lands between the
    // parentheses of a PDF string, where parentheses and backslashes have a meaning of their own,
    // so pass a line without them.
    const QByteArray text = line.toLatin1();
    // Position 72 720 is in points from the bottom left corner. On the 612 by 792 page that puts
    // the line one inch from the left edge and one inch below the top.
    const QByteArray stream = "BT /F1 14 Tf 72 720 Td (" + text + ") Tj ET";
    // The order is fixed, because an object's number is its index plus one and the objects refer
    // to each other by number: catalog 1, page tree 2, page 3, content 4, font 5. Inserting one in
    // the middle means renumbering every "n 0 R" reference after it. The length counts the bytes
    // of the stream alone, without the line break before endstream.
    QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, so it points at the object's number.
        // The header line is 9 bytes long, which puts object 1 at offset 9.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // Taken before the table is written, since startxref has to give the byte position of the word
    // xref itself.
    const qsizetype xref = pdf.size();
    // The count is one more than the objects, 6 for these five, because the table begins with
    // entry 0, the head of the free list.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Readers find an entry by multiplication, so each must be exactly 20 bytes, including the
    // space before the line break. Offset 9 is written as 0000000009.
    for (qsizetype off : offsets)
        pdf += QByteArray::number(off).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace

// Builds a fresh value on each call and touches no disk. The parts refer to each other by text: a
// company names its group and a job names its company. buildDemoOffice turns those names into row
// ids, so a name has to be spelled the same in both places.
DemoContent demoContent()
{
    DemoContent c;
    c.firmName = QStringLiteral("Harbour & Vale Surveyors");
    c.firmDomain = QStringLiteral("harbourvale.example");
    c.ownerName = QStringLiteral("Alex Morgan");
    // The order matters: buildDemoOffice ranks the groups by position, so Client gets 1 and
    // Consultant 4.
    c.groups = {QStringLiteral("Client"), QStringLiteral("Prospect"), QStringLiteral("Supplier"), QStringLiteral("Consultant")};
    // buildDemoOffice takes the first three letters in capitals as the code, here SUR and ADM. Two
    // names that begin alike would get the same code.
    c.staffGroups = {QStringLiteral("Surveying"), QStringLiteral("Administration")};

    // The values follow the field order of DemoCompany: full name, folder name, group, email,
    // phone, contacts. Most are strings, so two swapped values would still compile. The folder
    // name becomes a directory under the documents folder, so it must not hold a slash.
    c.companies = {
        {QStringLiteral("Northgate Developments Ltd"), QStringLiteral("Northgate Developments"), QStringLiteral("Client"),
         QStringLiteral("info@northgate-dev.example"), QStringLiteral("0161 496 0321"),
         {{QStringLiteral("Sarah"), QStringLiteral("Okafor"), QStringLiteral("sarah.okafor@northgate-dev.example"), QStringLiteral("0161 496 0322")},
          {QStringLiteral("Tom"), QStringLiteral("Reilly"), QStringLiteral("tom.reilly@northgate-dev.example"), QStringLiteral("0161 496 0323")}}},
        {QStringLiteral("Brightwater Housing Association"), QStringLiteral("Brightwater Housing"), QStringLiteral("Client"),
         QStringLiteral("office@brightwater.example"), QStringLiteral("0113 496 0550"),
         {{QStringLiteral("Priya"), QStringLiteral("Nair"), QStringLiteral("priya.nair@brightwater.example"), QStringLiteral("0113 496 0551")}}},
        {QStringLiteral("Kestrel Structural Engineers"), QStringLiteral("Kestrel Structural"), QStringLiteral("Consultant"),
         QStringLiteral("mail@kestrel-eng.example"), QStringLiteral("0117 496 0780"),
         {{QStringLiteral("Jan"), QStringLiteral("Kowalski"), QStringLiteral("jan.kowalski@kestrel-eng.example"), QStringLiteral("0117 496 0781")}}},
        {QStringLiteral("Millbrook Timber Supplies"), QStringLiteral("Millbrook Timber"), QStringLiteral("Supplier"),
         QStringLiteral("sales@millbrook-timber.example"), QStringLiteral("01632 960 410"),
         {{QStringLiteral("Grace"), QStringLiteral("Hughes"), QStringLiteral("accounts@millbrook-timber.example"), QStringLiteral("01632 960 411")}}},
    };

    // The third value must equal a company's full name, not its folder name. A name that is not
    // found gives the job company id 0. The job number also serves as the name of the job's
    // document folder.
    c.jobs = {
        {QStringLiteral("J1001"), QStringLiteral("Northgate Phase 2 condition survey"), QStringLiteral("Northgate Developments Ltd")},
        {QStringLiteral("J1002"), QStringLiteral("Brightwater estate stock survey"), QStringLiteral("Brightwater Housing Association")},
        {QStringLiteral("J1003"), QStringLiteral("Northgate Mill Lane party wall"), QStringLiteral("Northgate Developments Ltd")},
    };

    // buildDemoOffice puts the mailbox address together separately, from "alex.morgan@" and
    // firmDomain. Change both together, or the mail will be addressed to someone other than the
    // mailbox owner.
    const QString owner = QStringLiteral("alex.morgan@harbourvale.example");
    const QString ownerName = c.ownerName;
    // Fills in what received messages share, with the owner as the single recipient. outbound
    // keeps its default of false, which sends the message to the Inbox. Copies, attachments and
    // the reply link stay empty, and the caller sets them before appending the message.
    auto inbound = [&](int daysAgo, const char *time, bool seen, const QString &fromName, const QString &from,
                       const QString &subject, const QString &id, const QString &body) {
        DemoMail m;
        m.daysAgo = daysAgo;
        // Keep the leading zero, as in 09:12, because buildDemoOffice parses this text with the
        // pattern hh:mm.
        m.time = QLatin1String(time);
        m.seen = seen;
        m.fromName = fromName;
        m.fromAddress = from;
        m.to = {{ownerName, owner}};
        m.subject = subject;
        m.messageId = id;
        m.body = body;
        return m;
    };

    // Held in a variable because the reply below needs its message id. Ids are written here
    // without angle brackets, which MailMessage::toBytes adds. They are fixed text, while the date
    // is worked out from daysAgo, so a later build has the same ids with new dates.
    DemoMail access = inbound(9, "09:12", true, QStringLiteral("Sarah Okafor"), QStringLiteral("sarah.okafor@northgate-dev.example"),
        QStringLiteral("Phase 2 survey - access arrangements"), QStringLiteral("20261205.0912.okafor@northgate-dev.example"),
        QStringLiteral("Hi Alex,\n\nThe site team can give you access to blocks C and D from Tuesday. "
                       "Please let me know who will attend so that I can arrange passes.\n\nKind regards,\nSarah Okafor\n"
                       "Development Manager, Northgate Developments Ltd\n"));
    c.mail << access;

    // Sent mail is filled in field by field, since inbound would make the owner the recipient. The
    // outbound flag is what puts it in Sent Items.
    DemoMail reply;
    reply.outbound = true;
    reply.seen = true;
    reply.daysAgo = 8;
    reply.time = QStringLiteral("14:40");
    reply.fromName = ownerName;
    reply.fromAddress = owner;
    reply.to = {{QStringLiteral("Sarah Okafor"), QStringLiteral("sarah.okafor@northgate-dev.example")}};
    reply.cc = {{QStringLiteral("Tom Reilly"), QStringLiteral("tom.reilly@northgate-dev.example")}};
    reply.subject = QStringLiteral("Re: Phase 2 survey - access arrangements");
    reply.messageId = QStringLiteral("20261206.1440.morgan@harbourvale.example");
    // Copying the id from the variable keeps the thread intact if the id of the first message
    // changes.
    reply.inReplyTo = access.messageId;
    reply.body = QStringLiteral("Sarah,\n\nThank you. Chris Hale and I will attend on Tuesday from 8:30.\n\nRegards,\nAlex\n\n"
                                "-----Original Message-----\nFrom: Sarah Okafor\nSent: 5 December\n"
                                "Subject: Phase 2 survey - access arrangements\n\nThe site team can give you access to blocks C and D from Tuesday.\n");
    c.mail << reply;

    DemoMail confirm = inbound(7, "08:05", false, QStringLiteral("Sarah Okafor"), QStringLiteral("sarah.okafor@northgate-dev.example"),
        QStringLiteral("Re: Phase 2 survey - access arrangements"), QStringLiteral("20261207.0805.okafor@northgate-dev.example"),
        QStringLiteral("Alex,\n\nPasses are ready at the gatehouse for you and Chris.\n\nSarah\n\n"
                       "-----Original Message-----\nFrom: Alex Morgan\nSubject: Re: Phase 2 survey - access arrangements\n\n"
                       "Chris Hale and I will attend on Tuesday from 8:30.\n"));
    // Answers the reply, not the first message, which makes a chain of three: access, reply,
    // confirm. This has to come before the append, because the list keeps its own copy of the
    // message.
    confirm.inReplyTo = reply.messageId;
    c.mail << confirm;

    // Starts a thread of its own, with no reply link. The sender is the second Northgate contact,
    // and the subject fits job J1003.
    c.mail << inbound(6, "11:30", true, QStringLiteral("Tom Reilly"), QStringLiteral("tom.reilly@northgate-dev.example"),
        QStringLiteral("Fee proposal for the Mill Lane party wall award"), QStringLiteral("20261208.1130.reilly@northgate-dev.example"),
        QStringLiteral("Alex,\n\nCould you let us have a fee proposal for acting on the Mill Lane party wall matter? "
                       "The adjoining owner has appointed their own surveyor.\n\nThanks,\nTom\n"));

    // Kept in a variable for two reasons: it gets a copy recipient and attachments below, and the
    // last message of the list replies to its id.
    DemoMail blocks = inbound(5, "10:02", false, QStringLiteral("Priya Nair"), QStringLiteral("priya.nair@brightwater.example"),
        QStringLiteral("Stock survey - block list and plans"), QStringLiteral("20261209.1002.nair@brightwater.example"),
        QStringLiteral("Dear Alex,\n\nAttached are the block list for the estate and the site plan. "
                       "Blocks 4 and 7 have restricted roof access.\n\nBest wishes,\nPriya Nair\nAsset Manager\n"));
    // This is the general address of the Brightwater company record, so the message carries two
    // addresses known from that company.
    blocks.cc = {{QStringLiteral("Brightwater office"), QStringLiteral("office@brightwater.example")}};
    // The contents are raw bytes. MailMessage sends attachments as base64, so the CRLF line ends
    // of the CSV and the byte offsets inside the PDF arrive unchanged.
    blocks.attachments = {
        {QStringLiteral("Block list.csv"), QStringLiteral("text/csv"),
         QByteArrayLiteral("Block,Address,Storeys,Units\r\n1,Harrow Court,4,16\r\n4,Linden House,6,30\r\n7,Oak View,5,24\r\n")},
        {QStringLiteral("Site plan.pdf"), QStringLiteral("application/pdf"), tinyPdf(QStringLiteral("Brightwater estate - site plan"))},
    };
    c.mail << blocks;

    // This message is from 16:45 and the invoice after it from 09:20 on the same day. The list
    // need not be in time order, because dates come from daysAgo and time, not from the position.
    c.mail << inbound(4, "16:45", true, QStringLiteral("Jan Kowalski"), QStringLiteral("jan.kowalski@kestrel-eng.example"),
        QStringLiteral("Crack monitoring results - Linden House"), QStringLiteral("20261210.1645.kowalski@kestrel-eng.example"),
        QStringLiteral("Alex,\n\nThe tell-tales at Linden House show no movement over the last eight weeks. "
                       "We can sign off the monitoring if you agree.\n\nJan Kowalski CEng\n"));

    // The display name differs from the contact, Grace Hughes, but the address is the one in her
    // contact record. Keep the two addresses equal if either changes.
    DemoMail invoice = inbound(4, "09:20", true, QStringLiteral("Millbrook Timber Accounts"), QStringLiteral("accounts@millbrook-timber.example"),
        QStringLiteral("Invoice INV-20931"), QStringLiteral("20261210.0920.inv20931@millbrook-timber.example"),
        QStringLiteral("Please find attached invoice INV-20931 for the sample boards delivered on 2 December.\n\n"
                       "Payment terms: 30 days.\n"));
    invoice.attachments = {{QStringLiteral("INV-20931.pdf"), QStringLiteral("application/pdf"), tinyPdf(QStringLiteral("Invoice INV-20931"))}};
    c.mail << invoice;

    // The sender is deliberately absent from the companies above: neither the address nor its
    // domain occurs there.
    c.mail << inbound(3, "13:15", false, QStringLiteral("David Fletcher"), QStringLiteral("d.fletcher@fletcherhome.example"),
        QStringLiteral("Enquiry: Level 3 survey before purchase"), QStringLiteral("20261211.1315.fletcher@fletcherhome.example"),
        QStringLiteral("Hello,\n\nWe are buying a Victorian terrace on Canal Street and would like a Level 3 survey. "
                       "Could you send a quotation?\n\nDavid Fletcher\n"));

    // Name, subject and body hold letters beyond ASCII, so this message takes the encoded-word
    // path in encodeHeaderText and the base64 path in textPart. The sender is not among the
    // contacts.
    c.mail << inbound(3, "15:50", false, QStringLiteral("Élodie Durand"), QStringLiteral("e.durand@atelier-durand.example"),
        QStringLiteral("Réunion de chantier – façade nord"), QStringLiteral("20261211.1550.durand@atelier-durand.example"),
        QStringLiteral("Bonjour Alex,\n\nLa réunion de chantier pour la façade nord est fixée à jeudi, 10 h.\n\n"
                       "Cordialement,\nÉlodie Durand\n"));

    c.mail << inbound(2, "07:30", false, QStringLiteral("CPD Events"), QStringLiteral("events@cpd-webinars.example"),
        QStringLiteral("Your December CPD webinar invitation"), QStringLiteral("20261212.0730.events@cpd-webinars.example"),
        QStringLiteral("Join our webinar on building safety updates. Register now to save your place.\n"));

    // Internal mail: the sender's address is at firmDomain, but he is neither a company contact
    // nor a user that buildDemoOffice adds.
    c.mail << inbound(1, "12:00", false, QStringLiteral("Chris Hale"), QStringLiteral("chris.hale@harbourvale.example"),
        QStringLiteral("Office closure over Christmas"), QStringLiteral("20261213.1200.hale@harbourvale.example"),
        QStringLiteral("All,\n\nThe office closes at noon on 24 December and reopens on 2 January.\n\nChris\n"));

    // The second sent message, from the evening before the office is built. It answers the block
    // list of four days earlier through blocks.messageId, so blocks must be filled in first.
    DemoMail programme;
    programme.outbound = true;
    programme.seen = true;
    programme.daysAgo = 1;
    programme.time = QStringLiteral("17:05");
    programme.fromName = ownerName;
    programme.fromAddress = owner;
    programme.to = {{QStringLiteral("Priya Nair"), QStringLiteral("priya.nair@brightwater.example")}};
    programme.subject = QStringLiteral("Re: Stock survey - block list and plans");
    programme.messageId = QStringLiteral("20261213.1705.morgan@harbourvale.example");
    programme.inReplyTo = blocks.messageId;
    programme.body = QStringLiteral("Priya,\n\nThanks for the block list. We will start with blocks 1 to 3 in the week of 4 January "
                                    "and will need roof access for blocks 4 and 7 later that month.\n\nRegards,\nAlex\n");
    c.mail << programme;

    return c;
}

} // namespace zym::demo
