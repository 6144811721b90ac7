#ifndef ASCIICASE_H
#define ASCIICASE_H

// ASCII's case folding of one unit, a byte of a name or a UTF-16 unit: 'A' to 'Z' become 'a'
// to 'z', every other unit stays. The walk's order, its name tests and the list's sort compare
// names by their units folded this way where a name is ASCII.
template <typename Unit>
constexpr Unit lowerAscii(Unit c)
{
    return c >= Unit('A') && c <= Unit('Z') ? Unit(c + ('a' - 'A')) : c;
}

#endif
