#include "walkstate.h"

#include <QDir>

WalkState::WalkState(const WalkRequest &request, bool listAhead, const std::atomic<bool> *cancel)
    : m_lister(request, listAhead, cancel)
{
    // Records are named by the cleaned absolute path, so that same path is opened: the kernel
    // would resolve a ".." after a link physically, into another directory than the one named.
    m_pending.push_back(m_lister.startAt(QDir(request.searchPath).absolutePath()));
}

WalkState::~WalkState()
{
    m_lister.finish();
    // Directories listed ahead hold their subdirectories, which point back at them.
    while (!m_pending.empty()) {
        const std::shared_ptr<WalkDir> dir = std::move(m_pending.back());
        m_pending.pop_back();
        for (std::shared_ptr<WalkDir> &subdir : dir->subdirs())
            m_pending.push_back(std::move(subdir));
        dir->release();
    }
}

std::shared_ptr<WalkDir> WalkState::enterNext()
{
    std::shared_ptr<WalkDir> dir = std::move(m_pending.back());
    m_pending.pop_back();
    m_lister.enter(*dir);
    return dir;
}

int WalkState::addPending(std::shared_ptr<WalkDir> dir)
{
    m_pending.push_back(std::move(dir));
    return ++m_dirCount;
}

bool WalkState::takeStepDone()
{
    if (m_pending.size() >= m_lowestPending)
        return false;
    m_lowestPending = m_pending.size();
    return true;
}
