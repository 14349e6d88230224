/*
 * Turns a refusal reason into a fixed message by indexing a constant table with the enumeration
 * value; the pointers handed out are to string literals, so they stay valid and need no freeing.
 */
#include "Common/AudioFileFailure.h"

#include <cstddef>

namespace {

struct FailureText {
    AudioFileFailure failure;
    const char* text;
};

// Every reason once, in the enumeration's order.
constexpr FailureText kTexts[] = {
    {AudioFileFailure::None, "no failure"},
    {AudioFileFailure::PathTooLong, "the path is too long"},
    {AudioFileFailure::CannotOpen, "the file is missing or cannot be read"},
    {AudioFileFailure::EmptyFile, "the file is empty"},
    {AudioFileFailure::OutOfMemory, "out of memory"},
    {AudioFileFailure::NotAiffOrWave, "not an AIFF or WAVE file"},
    {AudioFileFailure::UnknownFormType, "an AIFF or RIFF container of another type"},
    {AudioFileFailure::HeaderCutShort,
     "the file ends before its format and data chunks (truncated, or a chunk is missing)"},
    {AudioFileFailure::RepeatedChunk, "a container, format or sound chunk occurs twice"},
    {AudioFileFailure::ShortChunk, "a format or sound chunk is too short"},
    {AudioFileFailure::DataBeforeFormat, "the data chunk comes before the format chunk"},
    {AudioFileFailure::InvalidFormat, "the format gives no channels, no bits or no block size"},
    {AudioFileFailure::Compressed, "compressed sample data"},
    {AudioFileFailure::FloatingPoint, "floating-point samples"},
    {AudioFileFailure::EightBit, "8-bit samples"},
    {AudioFileFailure::UnsupportedBits, "a sample width other than 16 or 24 bits"},
    {AudioFileFailure::TooManyChannels, "more than two channels"},
    {AudioFileFailure::NotOpen, "the file is not open"},
    {AudioFileFailure::NoData, "no sample data could be read"},
};

// Relies on NoData being the last enumerator: its value 18 plus one must equal the 19 rows. A
// reason added after it has to take its place here. The count alone does not notice swapped rows.
static_assert(sizeof kTexts / sizeof kTexts[0] == static_cast<size_t>(AudioFileFailure::NoData) + 1,
              "one text per reason");

} // namespace

const char* audioFileFailureText(AudioFileFailure failure) {
    const auto index = static_cast<size_t>(failure);
    // The bounds test comes first, so a value cast from outside the range never reads past the
    // table; the second test rejects a row that is out of order. EightBit, value 14, picks row 14.
    if (index >= sizeof kTexts / sizeof kTexts[0] || kTexts[index].failure != failure)
        return "unknown reason";
    return kTexts[index].text;
}
