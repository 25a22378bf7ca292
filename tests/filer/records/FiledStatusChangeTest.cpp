// Tests of what an e-mail's record may change by itself: its filed status, and the fields its filing went by while it is filed.
#include "filer/records/FiledStatusChange.h"

#include <gtest/gtest.h>

namespace zym::test {
namespace {

constexpr qint32 kReady = 1;
constexpr qint32 kFiled = 2;
constexpr qint32 kNotAllocated = 3;

TEST(FiledStatusChange, OnlyTheFilingStepsTakeTheStatusToOrFromFiled)
{
    const struct {
        qint32 loaded;
        qint32 chosen;
        bool refused;
    } cases[] = {
        {kReady, kReady, false},        {kReady, kNotAllocated, false}, {kNotAllocated, kReady, false},
        {kReady, kFiled, true},         {kNotAllocated, kFiled, true},  {0, kFiled, true},
        {kFiled, kReady, true},         {kFiled, kNotAllocated, true},  {kFiled, kFiled, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.loaded << " -> " << c.chosen);
        EXPECT_EQ(!filedStatusChangeRefusal(c.loaded, c.chosen).isEmpty(), c.refused);
    }
}

// While the e-mail is filed, every field its filing went by is refused, however its name is
// spelt; its other fields, and every field of an e-mail that is not filed, are not.
TEST(FiledStatusChange, AFiledEmailKeepsWhatItWasFiledBy)
{
    const struct {
        const char *field;
        bool filing;
    } fields[] = {
        {"CompanyID_TEMP", true},   {"CompanyContactID", true}, {"JobID", true},
        {"StaffGroupID", true},     {"EmailSubjectForFilename", true}, {"PersonalYN", true},
        {"DiscardYN", true},        {"FileToJobYN", true},      {"ReadyToFileYN", true},
        {"companyid_temp", true},   {"JOBID", true},
        {"EmailSubject", false},    {"BodyText", false},        {"EmailSentDateTime", false},
        {"ContactEmailAddress", false}, {"CreatedTS", false},   {"OutlookMsgUniqueID", false},
        {"CompanyID", false},       {"Job", false},
    };
    for (const qint32 status : {kFiled, kReady, kNotAllocated, 0}) {
        for (const auto &f : fields) {
            SCOPED_TRACE(testing::Message() << "status " << status << ", " << f.field);
            const QString refusal = filingFieldChangeRefusal(status, QString::fromLatin1(f.field));
            EXPECT_EQ(!refusal.isEmpty(), status == kFiled && f.filing) << refusal.toStdString();
            if (!refusal.isEmpty()) {
                EXPECT_TRUE(refusal.contains(QStringLiteral("Unfile"))) << refusal.toStdString();
            }
        }
    }
}

} // namespace
} // namespace zym::test
