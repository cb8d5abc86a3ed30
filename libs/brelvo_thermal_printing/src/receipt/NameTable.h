#pragma once

// A fixed set of ASCII names found by a text's place in the set, for the
// keys a bill reads from every item and the placeholders of its texts: a
// cheap mix of the length and three letters picks one of 256 slots, so a
// key costs a compare or two instead of a hash of all of its letters.

#include <QStringView>

#include <array>
#include <cstring>
#include <string>

template <int N> class NameTable {
public:
    explicit NameTable(const std::array<const char*, N>& names)
    {
        m_first.fill(-1);
        m_next.fill(-1);
        for (int i = N - 1; i >= 0; --i) {
            const char* name = names[size_t(i)];
            const size_t size = std::strlen(name);
            // Kept in UTF-16, so that a key is compared in one memcmp.
            m_names[size_t(i)].assign(name, name + size);
            const std::u16string& kept = m_names[size_t(i)];
            const size_t slot = slotOf(qsizetype(size), kept.front(), kept[size / 2], kept.back());
            m_next[size_t(i)] = m_first[slot];
            m_first[slot] = i;
        }
    }

    // The name's place in the set; -1 for a text not in it.
    int find(QStringView key) const
    {
        const qsizetype size = key.size();
        if (size == 0)
            return -1;
        const char16_t* text = key.utf16();
        for (int i = m_first[slotOf(size, text[0], text[size / 2], text[size - 1])]; i >= 0;
             i = m_next[size_t(i)]) {
            const std::u16string& name = m_names[size_t(i)];
            if (qsizetype(name.size()) == size
                && std::memcmp(name.data(), text, size_t(size) * sizeof(char16_t)) == 0)
                return i;
        }
        return -1;
    }

private:
    static size_t slotOf(qsizetype size, char16_t first, char16_t middle, char16_t last)
    {
        return (size_t(size) * 7 + first * 31 + middle * 3 + last * 5) & 255;
    }

    std::array<std::u16string, N> m_names;
    std::array<int, 256> m_first {};
    std::array<int, N> m_next {};
};
