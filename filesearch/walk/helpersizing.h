#ifndef HELPERSIZING_H
#define HELPERSIZING_H

// How many helpers list ahead for one walk, and whether its listings wait for the disk. The
// machine decides both, from its cores and from the first listings the helpers make, unless a
// test forces them, so that the helpers and the growing of their number run, and are checked,
// on any machine. That is no setting of the walk: only tests call forceForTests, while no walk
// runs, and nullptr gives the decisions back to the machine.
struct HelperSizing
{
    enum Waits { Measured, Wait, DoNotWait };
    int helpers = 0;            // from the start; none lists nothing ahead
    int helpersWhenWaiting = 0; // once listings are found to wait for the disk
    Waits waits = Measured;
    // Whether helpers free what they made once the walk is done with it. Only where every
    // thread has a core of its own: where they share cores, the walk's wait for a heap's lock
    // lends its core to the lock's holder, and freeing on the helpers delays the listings
    // that the walk waits for. Forced sizings keep it, so that tests run it on any machine.
    bool helpersFree = true;

    // Helpers at once, when listings wait for the disk; each holds one more descriptor while
    // it lists.
    static constexpr int MAX_HELPERS = 23;

    // For a process that may run on this many cores, or as forced.
    static HelperSizing forCores(int cores);
    static void forceForTests(const HelperSizing *sizing);
};

// Watches the first listings that the helpers make and decides, once, whether they wait for
// the disk: helpers that wait hardly use a core, and more of them keep more reads in flight.
// Not locked: its owner guards it.
class DiskWaitWatch
{
public:
    explicit DiskWaitWatch(HelperSizing::Waits waits)
        : m_waits(waits)
    {
    }
    bool isDecided() const { return m_decided; }
    // Notes one watched listing and whether its thread waited in it; true for the one that
    // decides that listings wait for the disk.
    bool note(bool waited);

private:
    const HelperSizing::Waits m_waits;
    bool m_decided = false;
    int m_watched = 0;
    int m_waited = 0;
};

#endif
