/*
 * Pins down the text helpers: ReadTag and MakeTag for the simple tag format, RandomLetters,
 * TodayText, and CStringBuilder's growth, bounds and search. The ReadTag cases run as a
 * parameterized suite over ReadTagCase values, with each string converted from UTF-8. The cases
 * show that ReadTag takes the first opening text, reads up to the first matching closing text
 * after it, and escapes nothing.
 */
#include "CStringBuilder.h"
#include "modString.h"
#include "win/Error.h"

#include <QDate>
#include <QRegularExpression>
#include <gtest/gtest.h>

using modString::MakeTag;
using modString::ReadTag;

// One ReadTag case: the input text, the tag name without brackets, and the expected value (empty
// when nothing is read).
struct ReadTagCase
{
    const char* text;
    const char* tag;
    const char* expected;
};

class ReadTagTest : public ::testing::TestWithParam<ReadTagCase>
{
};

TEST_P(ReadTagTest, ReadsFirstElementUpToNextClosingText)
{
    const auto& c = GetParam();
    EXPECT_EQ(ReadTag(QString::fromUtf8(c.text), QString::fromUtf8(c.tag)), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTagTest,
    ::testing::Values(ReadTagCase{"<name>abc</name>", "name", "abc"}, ReadTagCase{"<name></name>", "name", ""},
                      ReadTagCase{"<name>abc", "name", ""}, ReadTagCase{"", "name", ""},
                      ReadTagCase{"<a>1</a><a>2</a>", "a", "1"},
                      ReadTagCase{"<lib10>x</lib10>", "lib1", ""},
                      ReadTagCase{"<Name>x</Name>", "name", ""},
                      // Values are not escaped: a value holding another tag's opening text shifts that read.
                      ReadTagCase{"<p>a<d>b</p><d>real</d>", "d", "b</p><d>real"},
                      ReadTagCase{"<p>a</p>b</p>", "p", "a"},
                      ReadTagCase{"<v>x < y & z > w</v>", "v", "x < y & z > w"},
                      ReadTagCase{"<lib1><name>L</name><d>0</d></lib1>", "lib1", "<name>L</name><d>0</d>"}));

TEST(TagText, MakeTagKeepsValueUnchangedAndNestedTextReadsBack)
{
    // MakeTag escapes nothing, which is why the value's own "<&>" appears as is.
    EXPECT_EQ(MakeTag("a", "<&>"), QString("<a><&></a>"));
    const QString lib = MakeTag("name", "Lib") + MakeTag("isFtp", "true");
    const QString outer = MakeTag("lib1", lib);
    // Reading the outer element and then reading its value again reaches the nested field.
    EXPECT_EQ(ReadTag(ReadTag(outer, "lib1"), "isFtp"), QString("true"));
}

TEST(RandomLetters, CountsAndAlphabet)
{
    EXPECT_EQ(modString::RandomLetters(0), QString());
    // A count of zero or below gives the empty string.
    EXPECT_EQ(modString::RandomLetters(-5), QString());
    const QString a = modString::RandomLetters(12);
    // Exactly 12 capital letters A to Z, nothing else.
    EXPECT_TRUE(QRegularExpression("^[A-Z]{12}$").match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, modString::RandomLetters(12)); // successive calls differ (26^12 to one against a clash)
}

TEST(TodayText, FormatsLocalDate)
{
    // TodayText is the local date in yyyy-MM-dd form.
    EXPECT_EQ(modString::TodayText(), QDate::currentDate().toString("yyyy-MM-dd"));
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d{2}-\\d{2}$").match(modString::TodayText()).hasMatch());
}

TEST(StringBuilder, GrowsInWholeChunks)
{
    CStringBuilder sb;
    // A new builder has no capacity and converts to an empty string.
    EXPECT_EQ(sb.Capacity(), 0);
    EXPECT_EQ(sb.ToString(), QString());
    sb.Append("abc");
    // The first append reserves one whole 8192-character chunk, even for 3 characters.
    EXPECT_EQ(sb.Capacity(), 8192);
    EXPECT_EQ(sb.Length(), 3);

    CStringBuilder big;
    const QString text(20000, QChar('x'));
    big.Append(text);
    // 20000 characters round up to three chunks: 3 × 8192 = 24576.
    EXPECT_EQ(big.Capacity(), 24576);
    EXPECT_EQ(big.ToString(), text);
    EXPECT_EQ(big.ChunkSize(), 8192);
}

TEST(StringBuilder, InsertAndRemoveBounds)
{
    CStringBuilder sb;
    sb.Append("hello");
    sb.Insert(5, "!"); // at Length: appends
    EXPECT_EQ(sb.ToString(), QString("hello!"));
    sb.Insert(0, ">");
    EXPECT_EQ(sb.ToString(), QString(">hello!"));
    // Insert positions above Length or below zero throw and leave the text as it was.
    EXPECT_THROW(sb.Insert(sb.Length() + 1, "x"), win::Error);
    EXPECT_THROW(sb.Insert(-1, "x"), win::Error);
    EXPECT_EQ(sb.ToString(), QString(">hello!"));

    // Remove(start, count) uses 0-based positions: removing 5 from position 1 of ">hello!" leaves
    // ">!".
    sb.Remove(1, 5);
    EXPECT_EQ(sb.ToString(), QString(">!"));
    // A range past the end throws: 1 + 2 exceeds the length of 2. A negative start or count also
    // throws.
    EXPECT_THROW(sb.Remove(1, 2), win::Error);
    EXPECT_THROW(sb.Remove(-1, 1), win::Error);
    EXPECT_THROW(sb.Remove(0, -1), win::Error);
    // A zero count at position Length is allowed and removes nothing.
    sb.Remove(2, 0);
    EXPECT_EQ(sb.ToString(), QString(">!"));
}

TEST(StringBuilder, TheStringFindAndHeapMinimize)
{
    CStringBuilder sb;
    sb.setTheString("abcABC");
    EXPECT_EQ(sb.Length(), 6);
    // Find(text, start, mode) returns a 1-based position, or 0 when absent. Mode 0 matches letter
    // case, so "ABC" from 1 is found at 4. Mode 1 ignores it, so "abc" from 2 is found at 4. A
    // start below 1 searches from the beginning.
    EXPECT_EQ(sb.Find("ABC", 1, 0), 4);
    EXPECT_EQ(sb.Find("abc", 2, 1), 4);
    EXPECT_EQ(sb.Find("abc", -3, 0), 1);
    EXPECT_EQ(sb.Find("zzz", 1, 0), 0);
    sb.setTheString("x"); // capacity stays; filler past the used length is ignored
    EXPECT_EQ(sb.ToString(), QString("x"));
    // Only the used part is searched, so the old "abc" still in the buffer is not found.
    EXPECT_EQ(sb.Find("abc", 1, 0), 0);
    sb.setTheString("");
    // Setting the empty string releases the capacity entirely.
    EXPECT_EQ(sb.Capacity(), 0);

    CStringBuilder m;
    m.Append(QString(24577, QChar('y'))); // capacity 32768 characters
    m.Remove(0, 24527);                   // 50 characters (100 bytes) used
    // HeapMinimize shrinks capacity to the whole chunks needed for the used length: 50 characters
    // fit in one 8192-character chunk.
    m.HeapMinimize();
    EXPECT_EQ(m.Capacity(), 8192);
    EXPECT_EQ(m.ToString(), QString(50, QChar('y')));
}
