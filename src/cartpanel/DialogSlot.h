#pragma once

#include <QObject>
#include <QPointer>

// The one dialog of a kind a screen shows. A new one takes the last one's
// place; the last goes later, as the screen may still read it while its
// popup closes.
template <typename Dialog> class DialogSlot {
public:
    Dialog* dialog() const { return m_current; }
    bool isOpen() const { return m_current && m_current->isOpen(); }
    void replace(Dialog* dialog)
    {
        if (m_retired)
            m_retired->deleteLater();
        m_retired = m_current.data();
        m_current = dialog;
    }

private:
    QPointer<Dialog> m_current;
    QPointer<QObject> m_retired;
};
