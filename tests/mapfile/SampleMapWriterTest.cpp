/*
 * Pins down, character by character, the map text that sampleMapText makes from a kit title, a
 * sample folder and a list of records. A shared builder fills the records, so a test states just
 * the values it is about, and the expected text is written out by hand after a common header. The
 * last test writes the same records twice, before and under a decimal-comma locale. It changes
 * process-wide locale state and puts it back before it checks anything.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>
#include <vector>

#include "SampleMapWriter.h"

using mapfile::AlternativeMode;
using mapfile::MapRecord;
using mapfile::sampleMapText;

namespace {

// Leaves set and mode at their defaults, so a map made of these records alone gets the classic
// form without alternatives.
MapRecord record(int pad, const char* name, double gainLeft, double gainRight) {
    MapRecord r;
    r.pad = pad;
    r.rootKey = 38;
    r.name = name;
    r.file = std::string(name) + ".wav";
    r.velocityLow = 1;
    r.velocityHigh = 64;
    r.keyLow = 37;
    r.keyHigh = 40;
    r.gainLeft = gainLeft;
    r.gainRight = gainRight;
    r.group = 3;
    r.groupLimit = 1;
    return r;
}

// Three of the four header fields; the fourth, the list of field names, depends on the records and
// is spelled out in the tests.
constexpr char kHeader[] = "mox samples,\r\nA kit,\r\nKits\\Rock,\r\n";

// A decimal comma for the C++ global locale; the C library's own locale
// can only take one of those the system has installed.
struct DecimalComma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

} // namespace

// Gains keep at most four decimals and at least one: 0.70710678 becomes 0.7071, 2.00004 becomes
// 2.0, and 0.0001 survives as the smallest step.
TEST(SampleMapWriterTest, ClassicMapHasFourteenFieldsAndTrimmedGains) {
    const std::string text =
        sampleMapText("A kit", "Kits\\Rock",
                      {record(2, "Snare", 1.0, 0.70710678), record(18, "Clap", 0.5, 7.999),
                       record(3, "Rim", 0.0001, 2.00004)});
    EXPECT_EQ(text, std::string(kHeader) +
                        "pad start length root name file velocities keys gains group limit,\r\n"
                        "2,0,0,38,Snare,Snare.wav,1,64,37,40,1.0,0.7071,3,1,\r\n"
                        "18,0,0,38,Clap,Clap.wav,1,64,37,40,0.5,7.999,3,1,\r\n"
                        "3,0,0,38,Rim,Rim.wav,1,64,37,40,0.0001,2.0,3,1,\r\n");
}

// One record with a set is enough to widen the whole map: Hat, which has none, still ends in 0,1.
TEST(SampleMapWriterTest, AnySetDeclaresAlternativesAndEveryRecordCarriesSetAndMode) {
    MapRecord first = record(2, "Snare", 1.0, 1.0);
    first.set = 1;
    MapRecord second = first;
    second.file = "Snare2.wav";
    MapRecord alone = record(5, "Hat", 1.0, 1.0);
    MapRecord random = record(6, "Ride", 1.0, 1.0);
    random.set = 2;
    random.mode = AlternativeMode::Random;
    EXPECT_EQ(sampleMapText("A kit", "Kits\\Rock", {first, second, alone, random}),
              std::string(kHeader) +
                  "pad start length root name file velocities keys gains group limit "
                  "alternatives set mode,\r\n"
                  "2,0,0,38,Snare,Snare.wav,1,64,37,40,1.0,1.0,3,1,1,1,\r\n"
                  "2,0,0,38,Snare,Snare2.wav,1,64,37,40,1.0,1.0,3,1,1,1,\r\n"
                  "5,0,0,38,Hat,Hat.wav,1,64,37,40,1.0,1.0,3,1,0,1,\r\n"
                  "6,0,0,38,Ride,Ride.wav,1,64,37,40,1.0,1.0,3,1,2,2,\r\n");
}

TEST(SampleMapWriterTest, NumbersIgnoreADecimalCommaLocale) {
    const std::vector<MapRecord> records = {record(1, "Kick", 0.25, 1.5),
                                            record(12, "Tom", 1234.5678, 0.0625)};
    const std::string plain = sampleMapText("A kit", "Kits\\Rock", records);

    // The locale object owns the new facet and deletes it. A locale combined this way has no name,
    // so making it global leaves the C library's locale alone; that one is switched separately
    // below.
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new DecimalComma));
    std::string commaC; // the first comma locale the C library knows, if any
    for (const char* name :
         {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "German_Germany.1252", "German"}) {
        if (std::setlocale(LC_ALL, name) != nullptr && *std::localeconv()->decimal_point == ',') {
            commaC = name;
            break;
        }
    }
    // Both locales are restored right after this call, ahead of the checks, so a failing check
    // cannot leave a decimal comma behind for later tests.
    const std::string underComma = sampleMapText("A kit", "Kits\\Rock", records);
    std::setlocale(LC_ALL, "C");
    std::locale::global(previous);

    EXPECT_EQ(underComma, plain) << "C locale: " << (commaC.empty() ? "none found" : commaC);
    // Equality alone would also hold if both texts were wrong in the same way, so the plain one is
    // checked for its points.
    EXPECT_NE(plain.find(",0.25,1.5,"), std::string::npos);
    EXPECT_NE(plain.find(",1234.5678,0.0625,"), std::string::npos);
}
