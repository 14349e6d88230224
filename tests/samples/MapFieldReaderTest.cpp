/*
 * Runs short inputs through a MapFieldReader on an in-memory stream and checks the value, how the
 * field ended, where it started and what the following field reads. That last check shows how much
 * input the first field consumed. Each table case gets a fresh stream and reader, so no position
 * carries over, while the long-text test keeps one reader going through thousands of fields.
 */
#include <gtest/gtest.h>

#include <string>

#include "Common/FileStream.h"
#include "samples/MapFieldReader.h"

namespace {

enum class Kind { Text, Integer, Real };

struct FieldCase {
    const char* input;
    Kind kind;
    size_t limit; // text fields
    bool ok;      // text fields
    // The expected buffer content even when the read fails: "abc" without a comma is stored, yet
    // reported as false.
    const char* text;
    double number;    // integer and real fields
    const char* next; // what a following text field then reads ("" when it fails)
    MapFieldEnd ending;
    int64_t start; // the field's first byte that is not a blank or line break
};

// Text keeps trailing blanks but drops leading ones, and loses slashes, hyphens, underscores and
// control characters. Numbers skip foreign characters, so "x7y" is 7, but a hyphen ends the field
// at once: "-5" gives -1 and leaves "5" for the next read. Ten characters fit a number and the
// eleventh ends it as too long, so "123456789012" leaves "2". Too large a value is held at
// 2147483647, and a second decimal point ends the value, so "1.2.3" is 1.2. A number without its
// comma gives -1.
const FieldCase kCases[] = {
    {"Kick,x,", Kind::Text, 30, true, "Kick", 0, "x", MapFieldEnd::Comma, 0},
    {"  Kick Drum  ,x,", Kind::Text, 30, true, "Kick Drum  ", 0, "x", MapFieldEnd::Comma, 2},
    {"C:\\My-Kits\\Rock,", Kind::Text, 256, true, "C:\\MyKits\\Rock", 0, "", MapFieldEnd::Comma, 0},
    {"Samples/Rock,", Kind::Text, 256, true, "SamplesRock", 0, "", MapFieldEnd::Comma, 0},
    {"a_b\tc\r\nd\xe9:.,", Kind::Text, 256, true, "abcd:.", 0, "", MapFieldEnd::Comma, 0},
    {",x,", Kind::Text, 30, false, "", 0, "x", MapFieldEnd::Comma, 0},
    {"  \r\n,x,", Kind::Text, 30, false, "", 0, "x", MapFieldEnd::Comma, 4},
    {"abc", Kind::Text, 30, false, "abc", 0, "", MapFieldEnd::EndOfText, 0},
    {"abcdef,", Kind::Text, 3, true, "abc", 0, "def", MapFieldEnd::Limit, 0},
    // The comma right after a full field still ends that field.
    {"abc,next,", Kind::Text, 3, true, "abc", 0, "next", MapFieldEnd::Comma, 0},
    {"abc-,next,", Kind::Text, 3, true, "abc", 0, "", MapFieldEnd::Limit, 0},
    {"42,x,", Kind::Integer, 0, false, "", 42, "x", MapFieldEnd::Comma, 0},
    {" 4\r\n2 ,x,", Kind::Integer, 0, false, "", 42, "x", MapFieldEnd::Comma, 1},
    {"x7y,", Kind::Integer, 0, false, "", 7, "", MapFieldEnd::Comma, 0},
    {",x,", Kind::Integer, 0, false, "", -1, "x", MapFieldEnd::Comma, 0},
    {"-5,x,", Kind::Integer, 0, false, "", -1, "5", MapFieldEnd::Hyphen, 0},
    {"0000000042,", Kind::Integer, 0, false, "", 42, "", MapFieldEnd::Comma, 0},
    {"2147483647,", Kind::Integer, 0, false, "", 2147483647, "", MapFieldEnd::Comma, 0},
    {"9999999999,", Kind::Integer, 0, false, "", 2147483647, "", MapFieldEnd::Comma, 0},
    {"123456789012,x,", Kind::Integer, 0, false, "", -1, "2", MapFieldEnd::TooLong, 0},
    {"12", Kind::Integer, 0, false, "", -1, "", MapFieldEnd::EndOfText, 0},
    {"", Kind::Integer, 0, false, "", -1, "", MapFieldEnd::EndOfText, 0},
    {"1.5,", Kind::Real, 0, false, "", 1.5, "", MapFieldEnd::Comma, 0},
    {".5,", Kind::Real, 0, false, "", 0.5, "", MapFieldEnd::Comma, 0},
    {"5.,", Kind::Real, 0, false, "", 5.0, "", MapFieldEnd::Comma, 0},
    {"0.0,", Kind::Real, 0, false, "", 0.0, "", MapFieldEnd::Comma, 0},
    {"7.99,", Kind::Real, 0, false, "", static_cast<double>(7.99f), "", MapFieldEnd::Comma, 0},
    {"1.2.3,", Kind::Real, 0, false, "", static_cast<double>(1.2f), "", MapFieldEnd::Comma, 0},
    {".,", Kind::Real, 0, false, "", -1.0, "", MapFieldEnd::Comma, 0},
    {"-2,1.0,", Kind::Real, 0, false, "", -1.0, "2", MapFieldEnd::Hyphen, 0},
    {"1234567890,", Kind::Real, 0, false, "", static_cast<double>(1234567890.0f), "",
     MapFieldEnd::Comma, 0},
    {"12345.678901,", Kind::Real, 0, false, "", -1.0, "1", MapFieldEnd::TooLong, 0},
    {"3.0", Kind::Real, 0, false, "", -1.0, "", MapFieldEnd::EndOfText, 0},
};

TEST(MapFieldReaderTest, FieldRules) {
    for (const FieldCase& c : kCases) {
        SCOPED_TRACE(c.input);
        const std::string input = c.input;
        FileStream stream(input.data(), input.size());
        ASSERT_TRUE(stream.open(FileStream::kModeRead));
        MapFieldReader reader(stream);
        if (c.kind == Kind::Text) {
            // The largest limit in the table is 256 characters, plus the terminator.
            char out[257];
            EXPECT_EQ(reader.readText(out, c.limit), c.ok);
            EXPECT_STREQ(out, c.text);
        } else if (c.kind == Kind::Integer) {
            EXPECT_EQ(reader.readInteger(), static_cast<int32_t>(c.number));
        } else {
            // Compared as floats. Expected values such as 7.99f were widened to double in the
            // table, and narrowing them gives back the same float.
            EXPECT_EQ(reader.readReal(), static_cast<float>(c.number));
        }
        // The end and start belong to the field just read, so they are checked before the next
        // read replaces them.
        EXPECT_EQ(reader.lastEnd(), c.ending);
        EXPECT_EQ(reader.fieldStart(), c.start);
        char next[257];
        // The result is ignored because this field often has no comma of its own, as with the "5"
        // left over from other cases; only the stored text counts.
        reader.readText(next, 256);
        EXPECT_STREQ(next, c.next);
    }
}

// Fields cross the reader's buffer boundary unharmed.
TEST(MapFieldReaderTest, LongTextAcrossBufferRefills) {
    // 6000 bytes of three-byte fields come before the text field, so a byte lost or repeated at a
    // refill would spoil a number or the final word.
    std::string input;
    for (int i = 0; i < 2000; ++i)
        input += "12,";
    input += "Last,";
    FileStream stream(input.data(), input.size());
    ASSERT_TRUE(stream.open(FileStream::kModeRead));
    MapFieldReader reader(stream);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(reader.readInteger(), 12) << i;
    char out[31];
    EXPECT_TRUE(reader.readText(out, 30));
    EXPECT_STREQ(out, "Last");
    // With the input used up, an integer read gives -1, as it does for an empty text.
    EXPECT_EQ(reader.readInteger(), -1);
}

} // namespace
