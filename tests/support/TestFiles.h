// Files that tests build on the fly: a scratch folder removed afterwards,
// sample maps, and WAVE files of known frames.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace testfiles {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes. Each object creates a folder no other
// object or process holds (path() is empty if none could be made).
class ScratchFolder {
  public:
    explicit ScratchFolder(const std::string& tag) {
        static int counter = 0;
        const auto base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 1000; ++attempt) {
            path_ = base / ("tamo-" + tag + "-" + std::to_string(uniqueNumber()) + "-" +
                            std::to_string(counter++));
            std::error_code error;
            if (std::filesystem::create_directories(path_, error))
                return;
        }
        path_.clear(); // never one of another's folders
    }
    ~ScratchFolder() {
        std::error_code error;
        if (!path_.empty())
            std::filesystem::remove_all(path_, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

    void write(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories((path_ / name).parent_path());
        std::ofstream out(path_ / name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // The path in the module's own form (backslashes), for the module-path hook.
    std::string moduleStylePath(const std::string& name) const {
        std::string text = file(name);
        for (char& c : text)
            if (c == '/')
                c = '\\';
        return text;
    }

  private:
    static unsigned long uniqueNumber() {
        static std::random_device device;
        return static_cast<unsigned long>(device());
    }
    std::filesystem::path path_;
};

inline void putLittle(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A 16-bit PCM WAVE file; `samples` holds channels x frames interleaved values.
inline std::string wave16(const std::vector<int16_t>& samples, int channels, uint32_t rate) {
    std::string out = "RIFF";
    const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
    putLittle(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    putLittle(out, 16, 4);
    putLittle(out, 1, 2);
    putLittle(out, static_cast<uint32_t>(channels), 2);
    putLittle(out, rate, 4);
    putLittle(out, rate * static_cast<uint32_t>(channels) * 2, 4);
    putLittle(out, static_cast<uint32_t>(channels) * 2, 2);
    putLittle(out, 16, 2);
    out += "data";
    putLittle(out, dataBytes, 4);
    for (int16_t value : samples)
        putLittle(out, static_cast<uint16_t>(value), 2);
    return out;
}

// One zone record of a sample map, every field followed by a comma.
struct ZoneLine {
    int pad = 1;
    int rootKey = 36;
    std::string name = "Kick";
    std::string file = "kick.wav";
    int velocityLow = 1, velocityHigh = 127;
    int keyLow = 36, keyHigh = 36;
    std::string gainLeft = "1.0", gainRight = "1.0";
    int group = 0, groupLimit = 0;
    int startFrame = 0;
};

inline std::string sampleMap(const std::string& folder, const std::vector<ZoneLine>& zones) {
    std::string text = "mox samples,\ntest map,\n" + folder + ",\nzones,\n";
    for (const ZoneLine& z : zones)
        text += std::to_string(z.pad) + "," + std::to_string(z.startFrame) + ",0," +
                std::to_string(z.rootKey) + "," + z.name + "," + z.file + "," +
                std::to_string(z.velocityLow) + "," + std::to_string(z.velocityHigh) + "," +
                std::to_string(z.keyLow) + "," + std::to_string(z.keyHigh) + "," + z.gainLeft +
                "," + z.gainRight + "," + std::to_string(z.group) + "," +
                std::to_string(z.groupLimit) + ",\n";
    return text;
}

} // namespace testfiles
