/*
 * Checks the FTP listing parsers. parseListLine reads Unix and DOS style LIST lines against a
 * fixed now, parseMlsdLine reads MLSD fact lines, and parseListing reads a whole LIST reply in the
 * code page. Each ListLine case gives a line and the entry it must yield, or a null name when it
 * must yield none.
 */
#include "inet/FtpListing.h"

#include <gtest/gtest.h>

using namespace inet;

namespace {

struct LineCase
{
    const char* line;
    const char* name; // nullptr: no entry
    quint32 attributes;
    quint64 size;
    const char* when; // "yyyy-MM-dd HH:mm"
};

// A fixed now makes the year of a Unix line that shows a time of day come out the same on every
// run.
const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0));

class ListLine : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(ListLine, Parses)
{
    const LineCase& c = GetParam();
    const auto entry = parseListLine(QString::fromUtf8(c.line), kNow);
    if (!c.name) {
        EXPECT_FALSE(entry.has_value());
        return;
    }
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->fileName, QString::fromUtf8(c.name));
    EXPECT_EQ(entry->attributes, c.attributes);
    EXPECT_EQ(entry->size, c.size);
    EXPECT_EQ(entry->lastWriteTime.toString("yyyy-MM-dd HH:mm"), QString::fromLatin1(c.when));
}

// gtest prints a failing case by its line alone.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.line;
}

// The cases show the rules: a Unix line shows a time or a year; a Unix name keeps every space
// after the single separator; a link keeps the part before " -> "; a DOS <DIR> gives size 0; AM
// and PM become 24-hour time; two-digit DOS years read as 20yy; and "total", empty and
// unknown-month lines give no entry.
INSTANTIATE_TEST_SUITE_P(
    UnixAndDos, ListLine,
    ::testing::Values(
        LineCase{"drwxr-xr-x   2 owner group     4096 Mar  9 10:59 Reports", "Reports", FILE_ATTRIBUTE_DIRECTORY, 4096,
                 "2026-03-09 10:59"},
        // A time of day later than now belongs to the year before.
        LineCase{"-rw-r--r--   1 owner group    12345 Dec 15 08:05 Budget 2009.xls", "Budget 2009.xls",
                 FILE_ATTRIBUTE_NORMAL, 12345, "2025-12-15 08:05"},
        LineCase{"-r--r--r--   1 1000  1000         7 Jan  1  2024 locked.doc", "locked.doc", FILE_ATTRIBUTE_READONLY,
                 7, "2024-01-01 00:00"},
        LineCase{"-rw-r--r-- 1 owner 99 Feb 28 2023  two  spaces", " two  spaces", FILE_ATTRIBUTE_NORMAL, 99,
                 "2023-02-28 00:00"},
        LineCase{"lrwxrwxrwx 1 o g 9 Mar 01 10:00 current -> Reports", "current", FILE_ATTRIBUTE_NORMAL, 9,
                 "2026-03-01 10:00"},
        LineCase{"drwxr-xr-x 2 o g 0 Mar 01 10:00 .", ".", FILE_ATTRIBUTE_DIRECTORY, 0, "2026-03-01 10:00"},
        LineCase{"12-15-09  10:59AM       <DIR>          Old Reports", "Old Reports", FILE_ATTRIBUTE_DIRECTORY, 0,
                 "2009-12-15 10:59"},
        LineCase{"03-01-26  12:30PM               2048 plan.ppt", "plan.ppt", FILE_ATTRIBUTE_NORMAL, 2048,
                 "2026-03-01 12:30"},
        LineCase{"03-01-2026  00:15               1 a.xls", "a.xls", FILE_ATTRIBUTE_NORMAL, 1, "2026-03-01 00:15"},
        LineCase{"total 16", nullptr, 0, 0, ""}, LineCase{"", nullptr, 0, 0, ""},
        LineCase{"-rw-r--r-- 1 o g 10 Foo 12 10:00 bad-month", nullptr, 0, 0, ""}));

TEST(MlsdLine, FactsAndSpecialEntries)
{
    // Only the single space after the facts is dropped, so the semicolon and space inside the name
    // stay. perm without w means read-only, and modify is read as UTC.
    const auto file = parseMlsdLine("type=file;size=250;modify=20260310114500;perm=r; Report ;1.xls");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->fileName, "Report ;1.xls");
    EXPECT_EQ(file->size, 250u);
    EXPECT_EQ(file->attributes, FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(file->lastWriteTime.toUTC(), QDateTime(QDate(2026, 3, 10), QTime(11, 45), Qt::UTC));

    // Fact names match whatever their case.
    const auto dir = parseMlsdLine("Type=dir;Modify=20260310114500; Reports");
    ASSERT_TRUE(dir.has_value());
    EXPECT_EQ(dir->attributes, FILE_ATTRIBUTE_DIRECTORY);

    // The entries for the folder itself (cdir) and its parent (pdir) give no entry.
    EXPECT_FALSE(parseMlsdLine("type=cdir;modify=20260310114500; /lib").has_value());
    EXPECT_FALSE(parseMlsdLine("type=pdir;modify=20260310114500; ..").has_value());
    EXPECT_FALSE(parseMlsdLine("no facts here").has_value());
}

TEST(Listing, SplitsLinesInTheCodePage)
{
    // The false flag reads the bytes in the code page; the total line and the empty line after the
    // entry are dropped, leaving one entry.
    const QList<FindData> entries =
        parseListing("total 2\r\n-rw-r--r-- 1 o g 5 Mar 01 10:00 caf\xe9.doc\r\n\r\n", false, kNow);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].fileName, QString::fromUtf8("café.doc"));
}

} // namespace
