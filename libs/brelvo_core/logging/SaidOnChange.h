#pragma once

#include <optional>

// A console line that reports a state asked for many times a second: it is
// said for the first value and again only when the value changes.
template <typename T>
class SaidOnChange {
public:
    // True when the value differs from the one last said: say the line now.
    bool isNew(const T& value)
    {
        if (m_said && *m_said == value)
            return false;
        m_said = value;
        return true;
    }

private:
    std::optional<T> m_said;
};
