#ifndef RESULTCOLUMN_H
#define RESULTCOLUMN_H

// The columns of the result list, in the order of the form's header ("File Path", "File Size",
// "Create Time", "Modify TiME", "Comment"). Plain numbers, since Qt and the sort column take an
// int.
namespace ResultColumn {
enum : int {
    Path = 0,     // the shortened path shown, the full path as its tool tip, and the check box
    Size = 1,     // the size text, and the byte count it sorts on
    Created = 2,  // the creation time text
    Modified = 3, // the modification time text
    Comment = 4,  // what a deletion wrote about the row
};
} // namespace ResultColumn

#endif
