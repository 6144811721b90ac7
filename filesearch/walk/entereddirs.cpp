/*
 * Decides which directories a walk goes into: a path without links always passes, one through a
 * link only if the directory's identity is new.
 */
#include "entereddirs.h"

bool EnteredDirs::enter(const FileIdentity &dir, bool throughLink)
{
    if (!throughLink && !m_hashed) {
        m_list.push_back(dir);
        return true;
    }
    QSet<FileIdentity> &entered = set();
    // QSet::insert doesn't tell whether dir was new; a grown size does.
    const int known = entered.size();
    entered.insert(dir);
    return entered.size() != known || !throughLink;
}

bool EnteredDirs::skipsLater(const FileIdentity &dir, bool throughLink)
{
    return throughLink && set().contains(dir);
}

QSet<FileIdentity> &EnteredDirs::set()
{
    if (!m_hashed) {
        m_set.reserve(int(m_list.size()));
        for (const FileIdentity &entered : m_list)
            m_set.insert(entered);
        // clear() would keep the list's memory.
        m_list = std::vector<FileIdentity>();
        m_hashed = true;
    }
    return m_set;
}
