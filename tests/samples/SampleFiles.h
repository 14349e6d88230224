// Builders of AIFF and WAVE file images for the sample library tests, and a
// temporary folder that deletes itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Integers in the chosen byte order, appended to a byte image.
struct ByteWriter {
    explicit ByteWriter(bool bigEndian) : bigEndian(bigEndian) {}
    ByteWriter& u16(uint32_t value);
    ByteWriter& u32(uint32_t value);
    ByteWriter& text(const char* characters); // no terminator
    ByteWriter& raw(const Bytes& more);
    Bytes bytes;
    bool bigEndian;
};

// A chunk: id, size, body and the pad byte after an odd size.
Bytes chunk(const char* id, const Bytes& body, bool bigEndian);
Bytes concat(std::initializer_list<Bytes> parts);

// Samples as integers of `bits` (16 or 24, or 8 and 32 for odd shapes).
Bytes pcm(const std::vector<int32_t>& values, int bits, bool bigEndian);

// RIFF WAVE
Bytes riffFile(const Bytes& chunks, const char* formType = "WAVE");
Bytes waveFormat(int tag, int channels, uint32_t rate, int blockAlign, int bits);
Bytes waveExtensibleFormat(int channels, uint32_t rate, int bits, bool pcmSubFormat);
Bytes waveFile(int channels, int bits, uint32_t rate, const std::vector<int32_t>& values);

// AIFF and AIFC
Bytes extended(double value);
Bytes formFile(const Bytes& chunks, const char* formType = "AIFF");
Bytes aiffCommon(int channels, uint32_t frames, int bits, double rate,
                 const char* compression = nullptr);
Bytes aiffSound(const Bytes& data, uint32_t offset = 0);
Bytes aiffFile(int channels, int bits, double rate, const std::vector<int32_t>& values);

class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return root; }
    // Writes `bytes` to the file `name` (relative, '/'-separated) in the folder.
    std::string write(const std::string& name, const Bytes& bytes) const;
    std::string write(const std::string& name, const std::string& text) const;
    // The folder in the module's backslash form.
    std::string modulePath() const;
    // The folder written as a map's absolute sample folder: a drive path as
    // it is, a POSIX path as a leading double backslash.
    std::string absoluteMapFolder() const;

  private:
    std::filesystem::path root;
};

// p in backslash form.
std::string backslashForm(const std::filesystem::path& p);
