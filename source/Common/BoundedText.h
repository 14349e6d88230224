// The one bounded text copy of the engine, and the one join of a folder and
// a name. Every fixed-size text field is written through them, so no copy
// can run past its field.
#pragma once

#include <cstddef>
#include <cstring>

// Copies at most capacity - 1 characters of `source` into `target` and always
// terminates it; a null source copies as empty text, a capacity of 0 writes
// nothing. Answers the number of characters copied.
inline size_t copyBounded(char* target, const char* source, size_t capacity) noexcept {
    if (capacity == 0)
        return 0;
    size_t length = 0;
    if (source != nullptr)
        while (length + 1 < capacity && source[length] != '\0')
            ++length;
    if (length > 0)
        std::memcpy(target, source, length);
    target[length] = '\0';
    return length;
}

// `folder`, a backslash and `name` into `out`; false, with `out` untouched,
// when that and the terminator do not fit in `capacity`.
inline bool joinPath(char* out, size_t capacity, const char* folder, const char* name) noexcept {
    const size_t folderLength = std::strlen(folder);
    const size_t nameLength = std::strlen(name);
    if (folderLength + 1 + nameLength >= capacity)
        return false;
    std::memcpy(out, folder, folderLength);
    out[folderLength] = '\\';
    std::memcpy(out + folderLength + 1, name, nameLength + 1);
    return true;
}
