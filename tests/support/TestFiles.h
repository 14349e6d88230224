// Files that tests make on the fly: a scratch folder of their own, removed
// afterwards, and reading a file back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testfiles {

using Bytes = std::vector<uint8_t>;

// The floats of `buffer` from the first one that starts a cache line (64
// bytes) on, as the module's buses often do; the buffer needs 15 floats to
// spare for it.
inline float* fromCacheLine(std::vector<float>& buffer) {
    const auto address = reinterpret_cast<uintptr_t>(buffer.data());
    return buffer.data() + (64 - address % 64) % 64 / sizeof(float);
}

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes. Each object creates a folder no other
// object or process holds (path() is empty if none could be made); its name
// has letters and digits only.
class ScratchFolder {
  public:
    explicit ScratchFolder(const std::string& tag = "test");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

    // Writes the file `name` ('/'-separated, relative), making its folders;
    // answers its path in the module's backslash form.
    std::string write(const std::string& name, const std::string& bytes) const;
    std::string write(const std::string& name, const Bytes& bytes) const;

    // A file of the folder, and the folder itself, in the module's
    // backslash form (for the module-path hook).
    std::string moduleStylePath(const std::string& name) const;
    std::string modulePath() const;
    // The folder written as a map's absolute sample folder: a drive path as
    // it is, a POSIX path with a leading double backslash.
    std::string absoluteMapFolder() const;

  private:
    std::filesystem::path path_;
};

// p with every '/' turned into '\'.
std::string backslashForm(const std::filesystem::path& p);

// The whole file; empty when it cannot be read.
Bytes readFileBytes(const std::string& path);

} // namespace testfiles
