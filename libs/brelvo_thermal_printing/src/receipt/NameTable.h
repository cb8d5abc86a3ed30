#pragma once

// A fixed set of ASCII names found by a text's place in the set, for the
// keys a bill reads from every item and the placeholders of its texts: a
// cheap mix of the length and three letters picks one of 256 slots, so a
// key costs a few compares instead of a hash of all of its letters.

#include <QStringView>

#include <array>
#include <cstring>

template <int N> class NameTable {
public:
    explicit NameTable(const std::array<const char*, N>& names)
        : m_names(names)
    {
        m_first.fill(-1);
        m_next.fill(-1);
        for (int i = N - 1; i >= 0; --i) {
            const char* name = names[size_t(i)];
            const qsizetype size = qsizetype(std::strlen(name));
            const size_t slot
                = slotOf(size, uchar(name[0]), uchar(name[size / 2]), uchar(name[size - 1]));
            m_sizes[size_t(i)] = size;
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
            if (m_sizes[size_t(i)] == size && same(m_names[size_t(i)], text, size))
                return i;
        }
        return -1;
    }

private:
    static size_t slotOf(qsizetype size, char16_t first, char16_t middle, char16_t last)
    {
        return (size_t(size) * 7 + first * 31 + middle * 3 + last * 5) & 255;
    }
    static bool same(const char* name, const char16_t* text, qsizetype size)
    {
        for (qsizetype i = 0; i < size; ++i) {
            if (char16_t(uchar(name[i])) != text[i])
                return false;
        }
        return true;
    }

    std::array<const char*, N> m_names;
    std::array<qsizetype, N> m_sizes {};
    std::array<int, 256> m_first {};
    std::array<int, N> m_next {};
};
