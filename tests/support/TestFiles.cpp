/*
 * Gives each test a folder of its own on disk and converts paths to the backslash form. The
 * constructor picks and creates the folder, write() fills it, and the destructor removes it with
 * all its contents. The paths handed out are plain strings, so they are of use only while the
 * ScratchFolder object lives.
 */
#include "support/TestFiles.h"

#include <cctype>
#include <fstream>
#include <random>

namespace testfiles {

ScratchFolder::ScratchFolder(const std::string& tag) {
    static std::random_device device;
    static int counter = 0;
    std::error_code error;
    const auto base = std::filesystem::temp_directory_path(error);
    if (error)
        return;
    // Letters and digits only, so that a map may name the folder as it is.
    std::string name = "tamo";
    // The cast matters because isalnum is undefined for negative char values. The tag "lv2-stress"
    // becomes "lv2stress".
    for (char c : tag)
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    // A random part for other processes, a counter for this one; a name
    // already taken is never used.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        path_ = base / (name + std::to_string(static_cast<unsigned long>(device())) + "n" +
                        std::to_string(counter++));
        // The result is true only if a new folder was made; an existing one gives false and the
        // next name is tried.
        if (std::filesystem::create_directories(path_, error))
            return;
    }
    // An empty path marks failure and keeps the destructor from removing anything.
    path_.clear();
}

ScratchFolder::~ScratchFolder() {
    std::error_code error;
    if (!path_.empty())
        std::filesystem::remove_all(path_, error);
}

std::string ScratchFolder::write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path file = path_ / std::filesystem::path(name).make_preferred();
    // name may contain folders, as in "Samples/hit.wav". This overload throws on failure, unlike
    // the calls in the constructor.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return backslashForm(file);
}

std::string ScratchFolder::write(const std::string& name, const Bytes& bytes) const {
    return write(name, std::string(bytes.begin(), bytes.end()));
}

std::string ScratchFolder::moduleStylePath(const std::string& name) const {
    return backslashForm(file(name));
}

std::string ScratchFolder::modulePath() const {
    return backslashForm(path_);
}

std::string ScratchFolder::absoluteMapFolder() const {
    const std::string folder = backslashForm(path_);
    // "/tmp/x" becomes "\tmp\x" and then gets one more backslash in front; "C:\x" stays as it is.
    return !folder.empty() && folder[0] == '\\' ? "\\" + folder : folder;
}

std::string backslashForm(const std::filesystem::path& p) {
    std::string text = p.string();
    for (char& c : text)
        if (c == '/')
            c = '\\';
    return text;
}

Bytes readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that fails to open gives an iterator already at its end, hence an empty result.
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace testfiles
